#include "FolderOpener.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

namespace vesperon::platform
{

namespace
{
    // Openers that have not exited yet. Each is asked again (and so reaped) whenever
    // another folder is opened, so the host keeps no zombie process per click.
    std::vector<std::unique_ptr<juce::ChildProcess>>& runningOpeners()
    {
        static std::vector<std::unique_ptr<juce::ChildProcess>> openers;
        return openers;
    }

    void reapFinishedOpeners()
    {
        auto& openers = runningOpeners();
        openers.erase (std::remove_if (openers.begin(), openers.end(),
                                       [] (const std::unique_ptr<juce::ChildProcess>& p) { return ! p->isRunning(); }),
                       openers.end());
    }
} // namespace

juce::File findExecutableOnPath (const juce::String& name, const juce::String& searchPath)
{
    for (const auto& entry : juce::StringArray::fromTokens (searchPath, ":", {}))
    {
        // Only absolute folders: a relative entry would depend on the host's working folder.
        if (! juce::File::isAbsolutePath (entry))
            continue;

        const juce::File candidate (entry + "/" + name);

        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return {};
}

FolderOpenResult openFolderInFileBrowser (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return FolderOpenResult::notAFolder;

    const char* path = std::getenv ("PATH");
    const auto opener = findExecutableOnPath ("xdg-open", path != nullptr ? juce::String (path) : juce::String());

    if (opener == juce::File())
        return FolderOpenResult::noOpener;

    reapFinishedOpeners();

    auto process = std::make_unique<juce::ChildProcess>();

    if (! process->start (juce::StringArray { opener.getFullPathName(), folder.getFullPathName() }, 0))
        return FolderOpenResult::failedToStart;

    runningOpeners().push_back (std::move (process));
    return FolderOpenResult::started;
}

} // namespace vesperon::platform
