#include "SoundFiles.h"
#include "TestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using namespace vesperon;

namespace
{
    struct PhraseFiles : ::testing::Test
    {
        test::ScratchFolders folders;
        VesperonProcessor p;
    };

    // What libsndfile reads from the file: the frames from the first one at or above the
    // trigger level, as a take is expected to hold them.
    struct Reference
    {
        int channels = 0;
        int rate = 0;
        std::vector<float> frames;   // interleaved
        int firstAudible = -1;
    };

    Reference readReference (const juce::File& file, double maxSeconds = 0.0)
    {
        Reference ref;
        auto sound = test::readSoundFileStart (file.getFullPathName(), maxSeconds);
        ref.channels = sound.channels;
        ref.rate = sound.rate;
        ref.frames = std::move (sound.samples);
        const auto frames = sound.frames;

        for (sf_count_t i = 0; i < frames && ref.firstAudible < 0; ++i)
            for (int c = 0; c < ref.channels; ++c)
                if (std::abs (ref.frames[static_cast<size_t> (i * ref.channels + c)]) >= 0.00316f)
                    ref.firstAudible = static_cast<int> (i);

        return ref;
    }

    // The take holds the reference's frames from its first audible one, its first channel
    // on the left and its second (or its first again) on the right; or, when it may end
    // early, the first of them.
    void expectTakeHoldsReference (const dsp::Take& take, const Reference& ref, float tolerance, bool mayEndEarly = false)
    {
        ASSERT_EQ (take.sampleRate, static_cast<double> (ref.rate));
        const int frames = static_cast<int> (ref.frames.size()) / ref.channels;

        if (mayEndEarly)
        {
            ASSERT_LE (take.buffer.getNumSamples(), frames - ref.firstAudible);
        }
        else
        {
            ASSERT_EQ (take.buffer.getNumSamples(), frames - ref.firstAudible);
        }

        for (int i = 0; i < take.buffer.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                ASSERT_NEAR (take.buffer.getSample (c, i),
                             ref.frames[static_cast<size_t> ((i + ref.firstAudible) * ref.channels + std::min (c, ref.channels - 1))], tolerance)
                    << "frame " << i << " channel " << c;
    }

    // One chunk of a WAV or AIFF file: its id, its length (the content's own unless a
    // length is declared), its content.
    juce::MemoryBlock chunk (const char* id, bool bigEndian, const juce::MemoryBlock& content, juce::int64 declared = -1)
    {
        juce::MemoryOutputStream out;
        out.write (id, 4);
        const auto length = static_cast<int> (declared < 0 ? static_cast<juce::int64> (content.getSize()) : declared);
        bigEndian ? out.writeIntBigEndian (length) : out.writeInt (length);
        out << content;
        return out.getMemoryBlock();
    }

    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (auto v : values)
            block.append (&v, 1);

        return block;
    }

    // An 8000 Hz AIFF of audible frames, with any further chunks before the sound (or
    // the sound before its format).
    juce::MemoryBlock aiffFile (int channels, int bits, int frames, const juce::MemoryBlock& extra = {}, bool soundFirst = false)
    {
        juce::MemoryOutputStream comm, sound, body;
        comm.writeShortBigEndian (static_cast<short> (channels));
        comm.writeIntBigEndian (frames);
        comm.writeShortBigEndian (static_cast<short> (bits));
        comm.write ("\x40\x0b\xfa\x00\x00\x00\x00\x00\x00\x00", 10);   // 8000 Hz as an 80-bit float
        sound.writeIntBigEndian (0);   // offset and block size
        sound.writeIntBigEndian (0);
        sound.writeRepeatedByte (0x40, static_cast<size_t> (frames) * static_cast<size_t> (channels * bits / 8));

        body.write ("AIFF", 4);

        if (soundFirst)
            body << chunk ("SSND", true, sound.getMemoryBlock()) << extra << chunk ("COMM", true, comm.getMemoryBlock());
        else
            body << chunk ("COMM", true, comm.getMemoryBlock()) << extra << chunk ("SSND", true, sound.getMemoryBlock());

        return chunk ("FORM", true, body.getMemoryBlock());
    }

    // A mono 16-bit WAV at 8000 Hz of 400 audible frames, with further chunks before and
    // after the sound.
    juce::MemoryBlock wavFile (const juce::MemoryBlock& before, const juce::MemoryBlock& after = {})
    {
        juce::MemoryBlock sound (800);
        sound.fillWith (0x40);
        juce::MemoryOutputStream body;
        body.write ("WAVE", 4);
        body << chunk ("fmt ", false, bytes ({ 1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0 }));
        body << before << chunk ("data", false, sound) << after;
        return chunk ("RIFF", false, body.getMemoryBlock());
    }

    juce::MemoryBlock repeated (const juce::MemoryBlock& block, int times)
    {
        juce::MemoryOutputStream out;

        for (int i = 0; i < times; ++i)
            out << block;

        return out.getMemoryBlock();
    }

    // What the kernel counts of this process's reads so far: "syscr" the system calls,
    // "rchar" the bytes.
    juce::int64 readCount (const char* what)
    {
        const auto io = juce::File ("/proc/self/io").loadFileAsString();
        const auto line = io.fromFirstOccurrenceOf (juce::String (what) + ":", false, false);
        return line.isEmpty() ? -1 : line.getLargeIntValue();
    }

    juce::int64 readCalls() { return readCount ("syscr"); }

