#pragma once

#include "RenderTypes.h"

namespace vesperon::bench
{

// Plate, 1/2 Bar at 120 BPM: the settings a fresh instance renders with.
inline RenderSettings defaultSettings()
{
    return {};
}

// The most work one render can ask for at a sane tempo: Shimmer, 2 Bars, a long tail,
// 50 % re-verb and all seven modules.
inline RenderSettings heavySettings()
{
    RenderSettings s;
    s.reverbType = (int) ReverbType::shimmer;
    s.lengthSync = (int) LengthDivision::twoBars;
    s.tailMode = 2;
    s.reVerb = 50.0f;
    s.riserOn = s.satOn = s.sweepOn = s.modOn = s.tremOn = s.gateOn = s.freezeOn = true;
    s.gatePattern = 0xF7F7;
    return s;
}

} // namespace vesperon::bench
