/*
 * Creates a file that must be new and writes to it through one fixed-capacity buffer, keeping the
 * logical position itself. A write that would overflow the buffer empties it first, and one larger
 * than the whole buffer goes straight to the descriptor. Seeking and flushing empty the buffer
 * first, so bytes land in the order they were written.
 */
#include "NewFileStream.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vesperon::platform
{

std::unique_ptr<NewFileOutputStream> NewFileOutputStream::create (const juce::File& file, size_t bufferSize)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return {};

    // O_EXCL with O_CREAT refuses any existing name, and a link as such, wherever it
    // points (or does not); O_NOFOLLOW is a second guard against following one.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

    if (fd < 0)
        return {};

    return std::unique_ptr<NewFileOutputStream> (new NewFileOutputStream (fd, bufferSize));
}

// Both sizes are raised to at least one byte, so a bufferSize of zero still gives a usable buffer.
NewFileOutputStream::NewFileOutputStream (int descriptor, size_t bufferSize)
    : fd (descriptor), buffer (juce::jmax ((size_t) 1, bufferSize)), capacity (juce::jmax ((size_t) 1, bufferSize))
{
}

NewFileOutputStream::~NewFileOutputStream()
{
    writeBuffer();
    ::close (fd);
}

bool NewFileOutputStream::writeAll (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);

        if (written < 0)
        {
            // A write cut short by a signal is tried again; a partial write advances data and
            // loops until every byte is out.
            if (errno == EINTR)
                continue;

            failed = true;
            return false;
        }

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

bool NewFileOutputStream::writeBuffer()
{
    const auto n = buffered;
    // The count is cleared before writing, so the buffer is empty afterwards whether or not the
    // write succeeds.
    buffered = 0;
    return writeAll (buffer.get(), n);
}

void NewFileOutputStream::flush()
{
    if (writeBuffer() && ::fsync (fd) != 0)
        failed = true;
}

bool NewFileOutputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition == position)
        return true;

    if (! writeBuffer() || ::lseek (fd, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
    {
        failed = true;
        return false;
    }

    position = newPosition;
    return true;
}

juce::int64 NewFileOutputStream::getPosition()
{
    return position;
}

bool NewFileOutputStream::write (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    // With capacity 4096 and 4000 bytes buffered, a 200-byte write empties the 4000 first and then
    // copies the 200, while a 5000-byte write empties the buffer and then bypasses it.
    if (buffered + numBytes > capacity && ! writeBuffer())
        return false;

    if (numBytes > capacity)
    {
        if (! writeAll (bytes, numBytes))
            return false;
    }
    else
    {
        std::memcpy (buffer.get() + buffered, bytes, numBytes);
        buffered += numBytes;
    }

    position += (juce::int64) numBytes;
    return true;
}

} // namespace vesperon::platform