    // Where a FLAC file's first frame begins: after "fLaC" and the metadata blocks.
    size_t firstFlacFrame (const juce::MemoryBlock& content)
    {
        const auto* b = static_cast<const juce::uint8*> (content.getData());
        size_t at = 4;

        for (bool last = false; ! last && at + 4 <= content.getSize();)
        {
            last = (b[at] & 0x80) != 0;
            at += 4 + static_cast<size_t> (b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
        }

        return at;
    }

    // Where each frame of a FLAC file begins, by the flac tool's analysis of it.
    std::vector<size_t> flacFrameOffsets (const juce::File& file)
    {
        const auto analysis = file.getSiblingFile (file.getFileNameWithoutExtension() + ".ana");
        std::vector<size_t> offsets;

        if (! test::run ("flac -s -a " + test::quoted (file) + " -o " + test::quoted (analysis)))
            return offsets;

        for (const auto& line : juce::StringArray::fromLines (analysis.loadFileAsString()))
            if (line.startsWith ("frame="))
                offsets.push_back (static_cast<size_t> (line.fromFirstOccurrenceOf ("offset=", false, false).getLargeIntValue()));

        return offsets;
    }

    // The total of frames in the stream information, which follows "fLaC" at `at`: the
    // low four bits of its byte 13 and the four bytes after it.
    void setFlacTotal (juce::MemoryBlock& content, size_t at, juce::int64 total)
    {
        auto* b = static_cast<juce::uint8*> (content.getData()) + at + 8 + 13;
        b[0] = static_cast<juce::uint8> ((b[0] & 0xf0) | ((total >> 32) & 0x0f));

        for (int i = 1; i <= 4; ++i)
            b[i] = static_cast<juce::uint8> (total >> (8 * (4 - i)));
    }
}

TEST_F (PhraseFiles, EveryAcceptedKindLoadsAsAStereoTakeTrimmedAtTheFront)
{
    const struct { const char* name; const char* soxFormat; int rate; int channels; } kinds[] {
        { "pcm16.wav",  "-b 16 -e signed-integer", 44100, 2 },
        { "pcm24.wav",  "-b 24 -e signed-integer", 48000, 1 },
        { "float32.wav","-b 32 -e floating-point", 96000, 2 },
        { "pcm16.aiff", "-b 16 -e signed-integer", 22050, 1 },
        { "pcm24.aif",  "-b 24 -e signed-integer", 88200, 2 },
        { "pcm16.flac", "-b 16",                   32000, 2 },
        { "pcm24.flac", "-b 24",                   192000, 1 },
    };

    for (const auto& k : kinds)
    {
        SCOPED_TRACE (k.name);
        const auto file = folders.file (k.name);
        // A quarter second of silence, then two tones (different per channel when stereo).
        ASSERT_TRUE (test::run (juce::String ("sox -q -n -r ") + juce::String (k.rate) + " -c " + juce::String (k.channels)
                                + " " + k.soxFormat + " " + test::quoted (file)
                                + " synth 0.6 sine 330 sine 550 gain -3 pad 0.25 0"));

        const auto ref = readReference (file);
        ASSERT_EQ (ref.channels, k.channels);
        ASSERT_GT (ref.firstAudible, 0);

        ASSERT_TRUE (p.loadPhraseFile (file));
        const auto take = p.getTake();
        ASSERT_NE (take, nullptr);
        EXPECT_EQ (take->sampleRate, static_cast<double> (k.rate));
        EXPECT_EQ (take->buffer.getNumChannels(), 2);

        const int frames = static_cast<int> (ref.frames.size()) / ref.channels;
        ASSERT_EQ (take->buffer.getNumSamples(), frames - ref.firstAudible);

        // Our reader and libsndfile agree on the samples (to 16-bit resolution).
        for (int i = 0; i < take->buffer.getNumSamples(); i += 97)
            for (int c = 0; c < 2; ++c)
            {
                const int source = std::min (c, ref.channels - 1);
                ASSERT_NEAR (take->buffer.getSample (c, i),
                             ref.frames[static_cast<size_t> ((i + ref.firstAudible) * ref.channels + source)], 1.0e-4f)
                    << "frame " << i << " channel " << c;
            }
    }
}

TEST_F (PhraseFiles, OnlyTheFirstTenSecondsAreReadAndSilenceIsRefused)
{
    const auto longFile = folders.file ("long.wav");
    ASSERT_TRUE (test::run ("sox -q -n -r 8000 -c 1 -b 16 " + test::quoted (longFile) + " synth 19 square 200 gain -6 pad 1 0"));
    const auto ref = readReference (longFile);
    ASSERT_EQ (ref.frames.size(), 20u * 8000u);
    ASSERT_GT (ref.firstAudible, 7900);   // about one second of silence first
    ASSERT_TRUE (p.loadPhraseFile (longFile));
    EXPECT_EQ (p.getTake()->buffer.getNumSamples(), 10 * 8000 - ref.firstAudible);   // about 9 s

    const auto take = p.getTake();
    const auto silent = folders.file ("silent.wav");
    ASSERT_TRUE (test::run ("sox -q -n -r 48000 -c 2 -b 16 " + test::quoted (silent) + " trim 0 2"));
    EXPECT_FALSE (p.loadPhraseFile (silent));

    // Below about -50 dBFS counts as silence too.
    const auto quiet = folders.file ("quiet.wav");
    ASSERT_TRUE (test::run ("sox -q -n -r 48000 -c 1 -b 24 " + test::quoted (quiet) + " synth 1 sine 440 gain -52"));
    EXPECT_FALSE (p.loadPhraseFile (quiet));

    const auto text = folders.file ("notes.wav");
    text.replaceWithText ("not audio at all");
    EXPECT_FALSE (p.loadPhraseFile (text));
    EXPECT_FALSE (p.loadPhraseFile (folders.file ("missing.wav")));
    EXPECT_FALSE (p.loadPhraseFile (folders.root));
    EXPECT_EQ (p.getTake(), take);   // nothing of that changed the take
}

TEST_F (PhraseFiles, AFifoNamedLikeAWaveFileIsRefusedWithoutBlocking)
{
    const auto fifo = folders.file ("x.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (p.loadPhraseFile (fifo));   // opening it for reading would wait for a writer forever
    EXPECT_EQ (p.getTake(), nullptr);
}

TEST_F (PhraseFiles, HeadersClaimingImpossibleRatesOrHugeLengthsAreBounded)
{
    // A canonical 44-byte PCM WAV header whose rate and data size we choose, followed by
    // a little real audio.
    const auto writeWav = [this] (const char* name, juce::uint32 rate, juce::uint32 dataBytes)
    {
        juce::MemoryOutputStream out;
        const int frames = 4000;
        out.write ("RIFF", 4);
        out.writeInt (static_cast<int> (std::min<juce::uint64> (36ull + dataBytes, 0xFFFFFFFFull)));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (1);
        out.writeInt (static_cast<int> (rate));
        out.writeInt (static_cast<int> (rate * 2));
        out.writeShort (2);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (static_cast<int> (dataBytes));

        for (int i = 0; i < frames; ++i)
            out.writeShort (static_cast<short> ((i % 40) < 20 ? 12000 : -12000));

        const auto file = folders.file (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    };

    EXPECT_FALSE (p.loadPhraseFile (writeWav ("zero-rate.wav", 0, 8000)));
    EXPECT_FALSE (p.loadPhraseFile (writeWav ("slow-rate.wav", 7999, 8000)));
    EXPECT_FALSE (p.loadPhraseFile (writeWav ("huge-rate.wav", 0xFFFFFFF0u, 8000)));
    EXPECT_FALSE (p.loadPhraseFile (writeWav ("fast-rate.wav", 768001, 8000)));
    EXPECT_EQ (p.getTake(), nullptr);

    // A data chunk claiming 4 GB: at most ten seconds are read, the rest is never allocated.
    ASSERT_TRUE (p.loadPhraseFile (writeWav ("huge-length.wav", 8000, 0xFFFFFFF0u)));
    EXPECT_LE (p.getTake()->buffer.getNumSamples(), 80000);

    ASSERT_TRUE (p.loadPhraseFile (writeWav ("top-rate.wav", 768000, 8000)));
    EXPECT_EQ (p.getTake()->sampleRate, 768000.0);
}

TEST_F (PhraseFiles, HeadersDeclaringFramesTheReaderCannotMoveAreRefusedBeforeReading)
{
    // Made by sox, two frames each: 5,762, 5,762 and 5,764 bytes a frame, just past the
    // 5,760 bytes the framework's reader moves at a time, which it would never get past.
    for (const char* name : { "2881-channels.wav", "2881-channels.aiff", "1441-channels-float.wav" })
        EXPECT_FALSE (p.loadPhraseFile (juce::File (VESPERON_TEST_DATA_DIR).getChildFile (name))) << name;

    // An AIFF sample size is any 16-bit number: the frame can be too wide with two
    // channels, or narrower than a byte. The reader sizes the sound by the frame when it
    // meets the sound, so with the sound first a frame of no bytes passes that and the
    // reader divides by it when it reads (the host dies of a floating-point exception).
    const auto writeAiff = [this] (int channels, int bits, bool soundFirst)
    {
        const auto file = folders.file (juce::String (channels) + "x" + juce::String (bits) + (soundFirst ? "-sound-first" : "") + ".aiff");
        const auto content = aiffFile (channels, bits, 2, {}, soundFirst);
        file.replaceWithData (content.getData(), content.getSize());
        return file;
    };

    const struct { int channels, bits; bool soundFirst, loads; } aiffs[] {
        { 2, 16, false, true },        // the hand-made header itself reads
        { 2, 16, true, true },         // in either order
        { 2, 23048, false, false },    // 5,762 bytes a frame
        { 1, 4, true, false },         // no bytes a frame
        { 1, 7, true, false },
    };

    for (const auto& a : aiffs)
        EXPECT_EQ (p.loadPhraseFile (writeAiff (a.channels, a.bits, a.soundFirst)), a.loads)
            << a.channels << " x " << a.bits << (a.soundFirst ? ", sound first" : "");

    // Up to 64 channels load, and the first two become the take; more are refused.
    const auto multi = [this] (int channels)
    {
        const auto file = folders.file (juce::String (channels) + "-channels.wav");
        EXPECT_TRUE (test::run ("sox -q -n -r 8000 -c " + juce::String (channels) + " -b 16 " + test::quoted (file)
                                + " synth 0.05 sine 300 sine 500 gain -3"));
        return file;
    };

    const auto wide = multi (64);
    ASSERT_TRUE (p.loadPhraseFile (wide));
    const auto take = p.getTake();
    const auto ref = readReference (wide);
    ASSERT_EQ (ref.channels, 64);
    ASSERT_EQ (take->buffer.getNumSamples(), static_cast<int> (ref.frames.size()) / 64 - ref.firstAudible);

    for (int i = 0; i < take->buffer.getNumSamples(); i += 7)
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR (take->buffer.getSample (c, i), ref.frames[static_cast<size_t> ((i + ref.firstAudible) * 64 + c)], 1.0e-4f);

    EXPECT_FALSE (p.loadPhraseFile (multi (65)));
    EXPECT_EQ (p.getTake(), take);
}

TEST_F (PhraseFiles, MetadataChunksClaimingMoreThanTheFileHoldsAreRefusedBeforeTheReaderSeesThem)
{
    const auto wav = [] (const juce::MemoryBlock& extra) { return wavFile (extra); };
    const auto aiff = [] (const juce::MemoryBlock& extra) { return aiffFile (2, 16, 200, extra); };

    const auto cuePoint = bytes ({ 1, 0, 0, 0, 1, 0, 0, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    // The reader allocates what a cue or sampler chunk claims, and reads every counted
    // comment or marker field by field through the file (seconds for one chunk).
    const struct { const char* what; const char* name; juce::MemoryBlock file; bool loads; } cases[] {
        { "a cue chunk that fits", "cue.wav", wav (chunk ("cue ", false, cuePoint)), true },
        { "a cue chunk claiming 2 GB", "cue-2gb.wav", wav (chunk ("cue ", false, cuePoint, 0x7ffffff0)), false },
        { "a sampler chunk claiming 2 GB", "smpl-2gb.wav", wav (chunk ("smpl", false, cuePoint, 0x7ffffff0)), false },
        { "comments that fit", "comt.aiff", aiff (chunk ("COMT", true, bytes ({ 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 }))), true },
        { "65,535 comments in two bytes", "comt-65535.aiff", aiff (chunk ("COMT", true, bytes ({ 0xff, 0xff }))), false },
        { "65,535 markers in two bytes", "mark-65535.aiff", aiff (chunk ("MARK", true, bytes ({ 0xff, 0xff }))), false },
    };

    for (const auto& c : cases)
    {
        const auto file = folders.file (c.name);
        ASSERT_TRUE (file.replaceWithData (c.file.getData(), c.file.getSize()));
        EXPECT_EQ (p.loadPhraseFile (file), c.loads) << c.what;
    }
}

TEST_F (PhraseFiles, MetadataTheReadersWouldChokeOnNeverReachesThemAndTheSoundLoads)
{
    const auto deep = juce::String::repeatedString ("<a>", 50000);
    // Chunks of an even length, as the readers step over them.
    const auto text = [] (juce::String xml)
    {
        if (xml.getNumBytesAsUTF8() % 2 != 0)
            xml << " ";

        return juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    };
    const auto labels = [] (juce::int64 declared)
    {
        juce::MemoryOutputStream list;
        list.write ("adtl", 4);
        list << chunk ("labl", false, bytes ({ 1, 0, 0, 0, 'h', 'i', 0, 0 }));
        return chunk ("LIST", false, list.getMemoryBlock(), declared);
    };

    // The framework's XML reader recurses without end through an entity naming itself
    // or deep nesting, and loops for ever on a processing instruction before text; its
    // label list reader reads zeros past the end of the file for ever.
    struct Case { juce::String what; juce::MemoryBlock file; bool loads; };
    std::vector<Case> cases;

    for (const char* id : { "iXML", "axml" })
    {
        cases.push_back ({ juce::String (id) + ", an entity naming itself",
                           wavFile (chunk (id, false, text ("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"x&a;\">]><BWFXML a=\"&a;\"/>"))), true });
        cases.push_back ({ juce::String (id) + ", 50,000 elements deep", wavFile (chunk (id, false, text ("<BWFXML>" + deep))), true });
        cases.push_back ({ juce::String (id) + ", a processing instruction before text",
                           wavFile (chunk (id, false, text ("<BWFXML><?x?>text</BWFXML>"))), true });
    }

    cases.push_back ({ "labels claiming more than the file holds, after the sound", wavFile ({}, labels (100000)), true });
    cases.push_back ({ "labels that fit, after the sound", wavFile ({}, labels (-1)), true });

    // 62 bytes: the labels claim the sound that follows them, and past the file's end.
    juce::MemoryOutputStream tiny;
    tiny.write ("WAVE", 4);
    tiny << chunk ("fmt ", false, bytes ({ 1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0 }));
    tiny << chunk ("LIST", false, text ("adtl"), 100000) << chunk ("data", false, bytes ({ 0, 0x40, 0, 0x40, 0, 0x40 }));
    cases.push_back ({ "62 bytes, labels claiming the sound and more", chunk ("RIFF", false, tiny.getMemoryBlock()), false });
    ASSERT_EQ (cases.back().file.getSize(), 62u);

    const auto plain = folders.file ("plain.wav");
    const auto plainBytes = wavFile ({});
    ASSERT_TRUE (plain.replaceWithData (plainBytes.getData(), plainBytes.getSize()));
    ASSERT_TRUE (p.loadPhraseFile (plain));
    const auto expected = p.getTake();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.clearTake();
        const auto file = folders.file ("metadata.wav");
        ASSERT_TRUE (file.replaceWithData (c.file.getData(), c.file.getSize()));
        ASSERT_EQ (p.loadPhraseFile (file), c.loads);

        if (c.loads)
        {
            const auto take = p.getTake();
            ASSERT_NE (take, nullptr);
            ASSERT_EQ (take->buffer.getNumSamples(), expected->buffer.getNumSamples());

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < take->buffer.getNumSamples(); ++i)
                    ASSERT_EQ (take->buffer.getSample (ch, i), expected->buffer.getSample (ch, i)) << "the metadata changes no sample";
        }
    }
}

// The readers read a chunk header in small pieces, and a valid file may hold a million
// chunks: read straight from the file, each piece was a system call (seconds for one
// file). The count of reads the load makes shows they come through a buffer.
TEST_F (PhraseFiles, AFileOfAMillionChunksLoadsInFewReads)
{
    const auto file = folders.file ("many.wav");
    const auto content = wavFile (repeated (chunk ("JUNK", false, bytes ({ 0, 0 })), 1000000));
    ASSERT_EQ (content.getSize(), 10000844u);
    ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));

    const auto start = readCalls();
    ASSERT_GE (start, 0) << "the kernel counts this process's reads";
    ASSERT_TRUE (p.loadPhraseFile (file));
    EXPECT_LT (readCalls() - start, 2000) << "unbuffered, a read or more a chunk";
    EXPECT_EQ (p.getTake()->buffer.getNumSamples(), 400);

    // Metadata chunks are hidden from the readers one by one, and no file carries
    // thousands: a list of them is bounded.
    const auto metadata = [this] (int count)
    {
        const auto many = folders.file ("labels.wav");
        const auto labels = wavFile (repeated (chunk ("LIST", false, bytes ({ 0, 0 })), count));
        EXPECT_TRUE (many.replaceWithData (labels.getData(), labels.getSize()));
        return p.loadPhraseFile (many);
    };

    EXPECT_TRUE (metadata (4096));
    EXPECT_FALSE (metadata (4097));
}

// A length in a header is only a claim, and the readers made up silence for every frame
// claimed past the file's end, up to ten seconds of them: a 100 kB file claiming 4 GB
// held the message thread for seconds, and its take held ten seconds the file never
// had. Such a file, like a recording cut short, loads the frames it holds.
TEST_F (PhraseFiles, SoundClaimingMoreThanTheFileHoldsLoadsWhatItHolds)
{
    enum Container { riff, rf64, form };

    // Frames of a few levels on every channel and `extra` bytes of a frame cut short,
    // claiming 4 GB of sound (an AIFF file 2^31 - 1 frames); an AIFF file's sound begins
    // `offset` bytes into its sound chunk.
    const auto claiming = [this] (const char* name, Container container, int channels, int bits, int rate, int frames,
                                  int extra = 0, int offset = 0)
    {
        juce::MemoryOutputStream sound;

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const double level = ((i * 7 + c * 3) % 11 - 5) / 8.0;

                if (bits == 8)
                    sound.writeByte (static_cast<char> (std::lround (level * 127.0) + (container == form ? 0 : 128)));
                else if (bits == 16)
                    container == form ? sound.writeShortBigEndian (static_cast<short> (std::lround (level * 32767.0)))
                                      : sound.writeShort (static_cast<short> (std::lround (level * 32767.0)));
                else
                    container == form ? sound.writeIntBigEndian (static_cast<int> (std::lround (level * 2147483647.0)))
                                      : sound.writeInt (static_cast<int> (std::lround (level * 2147483647.0)));
            }

        sound.writeRepeatedByte (0x30, static_cast<size_t> (extra));
        const int frameBytes = channels * bits / 8;
        juce::MemoryOutputStream out;

        if (container == form)
        {
            // The rate as an 80-bit float: the exponent e biased by 16383, then the rate
            // shifted up to the mantissa's top bit.
            const int e = static_cast<int> (std::floor (std::log2 (rate)));
            juce::MemoryOutputStream comm;
            comm.writeShortBigEndian (static_cast<short> (channels));
            comm.writeIntBigEndian (0x7fffffff);
            comm.writeShortBigEndian (static_cast<short> (bits));
            comm.writeShortBigEndian (static_cast<short> (16383 + e));
            comm.writeIntBigEndian (static_cast<int> (static_cast<juce::uint32> (rate) << (31 - e)));
            comm.writeIntBigEndian (0);

            out.write ("FORM", 4);
            out.writeIntBigEndian (0x7fffffff);
            out.write ("AIFF", 4);
            out << chunk ("COMM", true, comm.getMemoryBlock());
            out.write ("SSND", 4);
            out.writeIntBigEndian (static_cast<int> (0xfffffff0u));
            out.writeIntBigEndian (offset);
            out.writeIntBigEndian (0);
            out.writeRepeatedByte (0x7f, static_cast<size_t> (offset));
        }
        else
        {
            out.write (container == rf64 ? "RF64" : "RIFF", 4);
            out.writeInt (-1);
            out.write ("WAVE", 4);

            if (container == rf64)
            {
                juce::MemoryOutputStream ds64;
                ds64.writeInt64 (0x100000100ll);   // the outer length, the sound's, the frames
                ds64.writeInt64 (0x100000000ll);
                ds64.writeInt64 (0x100000000ll / frameBytes);
                ds64.writeInt (0);
                out << chunk ("ds64", false, ds64.getMemoryBlock());
            }

            juce::MemoryOutputStream fmt;
            fmt.writeShort (1);
            fmt.writeShort (static_cast<short> (channels));
            fmt.writeInt (rate);
            fmt.writeInt (rate * frameBytes);
            fmt.writeShort (static_cast<short> (frameBytes));
            fmt.writeShort (static_cast<short> (bits));
            out << chunk ("fmt ", false, fmt.getMemoryBlock());
            out.write ("data", 4);
            out.writeInt (container == rf64 ? -1 : static_cast<int> (0xfffffff0u));
        }

        out << sound.getMemoryBlock();
        const auto file = folders.file (name);
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return file;
    };

