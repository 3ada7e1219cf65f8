#include "FiniteSamples.h"
#include "FuzzProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// The input is an audio file dropped on the editor: the first byte picks the extension,
// by which the reader is chosen, the rest is the file's content. Whatever loads must be
// a stereo take of at most ten seconds, its samples finite and within the bound; of a
// WAV or AIFF file, no more frames than the file has bytes, since each takes at least
// one (unless the WAV reader found Ogg Vorbis sound, which needs an Ogg page).
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;

    static const char* const extensions[] = { ".wav", ".aiff", ".flac" };
    auto& fuzz = vesperon::fuzz::FuzzProcessor::get();
    const auto file = fuzz.root.getChildFile (juce::String ("phrase") + extensions[data[0] % 3]);

    if (! file.replaceWithData (data + 1, size - 1))
        return 0;

    if (fuzz.processor->loadPhraseFile (file))
    {
        const auto take = fuzz.processor->getTake();
        const auto& buffer = take->buffer;

        if (buffer.getNumChannels() != 2 || buffer.getNumSamples() > take->sampleRate * 10.0)
            std::abort();

        const uint8_t page[] { 'O', 'g', 'g', 'S' };
        const bool ogg = std::search (data + 1, data + size, page, page + 4) != data + size;

        if (data[0] % 3 != 2 && ! ogg && static_cast<size_t> (buffer.getNumSamples()) > size - 1)
            std::abort();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! (std::abs (buffer.getSample (c, i)) <= vesperon::sampleBound))
                    std::abort();
    }

    file.deleteFile();
    return 0;
}
