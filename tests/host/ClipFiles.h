#pragma once

// Clips that reached a drop target, read back the way other programs read them: the
// file a file:// URI names, opened with libsndfile.
#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesperon::hosttest
{

struct SoundFile
{
    int frames = -1, rate = 0, channels = 0, subtype = 0;
    float peak = 0.0f;   // largest magnitude of any sample
};

// The file a file:// URI names: percent escapes decoded, nothing else ('+' stays).
inline juce::File fileOfUri (const juce::String& uri)
{
    const auto path = uri.fromFirstOccurrenceOf ("file://", false, false);
    juce::MemoryOutputStream bytes;

    for (int i = 0; i < path.length(); ++i)
    {
        if (path[i] == '%' && i + 2 < path.length())
        {
            bytes.writeByte (static_cast<char> (path.substring (i + 1, i + 3).getHexValue32()));
            i += 2;
        }
        else
        {
            bytes.writeByte (static_cast<char> (path[i]));
        }
    }

    return juce::File (bytes.toUTF8());
}

inline SoundFile readWithSndfile (const juce::File& file)
{
    SF_INFO info {};
    SoundFile result;

    if (auto* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info))
    {
        result = { static_cast<int> (info.frames), info.samplerate, info.channels, info.format & SF_FORMAT_SUBMASK };
        std::vector<float> samples (static_cast<size_t> (info.frames) * static_cast<size_t> (std::max (1, info.channels)));
        const auto read = sf_readf_float (sf, samples.data(), info.frames);

        for (size_t i = 0; i < static_cast<size_t> (read) * static_cast<size_t> (info.channels); ++i)
            result.peak = std::max (result.peak, std::abs (samples[i]));

        sf_close (sf);
    }

    return result;
}

} // namespace vesperon::hosttest