    // sox's FLAC file (the reference) with the total of frames in its stream information
    // set to `claimed`, behind an ID3v2 tag when asked: the total is the low four bits of
    // byte 21 and the four bytes after it.
    const auto flacClaiming = [this] (const char* name, const juce::String& sox, const char* seconds, juce::int64 claimed, bool tagged)
    {
        const auto reference = folders.file (juce::String ("reference-") + name);
        EXPECT_TRUE (test::run ("sox -q -n " + sox + " " + test::quoted (reference) + " synth " + seconds + " sine 300 sine 500 gain -3"));
        juce::MemoryBlock content;
        EXPECT_TRUE (reference.loadFileAsData (content));
        content.ensureSize (26, true);
        auto* bytes = static_cast<juce::uint8*> (content.getData());
        EXPECT_EQ (juce::String (reinterpret_cast<const char*> (bytes), 4), "fLaC");
        bytes[21] = static_cast<juce::uint8> ((bytes[21] & 0xf0) | ((claimed >> 32) & 0x0f));
        bytes[22] = static_cast<juce::uint8> (claimed >> 24);
        bytes[23] = static_cast<juce::uint8> (claimed >> 16);
        bytes[24] = static_cast<juce::uint8> (claimed >> 8);
        bytes[25] = static_cast<juce::uint8> (claimed);

        juce::MemoryOutputStream out;

        if (tagged)
        {
            out.write ("ID3\x03\x00\x00\x00\x00\x01\x10", 10);   // 144 bytes of tag after its header
            out.writeRepeatedByte (0, 144);
        }

        out << content;
        const auto file = folders.file (name);
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return std::make_pair (file, reference);
    };

