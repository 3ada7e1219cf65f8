#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vesperon::platform
{

// A stream on a regular file, opened without ever blocking on what the path names: the
// path is opened without waiting (a FIFO would wait for a writer for ever, some devices
// for a carrier) and the opened file itself is asked what it is, so a link or a name
// swapped after a look at the path changes nothing. A FIFO, a device (a link to
// /dev/zero reads without end), a folder or a path that cannot be opened gives null.
// Symbolic links to regular files are followed. The stream seeks, and reads straight
// from the file: small reads want a buffer in front of it.
class RegularFileInputStream final : public juce::InputStream
{
public:
    static std::unique_ptr<RegularFileInputStream> open (const juce::File& file);

    ~RegularFileInputStream() override;

    // The size the file had when it was opened.
    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

    // A read has failed since the file was opened.
    bool hasFailed() const noexcept { return failed; }

private:
    RegularFileInputStream (int descriptor, juce::int64 size);

    const int fd;
    const juce::int64 length;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (RegularFileInputStream)
};

} // namespace vesperon::platform
