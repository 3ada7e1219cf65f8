#pragma once

// Sound files read and written by libsndfile, another program's view of what we write
// and read.
#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <algorithm>
#include <vector>

namespace vesperon::test
{

struct SoundFile
{
    int channels = 0, rate = 0, format = 0;
    sf_count_t frames = 0;
    std::vector<float> samples;   // interleaved
};

// Empty (no channels) when libsndfile cannot open the file. The frames are those it
// reads: the count in a header is only a claim, so they are read a block at a time,
// the first maxSeconds of them when that is above 0.
inline SoundFile readSoundFileStart (const juce::String& path, double maxSeconds)
{
    SoundFile file;
    SF_INFO info {};
    SNDFILE* sf = sf_open (path.toRawUTF8(), SFM_READ, &info);

    if (sf == nullptr)
        return file;

    file.channels = info.channels;
    file.rate = info.samplerate;
    file.format = info.format;
    std::vector<float> block (static_cast<size_t> (4096 * info.channels));

    const auto maxFrames = maxSeconds > 0.0 ? static_cast<sf_count_t> (info.samplerate * maxSeconds) : SF_COUNT_MAX;
    const auto wanted = [&] { return std::min<sf_count_t> (4096, maxFrames - file.frames); };

    for (sf_count_t got; wanted() > 0 && (got = sf_readf_float (sf, block.data(), wanted())) > 0;)
    {
        file.samples.insert (file.samples.end(), block.begin(), block.begin() + got * info.channels);
        file.frames += got;
    }

    sf_close (sf);
    return file;
}

inline SoundFile readSoundFile (const juce::String& path)
{
    return readSoundFileStart (path, 0.0);
}

// A 32-bit float WAV of the buffer, samples as they are (NaN and infinities included).
inline bool writeFloatWav (const juce::String& path, const juce::AudioBuffer<float>& buffer, int rate)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = buffer.getNumChannels();
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* sf = sf_open (path.toRawUTF8(), SFM_WRITE, &info);

    if (sf == nullptr)
        return false;

    std::vector<float> interleaved (static_cast<size_t> (buffer.getNumSamples() * info.channels));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < info.channels; ++c)
            interleaved[static_cast<size_t> (i * info.channels + c)] = buffer.getSample (c, i);

    const bool ok = sf_writef_float (sf, interleaved.data(), buffer.getNumSamples()) == buffer.getNumSamples();
    return sf_close (sf) == 0 && ok;
}

} // namespace vesperon::test
