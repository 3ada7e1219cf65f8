#include "FuzzProcessor.h"

#include <UserPresetFiles.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// The input is the content of a preset file in the presets folder.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    auto& presets = *vesperon::fuzz::FuzzProcessor::get().processor->presetManager;
    const auto file = vesperon::presetFileFor (vesperon::getPresetsFolder(), "fuzz");

    if (! file.replaceWithData (data, size))
        return 0;

    presets.rescanUserPresets();
    presets.loadUserPreset ("fuzz");
    presets.loadPrevious();
    return 0;
}