    // sox's file of a second, cut off where `kept` of its bytes end.
    const auto cutShort = [this] (const char* name, const juce::String& sox, double kept)
    {
        const auto file = folders.file (name);
        EXPECT_TRUE (test::run ("sox -q -n " + sox + " " + test::quoted (file) + " synth 1 sine 300 sine 500 gain -3"));
        juce::MemoryBlock content;
        EXPECT_TRUE (file.loadFileAsData (content));
        EXPECT_TRUE (file.replaceWithData (content.getData(), static_cast<size_t> (static_cast<double> (content.getSize()) * kept)));
        return file;
    };

    // What libsndfile reads of the file (or of the reference) from the first audible
    // frame on, sample for sample.
    const auto loadsWhatItHolds = [this] (const juce::File& file, const juce::File& reference)
    {
        p.clearTake();
        const auto ref = readReference (reference == juce::File() ? file : reference);
        ASSERT_GT (ref.channels, 0);
        ASSERT_GE (ref.firstAudible, 0);
        ASSERT_TRUE (p.loadPhraseFile (file));
        expectTakeHoldsReference (*p.getTake(), ref, 1.0e-4f);
    };

    const auto flac768 = flacClaiming ("claims-4g.flac", "-r 768000 -c 8 -b 24", "0.01", 0xffffffffll, false);
    const auto flacTagged = flacClaiming ("claims-double.flac", "-r 8000 -c 2 -b 16", "0.25", 4000, true);
    const struct { const char* what; juce::File file, reference; } cases[] {
        { "64 channels of 32 bits at 768 kHz", claiming ("64x32-768k.wav", riff, 64, 32, 768000, 40), {} },
        { "the same as RF64", claiming ("64x32-768k-rf64.wav", rf64, 64, 32, 768000, 40), {} },
        { "8 channels", claiming ("8x32-768k.wav", riff, 8, 32, 768000, 300), {} },
        { "64 channels of 8 bits", claiming ("64x8-768k.wav", riff, 64, 8, 768000, 150), {} },
        { "2 channels of 16 bits, the last frame cut short", claiming ("2x16-768k.wav", riff, 2, 16, 768000, 3000, 3), {} },
        { "64 channels at 48 kHz", claiming ("64x32-48k.wav", riff, 64, 32, 48000, 40), {} },
        { "AIFF, 64 channels of 32 bits at 768 kHz", claiming ("64x32-768k.aiff", form, 64, 32, 768000, 40), {} },
        { "AIFF, 2 channels of 16 bits after an offset, cut short", claiming ("2x16-offset.aiff", form, 2, 16, 48000, 3000, 1, 6), {} },
        { "FLAC, 8 channels of 24 bits at 768 kHz claiming 2^32 - 1 frames", flac768.first, flac768.second },
        { "FLAC behind a tag, claiming twice its frames", flacTagged.first, flacTagged.second },
        { "WAV cut short", cutShort ("cut.wav", "-r 44100 -c 2 -b 16", 0.6), {} },
        { "AIFF cut short", cutShort ("cut.aiff", "-r 48000 -c 1 -b 24", 0.6), {} },
        { "FLAC cut short", cutShort ("cut.flac", "-r 48000 -c 2 -b 16", 0.6), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        loadsWhatItHolds (c.file, c.reference);
    }

    // Not one whole frame.
    const auto take = p.getTake();
    EXPECT_FALSE (p.loadPhraseFile (claiming ("no-frame.wav", riff, 64, 32, 768000, 0, 255)));
    EXPECT_FALSE (p.loadPhraseFile (claiming ("no-frame.aiff", form, 2, 16, 48000, 0, 3, 1000)));
    EXPECT_EQ (p.getTake(), take);
}

// The framework's FLAC reader takes the total of frames the stream information claims
// as the stream's length. A total of 0, which every stream encoded to a pipe carries
// (and 2^32, which it reads as 0), had it decode the whole stream as it opened (seconds
// for an hour); 2^32 + 100 gave 100 frames of a 3 s file; with bytes before "fLaC" the
// file went uncounted, and a total larger than the file gave silence it does not have.
// A FLAC phrase is what the FLAC library decodes from the bytes, cut at ten seconds, and
// its load reads about the bytes those ten seconds take.
TEST_F (PhraseFiles, AFlacFileLoadsTheFramesItsDecoderFindsWhateverItsStreamInformationClaims)
{
    const auto format = [] (int rate, int channels, int bits)
    {
        return " -r " + juce::String (rate) + " -c " + juce::String (channels) + " -b " + juce::String (bits);
    };

    // sox's sound through flac on a pipe: the encoder knows no length, and leaves a total of 0.
    const auto piped = [&] (const char* name, int rate, int channels, int bits, const juce::String& synth, const juce::String& options = {})
    {
        const auto file = folders.file (name);
        EXPECT_TRUE (test::run ("sox -q -D -n" + format (rate, channels, bits) + " -e signed-integer -L -t raw - synth " + synth
                                + " | flac -s --force-raw-format --endian=little --sign=signed --channels=" + juce::String (channels)
                                + " --bps=" + juce::String (bits) + " --sample-rate=" + juce::String (rate) + " " + options
                                + " - -c > " + test::quoted (file) + " 2> /dev/null"));
        return file;
    };

    const auto made = [&] (const char* name, int rate, int channels, int bits, const juce::String& synth)
    {
        const auto file = folders.file (name);
        EXPECT_TRUE (test::run ("sox -q -D -n" + format (rate, channels, bits) + " " + test::quoted (file) + " synth " + synth));
        return file;
    };

    const auto bytesOf = [] (const juce::File& file)
    {
        juce::MemoryBlock content;
        EXPECT_TRUE (file.loadFileAsData (content));
        return content;
    };

    const auto written = [this] (const char* name, const juce::MemoryBlock& content)
    {
        const auto file = folders.file (name);
        EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        return file;
    };

    // The file as made, claiming another total, behind `junk` bytes that are no tag.
    const auto claiming = [&] (const char* name, const juce::File& source, juce::int64 total, int junk = 0)
    {
        auto content = bytesOf (source);
        setFlacTotal (content, 0, total);
        juce::MemoryOutputStream out;
        out.writeRepeatedByte ('x', static_cast<size_t> (junk));
        out << content;
        return written (name, out.getMemoryBlock());
    };

    // The frames of `first`, then those of `second` (whose shape may differ), claiming none.
    const auto joined = [&] (const char* name, const juce::File& first, const juce::File& second)
    {
        auto content = bytesOf (first);
        setFlacTotal (content, 0, 0);
        const auto more = bytesOf (second);
        const auto at = firstFlacFrame (more);
        content.append (static_cast<const char*> (more.getData()) + at, more.getSize() - at);
        return written (name, content);
    };

    // One byte of the frames flipped, or junk put in before the frame that begins past
    // the middle of them.
    const auto damaged = [&] (const char* name, const juce::File& source, bool junk)
    {
        auto content = bytesOf (source);
        auto* b = static_cast<juce::uint8*> (content.getData());
        const auto start = firstFlacFrame (content);
        auto at = start + (content.getSize() - start) / 2;

        if (! junk)
        {
            b[at] ^= 0x55;
            return written (name, content);
        }

        while (at + 1 < content.getSize() && ! (b[at] == 0xff && (b[at + 1] & 0xfe) == 0xf8))
            ++at;

        juce::MemoryOutputStream out;
        out.write (b, at);
        out.writeRepeatedByte (0x11, 5000);
        out.write (b + at, content.getSize() - at);
        return written (name, out.getMemoryBlock());
    };

    // What sox decodes of the file, as a float WAV for libsndfile to read (sox names the
    // fault it stops at, or goes past, and still ends well).
    const auto soxDecoded = [this] (const juce::File& file)
    {
        const auto decoded = folders.file (file.getFileNameWithoutExtension() + "-sox.wav");
        EXPECT_TRUE (test::run ("sox -q " + test::quoted (file) + " -e floating-point -b 32 " + test::quoted (decoded) + " 2> /dev/null"));
        return decoded;
    };

    const auto plain = made ("plain.flac", 48000, 2, 16, "3 sine 300 sine 500 gain -3");
    const auto short8k = made ("short-8k.flac", 8000, 2, 16, "3 sine 300 sine 500 gain -3");
    const auto stereo8k = made ("stereo-8k.flac", 8000, 2, 16, "1 sine 300 sine 500 gain -3");
    const auto wavPiped = folders.file ("wav-piped.flac");
    ASSERT_TRUE (test::run ("sox -q -D -n" + format (22050, 1, 24) + " -t wav - synth 3 sine 440 gain -3 2> /dev/null | flac -s - -c > "
                            + test::quoted (wavPiped) + " 2> /dev/null"));

    // `reference` is read by libsndfile (the file itself when none); `seconds`, when above
    // 0, is how long the file is, and its load may read only about the bytes its first
    // ten seconds take.
    struct Case { const char* what; juce::File file, reference; double seconds; };
    std::vector<Case> cases {
        { "encoded on a pipe: a total of 0", piped ("piped.flac", 44100, 2, 16, "3 sine 300 sine 500 gain -3"), {}, 0.0 },
        { "encoded from a WAV on a pipe, claiming the length sox gives such a WAV", wavPiped, {}, 0.0 },
        { "a total of 2^32, read as 0", claiming ("total-2p32.flac", plain, 1ll << 32), plain, 0.0 },
        { "a total of 2^32 + 100, read as 100", claiming ("total-2p32-100.flac", plain, (1ll << 32) + 100), plain, 0.0 },
        { "bytes before \"fLaC\" that are no tag, claiming 10 s of 3 s", claiming ("junk-first.flac", short8k, 80000, 1000), short8k, 0.0 },
        { "encoded on a pipe, 60 s", piped ("piped-60s.flac", 48000, 2, 16, "60 sine 300 sine 500 gain -3"), {}, 60.0 },
        { "200 s of CONSTANT frames of 16 frames each, claiming none",
          piped ("constant.flac", 8000, 1, 16, "200 square 0.001 gain -12", "--blocksize=16"), {}, 200.0 },
        { "blocks of 65,535 frames, the one at 10 s cut short",
          piped ("blocks.flac", 48000, 1, 16, "20 square 0.001 gain -12", "--lax --blocksize=65535"), {}, 0.0 },
    };

    const auto mono8k = made ("mono-8k.flac", 8000, 1, 16, "1 sine 700 gain -3");
    const auto stereo16k = made ("stereo-16k.flac", 16000, 2, 16, "1 sine 700 sine 900 gain -3");
    const auto stereo8k24 = made ("stereo-8k-24.flac", 8000, 2, 24, "1 sine 700 sine 900 gain -3");
    const auto toMono = joined ("to-mono.flac", stereo8k, mono8k);
    const auto to16k = joined ("to-16k.flac", stereo8k, stereo16k);
    const auto to24 = joined ("to-24-bits.flac", stereo8k, stereo8k24);
    const auto flipped = damaged ("flipped.flac", stereo8k, false);
    const auto interrupted = damaged ("interrupted.flac", stereo8k, true);

    // What sox decodes: the frames before one of another shape (libsndfile stops there
    // too), and the library's recovery from a damaged frame (libsndfile stops before it).
    cases.push_back ({ "stereo, then mono", toMono, soxDecoded (toMono), 0.0 });
    cases.push_back ({ "8 kHz, then 16 kHz", to16k, soxDecoded (to16k), 0.0 });
    cases.push_back ({ "16 bits, then 24", to24, soxDecoded (to24), 0.0 });
    cases.push_back ({ "a frame failing its checksum", flipped, soxDecoded (flipped), 0.0 });
    cases.push_back ({ "junk between frames", interrupted, soxDecoded (interrupted), 0.0 });

    // The take is what the reference reads of the first ten seconds, from the first
    // audible frame on, sample for sample.
    const auto loadsAsDecoded = [this] (const Case& c)
    {
        p.clearTake();
        const auto ref = readReference (c.reference == juce::File() ? c.file : c.reference, 10.0);
        ASSERT_GT (ref.channels, 0);
        ASSERT_GE (ref.firstAudible, 0);

        const auto before = readCount ("rchar");
        ASSERT_TRUE (p.loadPhraseFile (c.file));
        const auto read = readCount ("rchar") - before;
        ASSERT_GE (before, 0) << "the kernel counts this process's reads";

        if (c.seconds > 0.0)
        {
            const auto tenSeconds = static_cast<juce::int64> (static_cast<double> (c.file.getSize()) * 10.0 / c.seconds);
            EXPECT_LE (read, tenSeconds + 256 * 1024) << "bytes read of a file of " << c.file.getSize() << " bytes";
        }

        expectTakeHoldsReference (*p.getTake(), ref, 1.0e-5f);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        loadsAsDecoded (c);
    }

    // No frame: only a stream information, or frames of a shape other than it.
    auto informationOnly = bytesOf (plain);
    informationOnly.setSize (firstFlacFrame (informationOnly));
    const auto take = p.getTake();
    EXPECT_FALSE (p.loadPhraseFile (written ("information-only.flac", informationOnly)));
    EXPECT_FALSE (p.loadPhraseFile (joined ("no-frame-of-its-shape.flac", written ("information-of-plain.flac", informationOnly), mono8k)));
    EXPECT_EQ (p.getTake(), take);
}

// The FLAC library searches bytes that hold no frame for one at about 100 MB/s, and the
// ten seconds a load takes were counted in frames decoded only: a stream information
// followed by 200 MB of junk held the message thread for two seconds, and so did zeros
// before "fLaC". A load hands the library no more bytes of frames than ten seconds of
// the stream's largest frames fill with 4 MiB for damage besides, nor more than about
// 4 MB of bytes before "fLaC" that are no tag; what it has decoded by then is the take.
TEST_F (PhraseFiles, AFlacFileIsReadNoFurtherThanItsTakeCanNeed)
{
    const auto made = [this] (const char* name, const char* seconds)
    {
        const auto file = folders.file (name);
        EXPECT_TRUE (test::run ("sox -q -D -n -r 48000 -c 2 -b 16 " + test::quoted (file) + " synth " + seconds + " sine 300 sine 500 gain -3"));
        return file;
    };

    const auto written = [this] (const char* name, std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryOutputStream out;

        for (const auto& part : parts)
            out << part;

        const auto file = folders.file (name);
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return file;
    };

    // Three seconds in blocks of 4,096 frames, each frame about 3 kB.
    const auto plain = made ("plain.flac", "3");
    juce::MemoryBlock content;
    ASSERT_TRUE (plain.loadFileAsData (content));
    const auto frames = flacFrameOffsets (plain);
    ASSERT_EQ (frames.size(), 36u);

    const auto part = [&content] (size_t from, size_t to) { return juce::MemoryBlock (static_cast<const char*> (content.getData()) + from, to - from); };
    const auto information = part (0, frames[0]);
    const auto firstSecond = part (0, frames[12]);
    const auto rest = part (frames[12], content.getSize());

    juce::MemoryBlock junk (32 << 20), zeros (32 << 20, true);
    juce::Random random (29);

    for (size_t i = 0; i < junk.getSize(); ++i)
        junk[i] = static_cast<char> (random.nextInt (256));

    juce::MemoryOutputStream tag;
    tag.write ("ID3\x04\x00\x00\x0a\x00\x00\x00", 10);   // 20 MB after its header (7 bits a byte)
    tag.writeRepeatedByte (0, 20 << 20);

    const auto padded = folders.file ("padded.flac");
    ASSERT_TRUE (test::run ("flac -s -P 16000000 " + test::quoted (plain) + " -o " + test::quoted (padded)));
    ASSERT_GT (padded.getSize(), 16000000);

    // Twenty seconds whose every frame (about 3 kB) is followed by `gap` bytes of zeros.
    const auto twenty = made ("twenty.flac", "20");
    juce::MemoryBlock twentyContent;
    ASSERT_TRUE (twenty.loadFileAsData (twentyContent));
    auto twentyFrames = flacFrameOffsets (twenty);
    ASSERT_GT (twentyFrames.size(), 200u);
    twentyFrames.push_back (twentyContent.getSize());

    const auto spaced = [&] (int gap)
    {
        juce::MemoryOutputStream out;
        out.write (twentyContent.getData(), twentyFrames[0]);

        for (size_t i = 0; i + 1 < twentyFrames.size(); ++i)
        {
            out.write (static_cast<const char*> (twentyContent.getData()) + twentyFrames[i], twentyFrames[i + 1] - twentyFrames[i]);
            out.writeRepeatedByte (0, static_cast<size_t> (gap));
        }

        return out.getMemoryBlock();
    };

    // `reference` is what libsndfile reads of the take (none when the file is refused);
    // `mostRead`, when above 0, bounds the bytes the load reads. Ten seconds of this
    // shape's largest frames take less than 2 MiB, and 4 MiB more may hold no frame.
    // Before "fLaC" no shape is known yet: two of the format's largest frames take about
    // 4 MB.
    const juce::int64 slack = 256 * 1024, budget = (2 << 20) + (4 << 20);
    const auto firstSecondFile = written ("first-second.flac", { firstSecond });
    struct Case { const char* what; juce::File file, reference; juce::int64 mostRead; bool mayEndEarly; };
    const Case cases[] {
        { "a second of frames, then 32 MB of junk", written ("junk-after.flac", { firstSecond, junk }), firstSecondFile,
          budget + slack, false },
        { "a second of frames, 32 MB of junk, two seconds of frames", written ("junk-between.flac", { firstSecond, junk, rest }),
          firstSecondFile, budget + slack, false },
        { "the stream information, 32 MB of junk, the frames", written ("junk-first.flac", { information, junk, part (frames[0], content.getSize()) }),
          {}, budget + slack, false },
        { "32 MB of zeros before \"fLaC\"", written ("zeros-first.flac", { zeros, content }), {}, (4 << 20) + slack, false },
        { "1 MB of zeros before \"fLaC\"", written ("zeros-1mb-first.flac", { juce::MemoryBlock (1 << 20, true), content }), plain, 0, false },
        { "a 20 MB tag before \"fLaC\"", written ("tagged.flac", { tag.getMemoryBlock(), content }), plain, plain.getSize() + slack, false },
        { "a 16 MB padding block", padded, padded, plain.getSize() + slack, false },
        // Ten seconds of these take 3.7 MB: within the budget, every frame is found.
        { "28 kB of zeros after every frame", written ("spaced-28k.flac", { spaced (28000) }), twenty, budget + slack, false },
        // Ten seconds of these would take 7.4 MB.
        { "60 kB of zeros after every frame", written ("spaced-60k.flac", { spaced (60000) }), twenty, budget + slack, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.clearTake();
        const auto before = readCount ("rchar");
        ASSERT_GE (before, 0) << "the kernel counts this process's reads";
        const bool loaded = p.loadPhraseFile (c.file);
        const auto read = readCount ("rchar") - before;

        if (c.mostRead > 0)
        {
            EXPECT_LE (read, c.mostRead) << "bytes read of a file of " << c.file.getSize() << " bytes";
        }

        if (c.reference == juce::File())
        {
            EXPECT_FALSE (loaded);
            continue;
        }

        ASSERT_TRUE (loaded);
        const auto ref = readReference (c.reference, 10.0);
        ASSERT_GT (ref.channels, 0);
        expectTakeHoldsReference (*p.getTake(), ref, 1.0e-5f, c.mayEndEarly);
    }
}

// A damaged copy (a partly downloaded file, a bad sector) holds runs of zeros where its
// frames were. A run longer than two of the stream's largest frames ended the take: 2.9 s
// of a 12 s file with a hole of 64 kB a quarter of the way in. Within the budget of bytes
// a take may cost, the library passes over such a hole as it passes over it for the flac
// tool, which gives silence in place of up to 50 frames lost there, and the frames after
// it: the take is the flac tool's decode of the file's first ten seconds (of a 2 MB hole,
// all of it: most of the frames lost are left out).
TEST_F (PhraseFiles, AFlacFileWithAHoleLoadsWhatTheFlacToolDecodesThroughIt)
{
    // Twelve seconds of stereo noise of 16 bits, as flac -5 encodes it.
    const auto noise = [this] (const char* name, int rate, const char* synth)
    {
        const auto wav = folders.file (juce::String (name) + ".wav"), flac = folders.file (juce::String (name) + ".flac");
        EXPECT_TRUE (test::run ("sox -q -R -n -r " + juce::String (rate) + " -c 2 -b 16 -e signed-integer " + test::quoted (wav)
                                + " synth 12 " + synth + " gain -6 && flac -s -5 " + test::quoted (wav) + " -o " + test::quoted (flac)));
        juce::MemoryBlock content;
        EXPECT_TRUE (flac.loadFileAsData (content));
        return content;
    };

    // The same noise in both channels: about 100 kB a second. Two noises at 192 kHz take
    // about 350 kB a second, so that 2 MB lie within the first ten seconds.
    const auto cd = noise ("noise-48k", 48000, "whitenoise");
    const auto dense = noise ("noise-192k", 192000, "whitenoise whitenoise");

    const struct { const char* what; const juce::MemoryBlock& source; size_t hole; } cases[] {
        { "a 64 kB hole", cd, 64 << 10 },
        { "a 256 kB hole", cd, 256 << 10 },
        { "a 2 MB hole", dense, 2 << 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock content (c.source);
        const auto at = content.getSize() / 4;
        ASSERT_LT (at + c.hole, content.getSize() * 10 / 12) << "the hole lies within the first ten seconds";
        std::memset (static_cast<char*> (content.getData()) + at, 0, c.hole);

        const auto damaged = folders.file ("damaged.flac"), decoded = folders.file ("damaged-flac.wav");
        ASSERT_TRUE (damaged.replaceWithData (content.getData(), content.getSize()));
        ASSERT_TRUE (test::run ("flac -s -d -F -f " + test::quoted (damaged) + " -o " + test::quoted (decoded) + " 2> /dev/null"));

        const auto ref = readReference (decoded, 10.0);
        ASSERT_GE (ref.firstAudible, 0);

        p.clearTake();
        ASSERT_TRUE (p.loadPhraseFile (damaged));
        expectTakeHoldsReference (*p.getTake(), ref, 1.0e-5f);
    }
}

// The library reads through every metadata block it does not keep, and through an
// ID3v2 tag: a file with 20 pictures of 15 MB held the message thread for 322-1,079 ms,
// one behind a 200 MB tag for 195-299 ms. Both are passed over by seeking, and a load
// reads about the bytes of the same file without them. A stream information followed by
// 200 MB of zeros is read no further than the budget of its take (and refused). The
// large files are sparse but for the pictures, which metaflac writes.
TEST_F (PhraseFiles, AFlacFileOfHundredsOfMegabytesIsReadNoFurtherThanItsTakeNeeds)
{
    const auto wav = folders.file ("plain.wav"), plain = folders.file ("plain.flac");
    ASSERT_TRUE (test::run ("sox -q -n -r 48000 -c 2 -b 16 " + test::quoted (wav) + " synth 1 sine 300 sine 500 gain -3 && flac -s "
                            + test::quoted (wav) + " -o " + test::quoted (plain)));
    juce::MemoryBlock content;
    ASSERT_TRUE (plain.loadFileAsData (content));

    // A picture block's length has 24 bits: 20 of 15 MB, of zeros (metaflac is told the
    // picture's kind and size, and takes its bytes as they are).
    const auto picture = folders.file ("picture.png"), pictured = folders.file ("pictured.flac");
    ASSERT_TRUE (test::run ("truncate -s 15000000 " + test::quoted (picture) + " && cp " + test::quoted (plain) + " " + test::quoted (pictured)));
    juce::String imports;

    for (int i = 0; i < 20; ++i)
        imports << " --import-picture-from='3|image/png||320x240x24|" << picture.getFullPathName() << "'";

    ASSERT_TRUE (test::run ("metaflac" + imports + " " + test::quoted (pictured)));
    ASSERT_GT (pictured.getSize(), 300000000);

    // Many small pictures, each a little more than the library's buffer: a walk that reads
    // a buffer for every block header read almost all of them.
    const auto small = folders.file ("small.png"), thumbnails = folders.file ("thumbnails.flac");
    ASSERT_TRUE (test::run ("truncate -s 9000 " + test::quoted (small) + " && cp " + test::quoted (plain) + " " + test::quoted (thumbnails)));
    juce::String smallImports;

    for (int i = 0; i < 1500; ++i)
        smallImports << " --import-picture-from='3|image/png||32x32x24|small.png'";

    ASSERT_TRUE (test::run ("cd " + test::quoted (small.getParentDirectory()) + " && metaflac" + smallImports + " " + test::quoted (thumbnails)));
    ASSERT_GT (thumbnails.getSize(), 13000000);

    // `prefix` bytes, of which only `header` are written, then the plain file's bytes
    // from `from` on.
    const auto sparse = [&content, this] (const char* name, const juce::MemoryBlock& header, juce::int64 prefix, size_t from)
    {
        const auto file = folders.file (name);
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk());
        out << header;
        EXPECT_TRUE (out.setPosition (prefix));
        out.write (static_cast<const char*> (content.getData()) + from, content.getSize() - from);
        EXPECT_TRUE (out.truncate().wasOk());   // where nothing follows the prefix, the file still ends there
        return file;
    };

    constexpr int tagBytes = 200 << 20;
    juce::MemoryOutputStream tag;
    tag.write ("ID3\x04\x00\x00", 6);

    for (int shift = 21; shift >= 0; shift -= 7)
        tag.writeByte (static_cast<char> ((tagBytes >> shift) & 0x7f));

    // The stream information and the other metadata flac writes, then zeros.
    juce::MemoryBlock information (content.getData(), firstFlacFrame (content));
    const auto zeros = sparse ("zeros.flac", information, static_cast<juce::int64> (information.getSize()) + (200 << 20), content.getSize());

    const juce::int64 slack = 1 << 20, budget = (2 << 20) + (4 << 20);
    const struct { const char* what; juce::File file; bool loads; juce::int64 mostRead; } cases[] {
        { "20 pictures of 15 MB", pictured, true, plain.getSize() + slack },
        { "1,500 pictures of 9 kB", thumbnails, true, plain.getSize() + slack },
        { "a 200 MB tag before \"fLaC\"", sparse ("tagged.flac", tag.getMemoryBlock(), 10 + tagBytes, 0), true, plain.getSize() + slack },
        { "the stream information, then 200 MB of zeros", zeros, false, budget + slack },
    };

    ASSERT_TRUE (p.loadPhraseFile (plain));
    const auto expected = p.getTake();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_GT (c.file.getSize(), 4 * c.mostRead) << "the file is much larger than what its load may read";
        p.clearTake();
        const auto before = readCount ("rchar");
        ASSERT_GE (before, 0) << "the kernel counts this process's reads";
        ASSERT_EQ (p.loadPhraseFile (c.file), c.loads);
        EXPECT_LE (readCount ("rchar") - before, c.mostRead) << "bytes read of a file of " << c.file.getSize() << " bytes";

        if (c.loads)
        {
            const auto take = p.getTake();
            ASSERT_EQ (take->buffer.getNumSamples(), expected->buffer.getNumSamples());

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < take->buffer.getNumSamples(); ++i)
                    ASSERT_EQ (take->buffer.getSample (ch, i), expected->buffer.getSample (ch, i));
        }
    }
}
