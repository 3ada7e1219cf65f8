// The load of a phrase file of about 100 kB whose header claims gigabytes, next to the
// load of a sound 10 s file of the same kind, in one loop; the load of a FLAC file of
// ten minutes encoded on a pipe, next to a sound 10 s one; and the load of a FLAC file
// of junk after its first second of frames, or of zeros before "fLaC", next to a sound
// 10 s one; and the load of that sound file with 300 MB of pictures in its metadata,
// next to the file without them.
//
// Most of a 10 s load is page faults on its fresh buffers, and how many there are
// depends on what the process allocated and freed before: glibc hands large blocks out
// as new mappings until a large one has been freed. To compare builds, fix its
// thresholds for both, e.g.
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456
#include "Median.h"
#include "UserFolders.h"
#include "VesperonProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace
{
    using vesperon::bench::median;

    enum Kind { wav, rf64, aiff, flac };

    const char* extension (int kind) { return kind == aiff ? ".aiff" : kind == flac ? ".flac" : ".wav"; }

    // Frames of a tone on every channel, the first of them loud enough to be kept.
    juce::AudioBuffer<float> tone (int channels, int frames, double rate)
    {
        juce::AudioBuffer<float> buffer (channels, frames);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * (300.0 + 50.0 * c) * i / rate)));

        return buffer;
    }

    bool write (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits)
    {
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream());

        if (out == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), rate, static_cast<unsigned int> (buffer.getNumChannels()), bits, {}, 0));

        if (writer == nullptr)
            return false;

        out.release();
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    // A 10 s phrase of stereo 48 kHz, 24 bits, in the kind's container (an RF64 file that
    // small is written as a plain WAV file).
    bool writeSoundFile (int kind, const juce::File& file)
    {
        const auto sound = tone (2, 480000, 48000.0);
        juce::WavAudioFormat wavFormat;
        juce::AiffAudioFormat aiffFormat;
        juce::FlacAudioFormat flacFormat;
        juce::AudioFormat& format = kind == aiff ? static_cast<juce::AudioFormat&> (aiffFormat)
                                  : kind == flac ? static_cast<juce::AudioFormat&> (flacFormat)
                                                 : static_cast<juce::AudioFormat&> (wavFormat);
        return write (format, file, sound, 48000.0, 24);
    }

    // About 100 kB that claim gigabytes: 64 channels of 32 bits at 768 kHz whose sound
    // claims 4 GB. A FLAC file has at most 8 channels: sox writes 8 of 24 bits at 768 kHz
    // (the framework's writer goes no higher than 384 kHz, and a stream information made
    // to say more than its frames do is refused), and its stream information is made to
    // claim 2^32 - 1 frames. The frames present are a tone.
    bool writeClaimingFile (int kind, const juce::File& file)
    {
        if (kind == flac)
        {
            const auto command = "sox -q -n -r 768000 -c 8 -b 24 '" + file.getFullPathName()
                                 + "' synth 0.05 sine 300 sine 350 sine 400 sine 450 sine 500 sine 550 sine 600 sine 650 gain -6";

            if (! file.deleteFile() || std::system (command.toRawUTF8()) != 0)
                return false;

            // In the stream information the total of frames is the low four bits of byte 21
            // and the four bytes after it.
            juce::MemoryBlock content;

            if (! file.loadFileAsData (content) || content.getSize() < 26)
                return false;

            auto* bytes = static_cast<juce::uint8*> (content.getData());
            bytes[21] = static_cast<juce::uint8> (bytes[21] & 0xf0);
            bytes[22] = bytes[23] = bytes[24] = bytes[25] = 0xff;
            return file.replaceWithData (content.getData(), content.getSize());
        }

        constexpr int channels = 64, frames = 390, rate = 768000;
        const auto sound = tone (channels, frames, rate);
        juce::MemoryOutputStream samples;

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const auto v = static_cast<int> (sound.getSample (c, i) * 2147483647.0f);
                kind == aiff ? samples.writeIntBigEndian (v) : samples.writeInt (v);
            }

        juce::MemoryOutputStream out;

        if (kind == aiff)
        {
            out.write ("FORM", 4);
            out.writeIntBigEndian (0x7fffffff);   // the reader takes a negative length as none
            out.write ("AIFFCOMM", 8);
            out.writeIntBigEndian (18);
            out.writeShortBigEndian (channels);
            out.writeIntBigEndian (0x7fffffff);
            out.writeShortBigEndian (32);
            out.write ("\x40\x12\xbb\x80\x00\x00\x00\x00\x00\x00", 10);   // 768 kHz as an 80-bit float
            out.write ("SSND", 4);
            out.writeIntBigEndian (static_cast<int> (0xfffffff0u));
            out.writeInt64 (0);   // offset and block size
        }
        else
        {
            out.write (kind == rf64 ? "RF64" : "RIFF", 4);
            out.writeInt (-1);
            out.write ("WAVE", 4);

            if (kind == rf64)
            {
                out.write ("ds64", 4);
                out.writeInt (28);
                out.writeInt64 (0x100000100ll);   // the outer length, the data's, frames
                out.writeInt64 (0x100000000ll);
                out.writeInt64 (0x100000000ll / (channels * 4));
                out.writeInt (0);
            }

            out.write ("fmt ", 4);
            out.writeInt (16);
            out.writeShort (1);
            out.writeShort (channels);
            out.writeInt (rate);
            out.writeInt (rate * channels * 4);
            out.writeShort (channels * 4);
            out.writeShort (32);
            out.write ("data", 4);
            out.writeInt (kind == rf64 ? -1 : static_cast<int> (0xfffffff0u));
        }

        out << samples.getMemoryBlock();
        return file.replaceWithData (out.getData(), out.getDataSize());
    }

    // Every load starts a render, which would run beside the next load and slow it
    // down by how much its take holds: each is let finish, untimed.
    void letTheRenderFinish (vesperon::VesperonProcessor& p)
    {
        const auto id = [&p] { const auto r = p.getCurrentResult(); return r != nullptr ? r->renderId : 0; };
        const int before = id();

        for (int i = 0; i < 30000 && p.getTake() != nullptr && id() == before; ++i)
        {
            p.timerCallback();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    // Each iteration loads the file that claims gigabytes and then a sound 10 s file of
    // the same kind, so the ratio compares them under the same load of the machine.
    void claimedGigabytesAgainstTenSeconds (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI runtime;
        const int kind = static_cast<int> (state.range (0));
        const auto root = juce::File::createTempFile ("vesperon-bench");
        vesperon::platform::setUserFolderOverrides (root.getChildFile ("Music"), root.getChildFile ("AppData"));
        const auto claiming = root.getChildFile (juce::String ("claiming") + extension (kind));
        const auto sound = root.getChildFile (juce::String ("sound") + extension (kind));

        {
            vesperon::VesperonProcessor p;

            if (! root.createDirectory() || ! writeClaimingFile (kind, claiming) || ! writeSoundFile (kind, sound))
                state.SkipWithError ("the files could not be written");

            std::chrono::nanoseconds claimingTime {}, soundTime {};
            int claimingFrames = 0;

            for (auto _ : state)
            {
                const auto t0 = std::chrono::steady_clock::now();
                const bool claimingLoaded = p.loadPhraseFile (claiming);
                const auto take = p.getTake();
                claimingFrames = claimingLoaded && take != nullptr ? take->buffer.getNumSamples() : 0;
                const auto t1 = std::chrono::steady_clock::now();
                letTheRenderFinish (p);
                const auto t2 = std::chrono::steady_clock::now();
                const bool soundLoaded = p.loadPhraseFile (sound);
                const auto t3 = std::chrono::steady_clock::now();
                letTheRenderFinish (p);

                if (! soundLoaded)
                    state.SkipWithError ("the sound file did not load");

                claimingTime += t1 - t0;
                soundTime += t3 - t2;
                state.SetIterationTime (std::chrono::duration<double> (t1 - t0).count());
            }

            const auto iterations = static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
            state.counters["ratio"] = static_cast<double> (claimingTime.count()) / static_cast<double> (std::max<long long> (soundTime.count(), 1));
            state.counters["claiming_ms"] = static_cast<double> (claimingTime.count()) / iterations / 1.0e6;
            state.counters["sound_ms"] = static_cast<double> (soundTime.count()) / iterations / 1.0e6;
            state.counters["frames_loaded"] = claimingFrames;
            state.counters["file_kB"] = static_cast<double> (claiming.getSize()) / 1000.0;
        }

        vesperon::platform::setUserFolderOverrides ({}, {});
        root.deleteRecursively();
    }

    // Each iteration loads `file`, then `sound`, and lets each render finish, untimed;
    // the counters are the medians of the loads, named after `name`, and their ratio.
    void loadAlternately (benchmark::State& state, vesperon::VesperonProcessor& p, const juce::File& file, const juce::File& sound,
                          const juce::String& name, bool fileLoads)
    {
        std::vector<double> fileMs, soundMs;
        int frames = 0;

        for (auto _ : state)
        {
            const auto t0 = std::chrono::steady_clock::now();
            const bool fileLoaded = p.loadPhraseFile (file);
            const auto t1 = std::chrono::steady_clock::now();
            const auto take = p.getTake();
            frames = fileLoaded && take != nullptr ? take->buffer.getNumSamples() : 0;
            letTheRenderFinish (p);
            const auto t2 = std::chrono::steady_clock::now();
            const bool soundLoaded = p.loadPhraseFile (sound);
            const auto t3 = std::chrono::steady_clock::now();
            letTheRenderFinish (p);

            if (fileLoaded != fileLoads || ! soundLoaded)
                state.SkipWithError ("a file did not load as it should");

            fileMs.push_back (std::chrono::duration<double, std::milli> (t1 - t0).count());
            soundMs.push_back (std::chrono::duration<double, std::milli> (t3 - t2).count());
            state.SetIterationTime (std::chrono::duration<double> (t1 - t0).count());
        }

        state.counters[(name + "_ms").toStdString()] = median (fileMs);
        state.counters["sound_ms"] = median (soundMs);
        state.counters["ratio"] = median (soundMs) > 0.0 ? median (fileMs) / median (soundMs) : 0.0;
        state.counters["frames_loaded"] = frames;
        state.counters[(name + "_MB").toStdString()] = static_cast<double> (file.getSize()) / 1.0e6;
    }

    bool run (const juce::String& command) { return std::system (command.toRawUTF8()) == 0; }
    juce::String quoted (const juce::File& f) { return "'" + f.getFullPathName() + "'"; }

    // Ten seconds of stereo 48 kHz 16-bit noise, encoded by flac from a file (its total holds).
    bool writeNoiseFlac (const juce::File& wav, const juce::File& flacFile)
    {
        return run ("sox -q -R -n -r 48000 -c 2 -b 16 -e signed-integer " + quoted (wav) + " synth 10 pinknoise gain -6 && flac -s "
                    + quoted (wav) + " -o " + quoted (flacFile));
    }

    // In a scratch folder, ten seconds of noise as writeNoiseFlac makes it and the file
    // `make` writes beside it (given the folder and the sound file, which it may read),
    // named `name`.flac; then each iteration loads that file, then the sound file
    // (loadAlternately).
    void loadBesideTenSecondsOfNoise (benchmark::State& state, const juce::String& name, bool fileLoads,
                                      const std::function<bool (const juce::File& root, const juce::File& sound, const juce::File& file)>& make)
    {
        const juce::ScopedJuceInitialiser_GUI runtime;
        const auto root = juce::File::createTempFile ("vesperon-bench");
        vesperon::platform::setUserFolderOverrides (root.getChildFile ("Music"), root.getChildFile ("AppData"));
        const auto file = root.getChildFile (name + ".flac");
        const auto sound = root.getChildFile ("sound.flac");

        {
            vesperon::VesperonProcessor p;

            if (! root.createDirectory() || ! writeNoiseFlac (root.getChildFile ("sound.wav"), sound) || ! make (root, sound, file))
                state.SkipWithError ("the files could not be made (sox, flac and metaflac)");

            loadAlternately (state, p, file, sound, name, fileLoads);
        }

        vesperon::platform::setUserFolderOverrides ({}, {});
        root.deleteRecursively();
    }

    // Ten minutes of stereo 48 kHz 16-bit noise (about 54 MB) encoded by flac on a pipe,
    // which leaves the total of frames at 0, next to ten seconds of the same sound
    // encoded by flac from a file, whose total holds.
    void pipeEncodedTenMinutesAgainstTenSeconds (benchmark::State& state)
    {
        loadBesideTenSecondsOfNoise (state, "piped", true, [] (const juce::File&, const juce::File&, const juce::File& piped)
        {
            return run ("sox -q -R -n -r 48000 -c 2 -b 16 -e signed-integer -L -t raw - synth 600 pinknoise gain -6 | flac -s --force-raw-format"
                        " --endian=little --sign=signed --channels=2 --bps=16 --sample-rate=48000 - -c > " + quoted (piped) + " 2> /dev/null");
        });
    }

    // Bytes that hold no frame, which the FLAC library searches for one: 0, the first
    // tenth of the sound 10 s file (its stream information and about a second of
    // frames) followed by 200 MB of junk; 1, 60 MB of zeros before the whole file, which
    // is refused.
    void junkFlacAgainstTenSeconds (benchmark::State& state)
    {
        const bool zerosFirst = state.range (0) == 1;

        loadBesideTenSecondsOfNoise (state, "junk", ! zerosFirst, [zerosFirst] (const juce::File&, const juce::File& sound, const juce::File& junk)
        {
            juce::MemoryBlock content;

            if (! sound.loadFileAsData (content))
                return false;

            juce::MemoryBlock block (1 << 20, true);
            juce::Random random (29);

            if (! zerosFirst)
                for (size_t i = 0; i < block.getSize(); ++i)
                    block[i] = static_cast<char> (random.nextInt (256));

            juce::FileOutputStream out (junk);
            out.setPosition (0);
            out.truncate();

            if (! zerosFirst)
                out.write (content.getData(), content.getSize() / 10);

            for (int i = 0; i < (zerosFirst ? 60 : 200); ++i)
                out << block;

            if (zerosFirst)
                out << content;

            return out.getStatus().wasOk();
        });
    }

    // The sound 10 s file with 20 pictures of 15 MB in its metadata (about 300 MB, of
    // zeros, which metaflac writes as a picture of the kind and size it is told), next
    // to the file without them.
    void picturedAgainstPlain (benchmark::State& state)
    {
        loadBesideTenSecondsOfNoise (state, "pictured", true, [] (const juce::File& root, const juce::File& sound, const juce::File& pictured)
        {
            const auto picture = root.getChildFile ("picture.png");
            juce::String imports;

            for (int i = 0; i < 20; ++i)
                imports << " --import-picture-from='3|image/png||320x240x24|" << picture.getFullPathName() << "'";

            return run ("truncate -s 15000000 " + quoted (picture) + " && cp " + quoted (sound) + " " + quoted (pictured) + " && metaflac"
                        + imports + " " + quoted (pictured));
        });
    }
} // namespace

// 0 WAV, 1 RF64, 2 AIFF, 3 FLAC; the time is the load of the file claiming gigabytes.
// A fixed count of iterations: the renders waited for take far longer than the loads.
BENCHMARK (claimedGigabytesAgainstTenSeconds)->DenseRange (0, 3)->Iterations (5)->Unit (benchmark::kMillisecond)->UseManualTime();

// The time is the load of the pipe-encoded file.
BENCHMARK (pipeEncodedTenMinutesAgainstTenSeconds)->Iterations (9)->Unit (benchmark::kMillisecond)->UseManualTime();

// 0 junk after a second of frames, 1 zeros before "fLaC"; the time is the load of that file.
BENCHMARK (junkFlacAgainstTenSeconds)->DenseRange (0, 1)->Iterations (9)->Unit (benchmark::kMillisecond)->UseManualTime();

// The time is the load of the pictured file.
BENCHMARK (picturedAgainstPlain)->Iterations (9)->Unit (benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
