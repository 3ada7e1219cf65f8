// Drag and drop between the built bundle's editor, opened by JUCE's VST 3 hosting in
// a real window under Xvfb, and a GTK 3 window standing in for a host's track; the
// mouse is driven by xdotool. Each clip that arrives is read back with libsndfile.
#include "ClipFiles.h"
#include "HostedEditor.h"

#include <cmath>

using namespace vesperon;
using namespace vesperon::hosttest;

namespace
{
using namespace vesperon::hosttest::editorPoints;

// A take the way a saved session stores it: interleaved 16-bit little-endian stereo.
juce::ValueTree pluckedTake()
{
    constexpr int frames = 24000;
    juce::MemoryBlock pcm (static_cast<size_t> (frames) * 4, true);
    auto* out = static_cast<juce::uint8*> (pcm.getData());

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / 48000.0;
        const auto v = static_cast<juce::int16> (20000.0 * std::exp (-8.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));

        for (int c = 0; c < 2; ++c)
        {
            *out++ = static_cast<juce::uint8> (static_cast<juce::uint16> (v) & 0xff);
            *out++ = static_cast<juce::uint8> (static_cast<juce::uint16> (v) >> 8);
        }
    }

    juce::ValueTree take ("TAKE");
    take.setProperty ("sampleRate", 48000.0, nullptr);
    take.setProperty ("length", frames, nullptr);
    take.setProperty ("pcm16", pcm.toBase64Encoding(), nullptr);
    return take;
}

class Xdnd : public hosttest::HostedEditorTest
{
protected:
    // The clips' folder lies under a home whose name holds what a file URI must escape.
    static void SetUpTestSuite() { useHome (juce::String::fromUTF8 ("vesperon-xdnd #1?100% caf\xc3\xa9")); }

    void SetUp() override
    {
        scratch = test::makeScratchFolder ("vesperon-xdnd");
        HostedEditorTest::SetUp();
    }

    void TearDown() override
    {
        HostedEditorTest::TearDown();
        rendersFolder().deleteRecursively();
        scratch.deleteRecursively();
    }

    static juce::File rendersFolder()
    {
        return home.getChildFile ("Music").getChildFile ("Ulvak Vazerivavur").getChildFile ("The Vesperon").getChildFile ("Renders");
    }

    // Gives the instance a take through its saved state, as a host reloading a
    // project would, with "+ PHRASE" as asked.
    void giveTake (bool swellAndPhrase = false)
    {
        changeSession (*instance, [swellAndPhrase] (juce::ValueTree& session)
        {
            session.removeChild (session.getChildWithName ("TAKE"), nullptr);
            session.appendChild (pluckedTake(), nullptr);

            if (swellAndPhrase)
                session.getChildWithName ("PARAMETERS").setProperty ("dragMode", "swellAndPhrase", nullptr);
        });
    }

    bool dragUntilDropped (test::GtkDndWindow& track, juce::Point<int> from)
    {
        return hosttest::dragUntilDropped (track, from, trackArea.getCentre());
    }

    juce::File logFile (const juce::String& name) const { return scratch.getChildFile (name); }

    void expectOneClipFromRenders (const test::GtkDndWindow& track, int expectedFrames, juce::File& clip)
    {
        // Every drop carries exactly one URI (a slow machine may let one retry through,
        // and that drop must name the same file).
        const auto uris = track.droppedUris();
        ASSERT_GE (track.drops(), 1);
        for (const auto& line : track.lines())
        {
            if (line.startsWith ("DROP "))
            {
                EXPECT_EQ (line, "DROP 1");
            }
        }
        ASSERT_EQ (uris.size(), track.drops()) << uris.joinIntoString (" ");

        for (const auto& uri : uris)
            EXPECT_EQ (uri, uris[0]);

        ASSERT_TRUE (uris[0].startsWith ("file://")) << uris[0];
        EXPECT_FALSE (uris[0].containsChar (' ')) << uris[0];
        // The clip is the file GLib reads the URI as.
        const auto files = track.droppedFiles();
        ASSERT_EQ (files.size(), uris.size()) << track.lines().joinIntoString ("\n");
        clip = juce::File (files[0]);
        EXPECT_TRUE (clip.isAChildOf (rendersFolder())) << clip.getFullPathName();
        const auto sound = readWithSndfile (clip);
        EXPECT_EQ (sound.subtype, SF_FORMAT_PCM_24);
        EXPECT_EQ (sound.rate, 48000);
        EXPECT_EQ (sound.channels, 2);

        if (expectedFrames > 0)
            EXPECT_EQ (sound.frames, expectedFrames);
        else
            EXPECT_GT (sound.frames, 0);
    }

    // The editor with a take, and the host's track beside it, ready for drops.
    std::unique_ptr<test::GtkDndWindow> openBesideATrack (bool swellAndPhrase = false)
    {
        giveTake (swellAndPhrase);
        openEditor();
        auto track = std::make_unique<test::GtkDndWindow> ("target", trackArea, logFile ("track.log"));
        EXPECT_TRUE (track->waitUntilReady());
        return track;
    }

    juce::File scratch;
};
}

