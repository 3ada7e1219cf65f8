#include "BoundedFileRead.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesperon::platform
{

namespace
{
    struct Descriptor
    {
        explicit Descriptor (int d) noexcept : fd (d) {}
        ~Descriptor() { if (fd >= 0) ::close (fd); }
        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;

        const int fd;
    };
} // namespace

bool readBoundedRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content)
{
    content.reset();
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

    const Descriptor in (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));

    if (in.fd < 0)
        return false;

    struct stat info {};

    if (::fstat (in.fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0
        || (unsigned long long) info.st_size > maxBytes)
        return false;

    // One byte beyond the size the file had a moment ago tells a file that grew since
    // from one that ends where it said; growth past maxBytes is refused as well.
    juce::MemoryBlock bytes ((size_t) info.st_size + 1, false);
    size_t used = 0;

    for (;;)
    {
        if (used == bytes.getSize())
        {
            if (used > maxBytes)
                return false;

            bytes.setSize (juce::jmin (maxBytes + 1, used * 2), false);
        }

        const auto got = ::read (in.fd, static_cast<char*> (bytes.getData()) + used, bytes.getSize() - used);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return false;

        if (got == 0)
            break;

        used += (size_t) got;
    }

    bytes.setSize (used);
    content = std::move (bytes);
    return true;
}

} // namespace vesperon::platform
