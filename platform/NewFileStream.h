#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vesperon::platform
{

// A buffered output stream on a file it creates itself. The path must not exist in any
// form, a symbolic link included: opening a name that is a link, even one pointing
// nowhere, would create or overwrite whatever the link names. The stream seeks, so a
// format writer can finish its header; its destructor writes what is buffered and
// closes the file.
class NewFileOutputStream final : public juce::OutputStream
{
public:
    // Null when the path exists (as anything) or the file cannot be created.
    static std::unique_ptr<NewFileOutputStream> create (const juce::File& file, size_t bufferSize);

    ~NewFileOutputStream() override;

    // Writes the buffer and asks the system to put the file on disk.
    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

    // A write, seek or flush has failed since the file was created.
    bool hasFailed() const noexcept { return failed; }

private:
    NewFileOutputStream (int descriptor, size_t bufferSize);

    bool writeBuffer();
    bool writeAll (const char* data, size_t numBytes);

    int fd;
    juce::HeapBlock<char> buffer;
    size_t capacity;
    size_t buffered = 0;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (NewFileOutputStream)
};

} // namespace vesperon::platform
