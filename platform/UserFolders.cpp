/*
 * Returns the system's special folders unless a test has set an override; one mutex guards both
 * override fields, so a read never sees a half-written File.
 */
#include "UserFolders.h"

#include <mutex>

namespace vesperon::platform
{

namespace
{
    struct Overrides
    {
        std::mutex mutex;
        juce::File music, applicationData;
    };

    Overrides& overrides()
    {
        static Overrides o;
        return o;
    }

    // JUCE reads the XDG user-dirs file and falls back to the usual folder under ~.
    juce::File overriddenOr (juce::File Overrides::* which, juce::File::SpecialLocationType location)
    {
        {
            auto& o = overrides();
            const std::lock_guard<std::mutex> lock (o.mutex);

            // An empty File means no override; the real folder is looked up only after the lock is
            // released.
            if (o.*which != juce::File())
                return o.*which;
        }

        return juce::File::getSpecialLocation (location);
    }
}

juce::File getUserMusicFolder()
{
    // The member pointer picks which override field overriddenOr reads.
    return overriddenOr (&Overrides::music, juce::File::userMusicDirectory);
}

juce::File getUserApplicationDataFolder()
{
    return overriddenOr (&Overrides::applicationData, juce::File::userApplicationDataDirectory);
}

void setUserFolderOverrides (const juce::File& musicFolder, const juce::File& applicationDataFolder)
{
    auto& o = overrides();
    const std::lock_guard<std::mutex> lock (o.mutex);
    o.music = musicFolder;
    o.applicationData = applicationDataFolder;
}

} // namespace vesperon::platform
