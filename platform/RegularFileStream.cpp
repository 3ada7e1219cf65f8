/*
 * Opens a path read-only without waiting, checks through the descriptor that it is a regular file,
 * and reads straight from it while counting the position itself. The length is the size fstat gave
 * at open, so isExhausted compares against that and not the current size.
 */
#include "RegularFileStream.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesperon::platform
{

std::unique_ptr<RegularFileInputStream> RegularFileInputStream::open (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return {};

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return {};

    struct stat info {};

    // The check is made on the opened descriptor, so it describes the file that is actually read;
    // anything refused is closed before null is returned.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0)
    {
        ::close (fd);
        return {};
    }

    return std::unique_ptr<RegularFileInputStream> (new RegularFileInputStream (fd, static_cast<juce::int64> (info.st_size)));
}

RegularFileInputStream::RegularFileInputStream (int descriptor, juce::int64 size) : fd (descriptor), length (size) {}

RegularFileInputStream::~RegularFileInputStream() { ::close (fd); }

juce::int64 RegularFileInputStream::getTotalLength() { return length; }

bool RegularFileInputStream::isExhausted() { return position >= length; }

juce::int64 RegularFileInputStream::getPosition() { return position; }

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    // A negative position is clamped to 0, and a failed lseek leaves the position unchanged.
    newPosition = juce::jmax ((juce::int64) 0, newPosition);

    if (newPosition == position)
        return true;

    if (::lseek (fd, static_cast<off_t> (newPosition), SEEK_SET) != static_cast<off_t> (newPosition))
        return false;

    position = newPosition;
    return true;
}

int RegularFileInputStream::read (void* destination, int maxBytes)
{
    if (maxBytes <= 0)
        return 0;

    for (;;)
    {
        const auto got = ::read (fd, destination, static_cast<size_t> (maxBytes));

        if (got < 0 && errno == EINTR)
            continue;

        // A failed read returns 0 just like end of file, so callers tell the two apart with
        // hasFailed.
        if (got < 0)
        {
            failed = true;
            return 0;
        }

        position += got;
        return static_cast<int> (got);
    }
}

} // namespace vesperon::platform