TEST_F (Xdnd, DragButtonHandsTheTrackOneClipAndASecondDragReusesIt)
{
    const auto trackWindow = openBesideATrack();
    auto& track = *trackWindow;

    ASSERT_TRUE (dragUntilDropped (track, dragButtonCentre));
    juce::File clip;
    // Half a bar at the default 120 BPM: one second.
    expectOneClipFromRenders (track, 48000, clip);

    const auto firstDrops = track.drops();
    ASSERT_TRUE (dragUntilDropped (track, dragButtonCentre));
    EXPECT_GT (track.drops(), firstDrops);
    const auto uris = track.droppedUris();
    ASSERT_EQ (uris.size(), track.drops());

    for (const auto& uri : uris)
        EXPECT_EQ (uri, uris[0]);

    EXPECT_EQ (rendersFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (Xdnd, SwellBodyOnTheDisplayDragsTheSwell)
{
    const auto trackWindow = openBesideATrack();
    auto& track = *trackWindow;

    ASSERT_TRUE (dragUntilDropped (track, swellBody));
    juce::File clip;
    expectOneClipFromRenders (track, 48000, clip);
}

TEST_F (Xdnd, DragPlusPhraseHandsTheSwellFollowedByThePhrase)
{
    const auto trackWindow = openBesideATrack (true);
    auto& track = *trackWindow;

    ASSERT_TRUE (dragUntilDropped (track, dragButtonCentre));
    juce::File clip;
    expectOneClipFromRenders (track, 0, clip);
    EXPECT_GT (readWithSndfile (clip).frames, 48000);   // longer than the swell alone
}

namespace
{
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override { last = v; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    std::atomic<int> begins { 0 }, ends { 0 };
    std::atomic<float> last { -1.0f };
};

// Hosted VST 3 parameters are known by number; the name is the plug-in's own.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (64) == name)
            return p;

    return nullptr;
}

bool soxWrite (const juce::File& file)
{
    return test::x11::runTool ({ "sox", "-n", "-r", "44100", "-b", "16", file.getFullPathName(),
                               "synth", "0.5", "pluck", "330", "fade", "0", "0.5", "0.3" }).ok
        && file.existsAsFile();
}

juce::String uriOf (const juce::File& f)
{
    return juce::URL (f).toString (false);
}
}

// A GTK drag source dropping on the editor. On X11 a drop goes to the top-level window
// under the pointer that speaks XDND: here that is JUCE's host window, which embeds the
// editor's and takes the drop itself, so the drop reaches the host and never the editor
// (a host that passes drops on, as Ardour 7's does, gives them to the editor). The
// editor's own handling of a drop is tested in process (FileDropTests); here the road
// through such a host is shown as it stands: the host receives exactly the dropped
// paths, and the take and "Capture" stay as they were.
TEST_F (Xdnd, FilesDroppedOnTheEmbeddedEditorReachTheHostsWindow)
{
    const auto wav = scratch.getChildFile ("phrase.wav");
    ASSERT_TRUE (soxWrite (wav));
    const auto upper = scratch.getChildFile ("other.WAV");
    ASSERT_TRUE (soxWrite (upper));
    const auto folder = scratch.getChildFile ("a folder");
    ASSERT_TRUE (folder.createDirectory());
    const auto mp3 = scratch.getChildFile ("song.mp3");
    ASSERT_TRUE (mp3.replaceWithText ("ID3"));

    struct Case
    {
        const char* what;
        juce::Array<juce::File> files;
    };

    const Case cases[] {
        { "one WAV", { wav } },
        { "a folder, an MP3 and a .WAV", { folder, mp3, upper } },
    };

    auto* capture = parameterNamed (*instance, "Capture");
    ASSERT_NE (capture, nullptr);
    giveTake();
    openEditor();
    int n = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        capture->setValueNotifyingHost (1.0f);
        test::pumpFor (100);
        window->dropped.clear();
        GestureLog log;
        capture->addListener (&log);

        juce::StringArray uris, paths;

        for (const auto& f : c.files)
        {
            uris.add (uriOf (f));
            paths.add (f.getFullPathName());
        }

        test::GtkDndWindow source ("source", trackArea, logFile ("source" + juce::String (++n) + ".log"), uris);
        ASSERT_TRUE (source.waitUntilReady());
        test::dragMouse (trackArea.getCentre(), displayCentre);

        EXPECT_TRUE (hosttest::pumpUntil ([&] { return ! window->dropped.isEmpty(); }, 5000));
        capture->removeListener (&log);
        EXPECT_EQ (window->dropped, paths);
        EXPECT_EQ (log.begins.load(), 0);
        EXPECT_EQ (log.ends.load(), 0);
        EXPECT_GE (capture->getValue(), 0.5f);
        const auto take = sessionOf (stateOf (*instance)).getChildWithName ("TAKE");
        EXPECT_EQ (static_cast<double> (take.getProperty ("sampleRate")), 48000.0);
    }
}

// A handle dragged in the real window is one undo step: Ctrl+Z, typed into the window,
// puts the value back.
TEST_F (Xdnd, CtrlZInTheWindowRestoresAHandlesValue)
{
    giveTake();
    openEditor();
    auto* gap = parameterNamed (*instance, "Gap");
    ASSERT_NE (gap, nullptr);
    const auto before = gap->getValue();

    // The gap diamond sits under the display at the drop line once the render is in.
    const juce::Point<int> diamond { 612, 272 };
    bool moved = false;

    for (int attempt = 0; attempt < 40 && ! moved; ++attempt)
    {
        test::dragMouse (diamond, diamond + juce::Point<int> (60, 0), 6);
        moved = hosttest::pumpUntil ([&] { return gap->getValue() != before; }, 1000);
    }

    ASSERT_TRUE (moved) << "the diamond never moved the gap";
    const auto dragged = gap->getValue();

    ASSERT_TRUE (test::x11::movePointer ({ 500, 600 }));
    test::pumpFor (100);
    ASSERT_TRUE (test::x11::key ("ctrl+z"));
    EXPECT_TRUE (hosttest::pumpUntil ([&] { return gap->getValue() != dragged; }, 5000));
    EXPECT_FLOAT_EQ (gap->getValue(), before);
}
