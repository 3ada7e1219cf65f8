#pragma once

// A new, empty folder that belongs to this test program alone. ctest runs test
// programs side by side, so a name picked by looking for a free one can be picked by
// two programs at once; mkdtemp creates the folder and the name in one step.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

namespace vesperon::test
{

inline juce::File makeScratchFolder (const juce::String& prefix)
{
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile (prefix + "-XXXXXX").getFullPathName();
    std::vector<char> path (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    if (::mkdtemp (path.data()) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (path.data()));
}

} // namespace vesperon::test
