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
}

juce::File getUserMusicFolder()
{
    {
        auto& o = overrides();
        const std::lock_guard<std::mutex> lock (o.mutex);

        if (o.music != juce::File())
            return o.music;
    }

    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

juce::File getUserApplicationDataFolder()
{
    {
        auto& o = overrides();
        const std::lock_guard<std::mutex> lock (o.mutex);

        if (o.applicationData != juce::File())
            return o.applicationData;
    }

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

void setUserFolderOverrides (const juce::File& musicFolder, const juce::File& applicationDataFolder)
{
    auto& o = overrides();
    const std::lock_guard<std::mutex> lock (o.mutex);
    o.music = musicFolder;
    o.applicationData = applicationDataFolder;
}

} // namespace vesperon::platform
