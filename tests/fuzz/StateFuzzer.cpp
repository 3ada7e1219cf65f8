#include "FuzzProcessor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// An even first byte hands the rest to setStateInformation as it is (the container
// and its header); an odd one wraps the rest as the XML text of a valid container, so
// the fuzzer spends its time inside the session tree.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;

    auto& processor = *vesperon::fuzz::FuzzProcessor::get().processor;
    juce::MemoryBlock block;

    if ((data[0] & 1) == 0)
    {
        block.append (data + 1, size - 1);
    }
    else
    {
        const uint32_t magic = 0x21324356;
        const auto count = (uint32_t) (size - 1);
        block.append (&magic, 4);
        block.append (&count, 4);
        block.append (data + 1, size - 1);
        block.append ("", 1);
    }

    processor.setStateInformation (block.getData(), (int) block.getSize());

    // Whatever was accepted must save, load again and switch slots.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    processor.switchToSlot (1 - processor.activeSlot);
    processor.presetManager->loadNext();
    return 0;
}
