/*
 * Asks stat once for a path and sets existence, folder and regular file from its mode; an empty
 * path or a failed stat leaves every flag false.
 */
#include "FileAttributes.h"

#include <sys/stat.h>

namespace vesperon::platform
{

FileAttributes getFileAttributes (const juce::File& file)
{
    FileAttributes a;
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return a;

    struct stat info {};

    if (::stat (path.toRawUTF8(), &info) != 0)
        return a;

    a.exists = true;
    a.isFolder = S_ISDIR (info.st_mode);
    a.isRegularFile = S_ISREG (info.st_mode);
    return a;
}

bool isExistingRegularFile (const juce::File& file)
{
    return getFileAttributes (file).isRegularFile;
}

} // namespace vesperon::platform
