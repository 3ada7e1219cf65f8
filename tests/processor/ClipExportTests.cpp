/*
 * Tests how the processor writes a render result to WAV files in its renders folder. The fixture
 * pins the wall clock so every name ends in a known stamp, and gives the processor a silent take
 * because results are only accepted while one exists. Each test passes a result to setRenderResult
 * and then asks for the swell, tail and swell-plus-phrase files, whose getters write on demand and
 * return the path, or empty text when nothing is written. Names, sample format, lengths and the
 * seam in the joined clip are checked, along with reuse of a written file, name collisions, links
 * at the target name and failed writes.
 */
#include "SoundFiles.h"
#include "TestSupport.h"

#include "WallClock.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <vector>

using namespace vesperon;

namespace
{
    // 2026-03-14 15:09:26 UTC; the names use local time, so the test formats it the same way.
    constexpr std::int64_t pinnedMs = 1773500966000;

    const auto readClip = test::readSoundFile;

    struct ClipExport : ::testing::Test
    {
        ClipExport()
        {
            // The clock is pinned before the stamp is formatted, so the stamp matches the one the
            // processor puts into names.
            platform::setWallClockOverride (pinnedMs);
            stamp = platform::formatLocalTime ("%Y%m%d-%H%M%S");
            auto take = dsp::makeSharedTake();
            take->buffer.setSize (2, 480);
            take->buffer.clear();
            p.setTake (take);   // results are only accepted while a take exists
        }

        // Removing the override lets later code read the real clock again.
        ~ClipExport() override { platform::setWallClockOverride (std::nullopt); }

        juce::String expectedPath (const juce::String& fileName) const
        {
            return VesperonProcessor::getRendersFolder().getChildFile (fileName).getFullPathName();
        }

        // Declared before p, so it is built before the processor and destroyed after it; the
        // renders folder lies under its Music folder.
        test::ScratchFolders folders;
        VesperonProcessor p;
        juce::String stamp;
    };
}

TEST_F (ClipExport, WithoutAResultNothingIsWritten)
{
    EXPECT_TRUE (p.getSwellFile().isEmpty());
    EXPECT_TRUE (p.getTailFile().isEmpty());
    EXPECT_TRUE (p.getSwellAndPhraseFile().isEmpty());
    // With no result the renders folder is not even created.
    EXPECT_FALSE (VesperonProcessor::getRendersFolder().exists());
    EXPECT_EQ (VesperonProcessor::getRendersFolder(),
               folders.file ("Music").getChildFile ("Ulvak Vazerivavur").getChildFile ("The Vesperon").getChildFile ("Renders"));
}

