#include <ModuleOrder.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Any text reads as a full order, and its canonical text reads back as the same order.
// Texts reach the parser as framework strings, which are valid UTF-8 by contract
// (stored bytes are checked where they enter), so other byte strings are skipped.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) juce::jmin (size, (size_t) 1 << 20)))
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto order = vesperon::parseModuleOrder (text);

    auto sorted = order;
    std::sort (sorted.begin(), sorted.end());

    if (sorted != vesperon::defaultModuleOrder())
        std::abort();

    if (vesperon::parseModuleOrder (vesperon::formatModuleOrder (order)) != order)
        std::abort();

    return 0;
}
