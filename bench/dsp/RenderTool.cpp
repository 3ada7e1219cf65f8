// vesperon_render <in.wav> <out.wav> [default|heavy] [key=value ...]
// Renders one swell from a WAV file and writes it as a 24-bit WAV. Keys: type, sync,
// bpm, lengthms, tail, reverb, gap, width, level, modules (all or none), order (module
// tokens joined by ",", as stored).
#include "BenchSettings.h"
#include "RenderPipeline.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace
{
    // Applies one argument to s and returns false for an unknown key. The key is trimmed and
    // lowercased, the value only trimmed; an argument without "=" becomes the whole key with an
    // empty value, so "bpm" alone sets bpm to 0.
    bool applyOption (vesperon::RenderSettings& s, const juce::String& option)
    {
        const auto key = option.upToFirstOccurrenceOf ("=", false, false).trim().toLowerCase();
        const auto value = option.fromFirstOccurrenceOf ("=", false, false).trim();

        if (key == "type") s.reverbType = value.getIntValue();
        else if (key == "sync") { s.lengthIsSync = true; s.lengthSync = value.getIntValue(); }
        else if (key == "lengthms") { s.lengthIsSync = false; s.lengthMs = value.getFloatValue(); }
        else if (key == "bpm") s.bpm = value.getDoubleValue();
        else if (key == "tail") s.tailMode = value.getIntValue();
        else if (key == "reverb") s.reVerb = value.getFloatValue();
        else if (key == "gap") s.gapMs = value.getFloatValue();
        else if (key == "width") s.width = value.getFloatValue();
        else if (key == "level") s.level = value.getFloatValue();
        else if (key == "modules")
            s.riserOn = s.satOn = s.sweepOn = s.modOn = s.tremOn = s.gateOn = s.freezeOn = (value == "all");
        else if (key == "order")
            s.moduleOrder = vesperon::parseModuleOrder (value);
        else
            return false;

        return true;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <in.wav> <out.wav> [default|heavy] [key=value ...]\n", argv[0]);
        return 2;
    }

    vesperon::RenderSettings settings = vesperon::bench::defaultSettings();

    // Arguments apply left to right and "heavy" or "default" replace the whole settings, so
    // "bpm=90 heavy" loses the bpm: put the preset first.
    for (int i = 3; i < argc; ++i)
    {
        const juce::String option (argv[i]);

        if (option == "heavy")
            settings = vesperon::bench::heavySettings();
        else if (option == "default")
            settings = vesperon::bench::defaultSettings();
        else if (! applyOption (settings, option))
        {
            std::fprintf (stderr, "unknown option: %s\n", argv[i]);
            return 2;
        }
    }

    const juce::File inFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const juce::File outFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

    // The samples are read straight out of the file's pages: no copy of the file in our
    // own memory, and no system call per few kilobytes as a stream reader makes.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (wav.createMemoryMappedReader (inFile));

    if (reader == nullptr)
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    const auto take = vesperon::dsp::makeSharedTake();
    take->sampleRate = reader->sampleRate;
    settings.sampleRate = reader->sampleRate;
    // At most 10 s is read, e.g. 441000 frames of a 30 s file at 44100 Hz; channels beyond two are
    // dropped.
    const int length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (10.0 * reader->sampleRate));
    const int channels = (int) std::min (2u, reader->numChannels);

    // Maps only the frames to be read; a file with no frames is refused here too.
    if (length <= 0 || ! reader->mapSectionOfFile ({ 0, (juce::int64) length }))
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    take->buffer.setSize (channels, length);
    // The reader's right channel is taken only when the buffer has two; a mono file fills its one
    // channel.
    reader->read (&take->buffer, 0, length, 0, true, channels > 1);
    // Drops the mapping before the render, which no longer needs the file.
    reader.reset();

    const auto result = vesperon::renderSwell (*take, settings);

    if (result.swell.getNumSamples() == 0)
    {
        std::fprintf (stderr, "nothing rendered\n");
        return 1;
    }

    // Deleted first because a JUCE file output stream opens an existing file at its end and would
    // append to it.
    outFile.deleteFile();
    auto stream = outFile.createOutputStream();

    if (stream == nullptr)
    {
        std::fprintf (stderr, "cannot write %s\n", argv[2]);
        return 1;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), result.sampleRate, 2, 24, {}, 0));

    if (writer == nullptr)
        return 1;

    // The writer now owns the stream; releasing it keeps the unique_ptr from freeing it a second
    // time, while on the failed path above the unique_ptr still frees it.
    stream.release();
    return writer->writeFromAudioSampleBuffer (result.swell, 0, result.swell.getNumSamples()) ? 0 : 1;
}