TEST_F (ClipExport, ClipsAre24BitAtTheRenderRateWithExactLengthsAndNames)
{
    // A result of 3001 swell, 2003 phrase and 1501 tail frames at 44100 Hz, matching the lengths
    // checked below.
    const auto result = test::makeResult (3001, 2003, 1501, 1, 44100.0);
    p.setRenderResult (result);
    const auto base = "Vesperon Plate 1-2 Bar 120 BPM " + stamp;

    const auto swell = p.getSwellFile();
    const auto tail = p.getTailFile();
    const auto joined = p.getSwellAndPhraseFile();
    EXPECT_EQ (swell, expectedPath (base + " swell.wav"));
    EXPECT_EQ (tail, expectedPath (base + " tail.wav"));
    EXPECT_EQ (joined, expectedPath (base + " swell+phrase.wav"));

    // The joined clip is the swell followed by the phrase: 3001 + 2003 = 5004 frames.
    const struct { juce::String path; int frames; } clips[] { { swell, 3001 }, { tail, 1501 }, { joined, 3001 + 2003 } };

    for (const auto& c : clips)
    {
        SCOPED_TRACE (c.path);
        const auto clip = readClip (c.path);
        EXPECT_EQ (clip.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        EXPECT_EQ (clip.channels, 2);
        EXPECT_EQ (clip.rate, 44100);
        EXPECT_EQ (clip.frames, c.frames);
    }

    // The phrase follows the last swell sample directly, channel by channel.
    const auto clip = readClip (joined);
    // One step of 24-bit PCM, 2^-23: each read sample must match the float it came from within
    // this step.
    const float lsb = 1.0f / 8388608.0f;

    // The clip is interleaved: frame i's left sample is at 2*i and its right at 2*i+1; these are
    // the first, middle and last swell frames.
    for (int i : { 0, 1500, 3000 })
    {
        EXPECT_NEAR (clip.samples[static_cast<size_t> (2 * i)], result->swell.getSample (0, i), lsb);
        EXPECT_NEAR (clip.samples[static_cast<size_t> (2 * i + 1)], result->swell.getSample (1, i), lsb);
    }

    for (int i : { 0, 1, 2002 })
    {
        // Phrase frame i sits at frame 3001 + i, so frames 0 and 1 check the seam and 2002 the
        // last frame.
        EXPECT_NEAR (clip.samples[static_cast<size_t> (2 * (3001 + i))], result->phrase.getSample (0, i), lsb);
        EXPECT_NEAR (clip.samples[static_cast<size_t> (2 * (3001 + i) + 1)], result->phrase.getSample (1, i), lsb);
    }
}

TEST_F (ClipExport, EachKindIsWrittenOncePerRenderAndAgainWhenDeleted)
{
    // A tail of 0 frames means no tail clip, and the swell name then carries no " swell" suffix.
    p.setRenderResult (test::makeResult (2000, 1000, 0, 1));
    const auto first = p.getSwellFile();
    ASSERT_TRUE (first.isNotEmpty());
    EXPECT_TRUE (first.endsWith (stamp + ".wav"));   // no tail: no " swell" suffix
    EXPECT_TRUE (p.getTailFile().isEmpty());

    // A second call returns the same path without touching the file, and the folder holds only
    // that one file.
    const auto written = juce::File (first).getLastModificationTime();
    EXPECT_EQ (p.getSwellFile(), first);
    EXPECT_EQ (juce::File (first).getLastModificationTime(), written);
    EXPECT_EQ (VesperonProcessor::getRendersFolder().getNumberOfChildFiles (juce::File::findFiles), 1);

    // Once the file is deleted, asking again writes it anew under the same name.
    ASSERT_TRUE (juce::File (first).deleteFile());
    EXPECT_EQ (p.getSwellFile(), first);
    EXPECT_TRUE (juce::File (first).existsAsFile());
}

TEST_F (ClipExport, ASecondRenderInTheSameSecondGetsTheNextFreeName)
{
    p.setRenderResult (test::makeResult (2000, 1000, 0, 1));
    const auto a = p.getSwellFile();
    // A new render in the same second finds the plain name taken and gets "_2"; with tails, the
    // second swell clip becomes " swell2" instead.
    p.setRenderResult (test::makeResult (2000, 1000, 0, 2));
    const auto b = p.getSwellFile();
    EXPECT_EQ (b, expectedPath ("Vesperon Plate 1-2 Bar 120 BPM " + stamp + "_2.wav"));

    p.setRenderResult (test::makeResult (2000, 1000, 500, 3));
    const auto c = p.getSwellFile();
    p.setRenderResult (test::makeResult (2000, 1000, 500, 4));
    const auto d = p.getSwellFile();
    EXPECT_EQ (c, expectedPath ("Vesperon Plate 1-2 Bar 120 BPM " + stamp + " swell.wav"));
    EXPECT_EQ (d, expectedPath ("Vesperon Plate 1-2 Bar 120 BPM " + stamp + " swell2.wav"));
    EXPECT_NE (a, b);
}

TEST_F (ClipExport, LabelsAreSanitisedForFileNames)
{
    auto result = test::makeResult (500, 500, 0, 1);
    // Dots and spaces in a label are kept as they are.
    result->lengthLabel = "1.50 S";
    EXPECT_EQ (p.getRenderBaseName (*result), "Vesperon Plate 1.50 S " + stamp);

    auto other = test::makeResult (500, 500, 0, 2);
    other->lengthLabel = juce::String::fromUTF8 ("1/16 \xc2\xb7 97.5 BPM: <x>");
    other->reverbTypeName = "Echo Back";
    // The slash becomes a hyphen, the colon and angle brackets are dropped, and the space runs
    // left behind close to one; the reverb type name takes the place of "Plate".
    EXPECT_EQ (p.getRenderBaseName (*other), "Vesperon Echo Back 1-16 97.5 BPM x " + stamp);
}

// A symbolic link placed at the swell clip's name must never be written through: a link to a
// missing file refuses the write entirely, and one to an existing file counts as a taken name.
TEST_F (ClipExport, ALinkAtTheClipsNameIsNeverWrittenThrough)
{
    const auto outside = folders.file ("elsewhere");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    const auto kept = outside.getChildFile ("kept.wav");
    ASSERT_TRUE (kept.replaceWithText ("the user's own file"));
    ASSERT_TRUE (VesperonProcessor::getRendersFolder().createDirectory().wasOk());
    const auto base = "Vesperon Plate 1-2 Bar 120 BPM " + stamp;
    const auto link = VesperonProcessor::getRendersFolder().getChildFile (base + ".wav");

    const struct { const char* target; juce::String written; } links[] {
        { "missing.wav", {} },                          // counts as no file: refused, it would create its target
        { "kept.wav", expectedPath (base + "_2.wav") },  // an existing file: the next free name
    };

    for (const auto& l : links)
    {
        SCOPED_TRACE (l.target);
        // deleteFile also succeeds when nothing is there, as on the first pass.
        ASSERT_TRUE (link.deleteFile());
        ASSERT_EQ (::symlink (outside.getChildFile (l.target).getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        // The index into the table, 1 or 2, makes each pass a new render.
        p.setRenderResult (test::makeResult (500, 500, 0, static_cast<int> (&l - links) + 1));

        EXPECT_EQ (p.getSwellFile(), l.written);
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_FALSE (outside.getChildFile ("missing.wav").exists());
        EXPECT_EQ (kept.loadFileAsString(), "the user's own file");
    }
}

TEST_F (ClipExport, AFailedWriteLeavesNoFileAndReturnsEmptyText)
{
    // Renders folder that cannot be created: the music folder is a plain file.
    folders.file ("Music").replaceWithText ("in the way");
    // Two channels of 48000 frames at 3 bytes a sample come to 288000 bytes, far past the 64 kB
    // limit set below.
    juce::AudioBuffer<float> buffer (2, 48000);
    buffer.clear();
    // With Music a plain file, the renders folder cannot be created, so the write returns empty
    // text.
    EXPECT_TRUE (VesperonProcessor::writeRenderWav (buffer, 48000.0, "blocked").isEmpty());
    folders.file ("Music").deleteFile();

    // A disk that fills up in the middle of the clip: the file size limit makes every
    // write past 64 kB fail, as a full disk would.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ::getrlimit (RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);

    const auto path = VesperonProcessor::writeRenderWav (buffer, 48000.0, "too big");

    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (path.isEmpty());
    // The half-written file is not left in the folder.
    EXPECT_EQ (VesperonProcessor::getRendersFolder().getNumberOfChildFiles (juce::File::findFiles), 0);

    // The cache is left alone on failure: the next export of the render writes it.
    p.setRenderResult (test::makeResult (48000, 100, 0, 1));
    ::setrlimit (RLIMIT_FSIZE, &small);
    std::signal (SIGXFSZ, SIG_IGN);
    // Under the limit the getter fails; once the limit is lifted, the same getter writes, so the
    // failure cached nothing.
    EXPECT_TRUE (p.getSwellFile().isEmpty());
    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
    EXPECT_TRUE (p.getSwellFile().isNotEmpty());
}
