#include "BoundedFileRead.h"

#include "RegularFileStream.h"

#include <climits>

namespace vesperon::platform
{

bool readBoundedRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content)
{
    content.reset();
    const auto in = RegularFileInputStream::open (file);

    if (in == nullptr || static_cast<unsigned long long> (in->getTotalLength()) > maxBytes)
        return false;

    // One byte beyond the size the file had a moment ago tells a file that grew since
    // from one that ends where it said; growth past maxBytes is refused as well.
    juce::MemoryBlock bytes (static_cast<size_t> (in->getTotalLength()) + 1, false);
    size_t used = 0;

    for (;;)
    {
        if (used == bytes.getSize())
        {
            if (used > maxBytes)
                return false;

            bytes.setSize (juce::jmin (maxBytes + 1, used * 2), false);
        }

        const auto wanted = static_cast<int> (juce::jmin (bytes.getSize() - used, static_cast<size_t> (INT_MAX)));
        const auto got = in->read (static_cast<char*> (bytes.getData()) + used, wanted);

        if (in->hasFailed())
            return false;

        if (got == 0)
            break;

        used += static_cast<size_t> (got);
    }

    bytes.setSize (used);
    content = std::move (bytes);
    return true;
}

} // namespace vesperon::platform
