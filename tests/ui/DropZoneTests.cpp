/*
 * Tests DropZone's display side: the capture status title, detail and flags, the layout around the
 * drop line, envelope curve values, info pill text, when the view hash changes, the peak tables
 * and when they are rebuilt, frames that go on while another thread holds the state lock, and
 * picture sheets of every skin written as PNG files. DropZoneTest sizes its zone like the handle
 * tests. Its frames() helper refreshes the editor view as the processor's timer would, then counts
 * the repaints that a run of animation ticks asks for. Parameters are set with setPlain and the
 * processor's atomics are stored directly. Results the zone must see are published first.
 */
#include "DropZone.h"
#include "DropZoneFixture.h"

#include <thread>

using namespace vesperon;
using namespace vesperon::test;
using namespace vesperon::ui;
using namespace vesperon::ui::v2;

namespace
{
struct DropZoneTest : EditorFixture
{
    // Built from the fixture's context and processor, so it sees the fixture's renders and
    // parameters.
    DropZone zone { context, processor };

    void SetUp() override
    {
        EditorFixture::SetUp();
        // 968 by 226 puts the drop line at x = 597.28 and the content at (12, 40, 944, 162), as
        // the layout test checks.
        zone.setSize (968, 226);
    }

    // Frames until the display settles; the count of repaints asked for.
    int frames (int n = 3)
    {
        // The result of refreshEditorView is not asserted, so frames() also runs while another
        // thread holds the state. In that case the ticks work from what was last read.
        int repaints = 0;
        processor.refreshEditorView();   // as the timer would, when the state is free

        for (int i = 0; i < n; ++i)
            repaints += zone.animationTick (1.0 / 30.0) ? 1 : 0;

        return repaints;
    }
};
} // namespace

// By the table, the recorder's state decides the title. The recording and got-it states are
// reported even with Capture off. State 1 with Capture off reads as idle (TAKE LOCKED or CAPTURE
// OFF, depending on the take). State 0 reads CAPTURE OFF even with the switch on. For LISTENING,
// the detail depends on whether there is a take and a known host position.
TEST_F (DropZoneTest, CaptureStatusFollowsTheCaptureTheSwitchTheTakeAndTheHost)
{
    struct Case
    {
        bool captureOn;
        int state;
        bool positionKnown, take;
        const char* title;
        const char* detail;
        bool active, alert;
    };

    const Case cases[] = {
        { true, 1, true, true, "LISTENING", "Press play again to replace the take.", true, false },
        { true, 1, true, false, "LISTENING", "Press play in your DAW, or drop a file.", true, false },
        { true, 1, false, false, "LISTENING", "Play audio through the track.", true, false },
        { true, 2, true, false, "RECORDING", "Stop your DAW when the phrase is done.", true, true },
        { false, 2, true, false, "RECORDING", "Stop your DAW when the phrase is done.", true, true },
        { false, 3, false, true, "GOT IT", "Building the swell...", true, false },
        // Capture off while the recorder still listens reads as idle.
        { false, 1, true, true, "TAKE LOCKED", "Switch Capture on to take a new one.", false, false },
        { false, 1, true, false, "CAPTURE OFF", "Switch Capture on, or drop a file.", false, false },
        { true, 0, true, false, "CAPTURE OFF", "Switch Capture on, or drop a file.", false, false },
    };

    for (const auto& c : cases)
    {
        setPlain (row::captureOn, c.captureOn ? 1.0f : 0.0f);
        processor.inputCapture.state.store (c.state);
        processor.hostPositionKnown.store (c.positionKnown);

        // Either path publishes, so the take's presence is in the view before the status is read.
        if (c.take)
            giveTake();
        else
            clearTake();

        // Read from the processor itself, not from the zone.
        const auto status = describeCaptureStatus (processor);
        EXPECT_EQ (status.title, c.title) << c.state << " " << c.captureOn;
        EXPECT_EQ (status.detail, c.detail) << c.state << " " << c.captureOn;
        EXPECT_EQ (status.active, c.active) << c.title;
        EXPECT_EQ (status.alert, c.alert) << c.title;
    }
}

TEST_F (DropZoneTest, LayoutSpreadsTheSwellLeftOfTheDropLine)
{
    struct Case
    {
        int swellSamples;   // 0: no render, the length comes from the parameters
        int lengthMode, lengthSync;
        float lengthMs;
        double bpm;
        float seconds, pixelsPerSecond;
        int swellBars;
    };

    const Case cases[] = {
        { 6000, 0, 3, 1000.0f, 120.0, 0.125f, 220.0f, 5 },
        { 768000, 0, 3, 1000.0f, 120.0, 16.0f, (597.28f - 34.0f) / 16.0f, 112 },
        { 0, 0, 3, 1000.0f, 120.0, 1.0f, 220.0f, 0 },      // half a bar at 120 BPM
        { 0, 0, 6, 1000.0f, 5.0, 48.0f, (597.28f - 34.0f) / 48.0f, 0 },   // tempo clamped to 20
        { 0, 1, 3, 250.0f, 120.0, 0.25f, 220.0f, 0 },
    };

    int id = 1;

    for (const auto& c : cases)
    {
        // Clearing the take leaves no render, so the zero-sample rows are laid out from the length
        // parameters.
        clearTake();
        setPlain (row::lengthMode, static_cast<float> (c.lengthMode));
        setPlain (row::lengthSync, static_cast<float> (c.lengthSync));
        setPlain (row::lengthMs, c.lengthMs);
        // The tempo only matters in sync mode without a render. At 5 BPM it is clamped to 20,
        // where sync step 6 (four bars) lasts 48 s.
        processor.hostBpm.store (c.bpm);

        if (c.swellSamples > 0)
            giveResult (c.swellSamples, 48000, 0, id++);

        // The scale stays at 220 px per second until the swell would pass x = 34. From there it
        // shrinks: 16 s gives (597.28 - 34) / 16, about 35.2 px per second.
        const auto l = zone.computeLayout();
        EXPECT_NEAR (l.dropX, 597.28f, 1.0e-3f);
        EXPECT_EQ (juce::Rectangle<float> (l.left, l.top, l.width, l.height), juce::Rectangle<float> (12, 40, 944, 162));
        EXPECT_NEAR (l.swellSeconds, c.seconds, 1.0e-4f) << c.swellSamples;
        EXPECT_NEAR (l.pixelsPerSecond, c.pixelsPerSecond, 1.0e-3f) << c.swellSamples;

        if (c.swellSamples > 0)
        {
            // Peaks are rebuilt explicitly because nothing has been painted. There is one bar per
            // 5 px of swell width, rounded down: 0.125 s is 27.5 px and gives 5 bars, and 16 s is
            // 563.28 px and gives 112.
            zone.rebuildPeaks();
            EXPECT_EQ (static_cast<int> (zone.getSwellPeaks().size()), c.swellBars);
            EXPECT_NEAR (l.swellStart(), 597.28f - c.seconds * c.pixelsPerSecond, 1.0e-3f);
        }
    }

    // A 16 s swell starts 34 pixels from the left edge.
    clearTake();
    // A short phrase does not move the start of a 16 s swell.
    giveResult (768000, 480, 0, 99);
    EXPECT_NEAR (zone.computeLayout().swellStart(), 34.0f, 1.0e-3f);
}

TEST_F (DropZoneTest, EnvelopeCurves)
{
    struct Case
    {
        int curve;
        float shape, x, value;
    };

    // Expected values are closed forms that curveValue must match to within 1e-5. For example,
    // curve 1 at shape 50 gives 0.5 at x = 0.5. Values of x outside 0..1 give the ends of the
    // curve.
    const Case cases[] = {
        { 0, 50.0f, 0.5f, std::pow (0.5f, 3.0f * std::pow (0.5f, 1.585f)) },
        { 0, 0.0f, 0.3f, 1.0f },   // Build with no shape is flat
        { 1, 50.0f, 0.5f, std::pow (0.5f, 1.0f) },
        { 2, 100.0f, 0.9f, std::pow (0.9f, 10.0f) },
        { 3, 0.0f, 0.5f, 0.75f * (1.0f - std::pow (0.5f, 1.5f)) + 0.25f * std::pow (0.5f, 8.0f) },
        { 1, 50.0f, 2.0f, 1.0f },   // x is clamped
        { 1, 50.0f, -1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        setPlain (row::curve, static_cast<float> (c.curve));
        setPlain (row::shape, c.shape);
        EXPECT_NEAR (zone.curveValue (c.x), c.value, 1.0e-5f) << c.curve << " " << c.shape << " " << c.x;
    }
}

TEST_F (DropZoneTest, InfoPillText)
{
    struct Case
    {
        float gap;
        int tail;
        const char* text;
    };

    // Gaps with a magnitude under 0.5 ms are left out. Positive gaps read GAP with a plus sign,
    // negative ones OVERLAP with their magnitude. Tail 1 and 2 add SHORT and LONG, and 0 adds
    // nothing. The parts are joined by the separator shown in the table.
    const Case cases[] = {
        { 0.4f, 0, "1 BAR" },
        { -0.4f, 0, "1 BAR" },
        { 12.5f, 0, "1 BAR  \xc2\xb7  GAP +12.5 MS" },
        { -20.0f, 0, "1 BAR  \xc2\xb7  OVERLAP 20 MS" },
        { 33.33333f, 2, "1 BAR  \xc2\xb7  GAP +33.3333 MS  \xc2\xb7  TAIL LONG" },
        { 0.0f, 1, "1 BAR  \xc2\xb7  TAIL SHORT" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (infoPillText ("1 BAR", c.gap, c.tail), juce::String::fromUTF8 (c.text)) << c.gap;
}

TEST_F (DropZoneTest, ViewHashChangesExactlyWhenSomethingShownChanges)
{
    // A 0.5 s swell, a 1 s phrase and a 0.2 s tail. The frames() call that follows settles the
    // display before the first case.
    giveResult (24000, 48000, 9600, 1);
    processor.previewPlaying.store (false);
    frames();

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool shown;
    };

    int nextId = 2;
    // A local copy of the default order, so that swapping entries 0 and 6 gives the processor an
    // order it does not already have.
    auto order = defaultModuleOrder();

    // The changes pile up in order, so each row depends on the ones before it. Setting shape 80 a
    // second time changes nothing. A preview position stored after the preview stops is not shown.
    // Once the take is cleared, switching the length mode is not shown either.
    const Case cases[] = {
        { "shape", [&] { setPlain (row::shape, 80.0f); }, true },
        { "curve", [&] { setPlain (row::curve, 2.0f); }, true },
        { "gap", [&] { setPlain (row::gapMs, 12.5f); }, true },
        { "tail mode", [&] { setPlain (row::tailMode, 2.0f); }, true },
        { "re-verb", [&] { setPlain (row::reVerb, 40.0f); }, true },
        { "riser", [&] { setPlain (row::riserOn, 1.0f); }, true },
        { "sat", [&] { setPlain (row::satOn, 1.0f); }, true },
        { "sweep", [&] { setPlain (row::sweepOn, 1.0f); }, true },
        { "mod", [&] { setPlain (row::modOn, 1.0f); }, true },
        { "trem", [&] { setPlain (row::tremOn, 1.0f); }, true },
        { "gate", [&] { setPlain (row::gateOn, 1.0f); }, true },
        { "freeze", [&] { setPlain (row::freezeOn, 1.0f); }, true },
        { "length sync", [&] { setPlain (row::lengthSync, 5.0f); }, true },
        { "length ms", [&] { setPlain (row::lengthMs, 2500.0f); }, true },
        { "capture state", [&] { processor.inputCapture.state.store (InputCapture::Recording); }, true },
        { "capture switch", [&] { setPlain (row::captureOn, 0.0f); }, true },
        { "host position", [&] { processor.hostPositionKnown.store (! processor.hostPositionKnown.load()); }, true },
        { "tempo", [&] { processor.hostBpm.store (128.0); }, true },
        { "skin", [&] { currentSkin = 4; applySkin(); }, true },
        { "module order", [&] { std::swap (order[0], order[6]); processor.setModuleOrder (order); }, true },
        { "same render again", [&] { giveResult (24000, 48000, 9600, nextId++); }, true },
        { "preview starts", [&] { processor.previewPosition.store (100); processor.previewPlaying.store (true); }, true },
        { "preview moves", [&] { processor.previewPosition.store (12000); }, true },
        { "preview past the swell", [&] { processor.previewPosition.store (30000); }, true },
        { "preview stops", [&] { processor.previewPlaying.store (false); }, true },
        { "position while stopped", [&] { processor.previewPosition.store (5); }, false },
        { "width", [&] { setPlain (row::width, 40.0f); }, false },
        { "level", [&] { setPlain (row::level, -6.0f); }, false },
        { "high pass", [&] { setPlain (row::highPass, 300.0f); }, false },
        { "drag mode", [&] { processor.setDragMode (true); }, false },
        { "same value again", [&] { setPlain (row::shape, 80.0f); }, false },
        { "take cleared", [&] { clearTake(); }, true },
        { "length mode", [&] { setPlain (row::lengthMode, 1.0f); }, false },
    };

    for (const auto& c : cases)
    {
        // Each change is published before the hash is compared. A shown change must ask for
        // exactly one repaint over four frames, and a hidden one for none.
        const auto before = zone.computeViewHash();
        c.change();
        publish();
        EXPECT_EQ (zone.computeViewHash() != before, c.shown) << c.what;
        EXPECT_EQ (frames (4), c.shown ? 1 : 0) << c.what;   // idle frames after it ask for nothing
    }
}

TEST (DropZonePeaks, ComputePeaksTable)
{
    juce::AudioBuffer<float> stereo (2, 10);
    stereo.clear();
    stereo.setSample (0, 2, 0.5f);
    stereo.setSample (1, 3, -0.75f);
    stereo.setSample (0, 9, 0.25f);

    juce::AudioBuffer<float> cleared (2, 10);
    cleared.clear();
    juce::AudioBuffer<float> empty;

    struct Case
    {
        const juce::AudioBuffer<float>* buffer;
        double samplesPerBar;
        int count;
        std::vector<float> peaks;
    };

    // Each bar holds the largest absolute sample over both channels in its stretch of samples per
    // bar. For example, with 5 samples per bar, bar 0 covers samples 0 to 4 and gets 0.75 from
    // channel 1's -0.75, while bar 1 gets 0.25. A count of 0 or less gives an empty list. A
    // cleared or empty buffer gives count zeros.
    const Case cases[] = {
        { &stereo, 5.0, 2, { 0.75f, 0.25f } },
        { &stereo, 2.5, 4, { 0.0f, 0.75f, 0.0f, 0.25f } },
        { &stereo, 4.0, 4, { 0.75f, 0.0f, 0.25f, 0.0f } },   // past the end: zero
        { &stereo, 0.4, 3, { 0.0f, 0.0f, 0.0f } },           // start == end for each bar
        { &stereo, 5.0, 0, {} },
        { &stereo, 5.0, -3, {} },
        { &cleared, 5.0, 2, { 0.0f, 0.0f } },
        { &empty, 5.0, 2, { 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (computePeaks (*c.buffer, c.samplesPerBar, c.count), c.peaks) << c.samplesPerBar << " " << c.count;

    EXPECT_EQ (maxPeak ({}), 0.0f);
    EXPECT_EQ (maxPeak ({ 0.2f, 0.9f, 0.1f }), 0.9f);
}

TEST_F (DropZoneTest, PeaksAreBuiltOncePerRenderWidthAndScale)
{
    // A 1 s swell, a 2 s phrase and a 10 s tail.
    giveResult (48000, 96000, 480000, 1);
    paintAtScale (zone, 1.0f);
    EXPECT_EQ (zone.getPeaksRebuildCount(), 1);
    EXPECT_EQ (zone.getPeaksRenderId(), 1);

    // The 10 s tail is cut to the bars the phrase has right of the drop line.
    const auto phraseBars = static_cast<size_t> (std::floor ((968.0f - 12.0f - 597.28f - 2.0f) / 5.0f));
    EXPECT_EQ (zone.getPhrasePeaks().size(), phraseBars);
    EXPECT_EQ (zone.getTailPeaks().size(), phraseBars);

    // Repainting, also through the editor's 2x transform, reuses them.
    paintAtScale (zone, 1.0f);
    paintAtScale (zone, 2.0f);
    EXPECT_EQ (zone.getPeaksRebuildCount(), 1);

    // The same samples under a new render id, then a new width.
    giveResult (48000, 96000, 480000, 2);
    paintAtScale (zone, 1.0f);
    EXPECT_EQ (zone.getPeaksRebuildCount(), 2);
    EXPECT_EQ (zone.getPeaksRenderId(), 2);

    // A new width moves the layout, so the next paint rebuilds the peaks.
    zone.setSize (700, 226);
    paintAtScale (zone, 1.0f);
    EXPECT_EQ (zone.getPeaksRebuildCount(), 3);

    // A shorter tail keeps its own length; no tail gives no list.
    giveResult (48000, 96000, 9600, 3);
    zone.rebuildPeaks();
    // Each bar spans 48000 × 5 / 220, about 1091 samples, so the 9600-sample tail needs ceil(8.8)
    // = 9 bars, fewer than the 71 allowed.
    EXPECT_EQ (zone.getTailPeaks().size(), static_cast<size_t> (std::ceil (9600.0 / (48000.0 * 5.0 / 220.0))));
    giveResult (48000, 96000, 0, 4);
    zone.rebuildPeaks();
    EXPECT_TRUE (zone.getTailPeaks().empty());

    // The swell's samples are spread over its bars: the loudest stretch lands in the right bar.
    auto loud = makeResult (48000, 4800, 0, 5);
    loud->swell.clear();
    // The last sample of the 1 s swell is the only one that is not silent, so only the last of its
    // 44 bars should show it.
    loud->swell.setSample (1, 47999, -0.9f);
    processor.setRenderResult (loud);
    publish();
    zone.rebuildPeaks();
    ASSERT_EQ (zone.getSwellPeaks().size(), 44u);
    EXPECT_FLOAT_EQ (zone.getSwellPeaks().back(), 0.9f);
    EXPECT_FLOAT_EQ (maxPeak ({ zone.getSwellPeaks().begin(), zone.getSwellPeaks().end() - 1 }), 0.0f);
}

TEST_F (DropZoneTest, AFrameNeverWaitsForAHostThreadHoldingTheState)
{
    giveResult (24000, 48000, 0, 1);
    // Settles the display, so the frames run under the lock have nothing new to repaint.
    frames();
    std::atomic<bool> held { false }, release { false };

    // Stands in for a host thread: it holds the message state lock until told to let go.
    std::thread host ([&]
    {
        const juce::ScopedLock lock (processor.getMessageStateLock());
        held = true;

        while (! release)
            std::this_thread::yield();
    });

    // Waits until the lock is really held before the frames run.
    while (! held)
        std::this_thread::yield();

    // Frames and paints go on from what was last read.
    EXPECT_EQ (frames(), 0);
    paintAtScale (zone, 1.0f);
    EXPECT_EQ (zone.getPeaksRenderId(), 1);

    release = true;
    // Joined before the thread object goes out of scope, since destroying a joinable std::thread
    // terminates the program.
    host.join();
}

namespace
{
// A canvas-filled image holding equal rows stacked with 10 px gaps, scaled as a whole. Six 226 px
// rows at scale 1 make 6 × 226 + 50 = 1406 px with a row pitch of 236. At scale 2 they make 2812
// px with a pitch of 472.
struct Sheet
{
    juce::Image image;
    int rowHeight = 0;

    Sheet (int rows, float scale, int w, int h)
        : image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (w) * scale),
                 juce::roundToInt (static_cast<float> (h * rows + 10 * (rows - 1)) * scale), true),
          rowHeight (juce::roundToInt (static_cast<float> (h + 10) * scale))
    {
        juce::Graphics g (image);
        // Filled with the current skin's canvas colour, so a sheet takes on the skin applied
        // before it was built.
        g.fillAll (ThemeManager::instance().colour (ColourToken::canvas));
    }

    void place (int row, const juce::Image& part)
    {
        juce::Graphics g (image);
        // Each row is drawn at the left edge, one pitch below the previous row.
        g.drawImageAt (part, 0, row * rowHeight);
    }
};

} // namespace

// Writes dropzone-<skin>-<scale>.png: the five status faces, then a real render.
TEST_F (DropZoneTest, PicturesOfEverySkin)
{
    // These settings make the render carry a tail, re-verb, riser, sweep, gate, a gap and a shaped
    // curve for the picture.
    setPlain (row::tailMode, 2.0f);
    setPlain (row::reVerb, 40.0f);
    setPlain (row::riserOn, 1.0f);
    setPlain (row::sweepOn, 1.0f);
    setPlain (row::gateOn, 1.0f);
    setPlain (row::gapMs, 12.5f);
    setPlain (row::shape, 60.0f);
    ASSERT_TRUE (renderPhrase (processor));
    const auto result = processor.getEditorView()->result;
    ASSERT_GT (result->tail.getNumSamples(), 0);

    // A second processor with no render serves the status faces, so the zone's own processor keeps
    // the real render.
    VesperonProcessor idle;
    UIContext idleContext = makeUIContext (idle, animation);
    DropZone status (idleContext, idle);
    status.setSize (968, 226);

    struct Face
    {
        int state;
        bool captureOn, positionKnown;
        const char* title;
    };

    // TAKE LOCKED differs from CAPTURE OFF only by the take given to it below. It comes last so
    // that the take cannot touch the other faces, and the take is cleared after the faces.
    const Face faces[] = { { 1, true, true, "LISTENING" }, { 2, true, true, "RECORDING" }, { 3, true, true, "GOT IT" },
                           { 0, false, true, "CAPTURE OFF" }, { 0, false, true, "TAKE LOCKED" } };
    const juce::File folder (VESPERON_PICTURE_DIR);

    for (int skin = 0; skin < skinCount; ++skin)
    {
        currentSkin = skin;
        applySkin();
        const auto& theme = ThemeManager::instance();

        for (const float scale : { 1.0f, 2.0f })
        {
            // Six rows: five status faces and then the real render.
            Sheet sheet (6, scale, 968, 226);
            int rowIndex = 0;

            for (const auto& face : faces)
            {
                setParameter (idle, "captureOn", face.captureOn ? 1.0f : 0.0f);
                idle.inputCapture.state.store (face.state);
                idle.hostPositionKnown.store (face.positionKnown);

                if (juce::String (face.title) == "TAKE LOCKED")
                    idle.setTake (pluckedPhrase());

                // Refreshes the idle processor's view so that the face paints the state just
                // stored.
                idle.refreshEditorView();

                const auto picture = paintAtScale (status, scale);
                sheet.place (rowIndex++, picture);

                const auto said = describeCaptureStatus (idle);
                ASSERT_EQ (said.title, face.title);
                // The title colour follows the status: danger when alerting, accent when active,
                // secondary text otherwise.
                const auto titleColour = theme.colour (said.alert ? ColourToken::danger
                                                                    : said.active ? ColourToken::accent300 : ColourToken::textSecondary);
                // The title's area in unscaled coordinates, scaled to the picture.
                const auto titleArea = juce::Rectangle<float> (380, 78, 208, 30) * scale;
                EXPECT_TRUE (areaShows (picture, titleArea.toNearestInt(), titleColour)) << skinName (skin) << " " << face.title;
            }

            idle.clearTake();
            idle.refreshEditorView();

            const auto picture = paintAtScale (zone, scale);
            sheet.place (rowIndex, picture);
            const auto l = zone.computeLayout();
            // Reads a pixel at a point given in component coordinates, scaled to the picture.
            const auto at = [&] (float x, float y) { return picture.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
            const auto ring = zone.ringCentre (l);
            const auto name = juce::String (skinName (skin)) + " " + juce::String (scale);

            // Just right of the drop line, the length bar 14 px above centre, the ring's centre,
            // and the diamond, each checked against its theme colour.
            EXPECT_TRUE (near (at (l.dropX + 1.0f, 60.0f), theme.colour (ColourToken::accent400))) << name;
            EXPECT_TRUE (near (at (l.swellStart(), l.centreY() - 14.0f), theme.colour (ColourToken::ceramicFace))) << name;
            EXPECT_TRUE (near (at (ring.x, ring.y), theme.colour (ColourToken::graphite900))) << name;
            EXPECT_TRUE (near (at (zone.gapX (l), l.bottom() + 4.0f), theme.colour (ColourToken::accent400))) << name;

            EXPECT_TRUE (writePng (sheet.image, folder.getChildFile ("dropzone-" + juce::String (skinName (skin)) + "-"
                                                                     + juce::String (scale, 1) + ".png")));

            // Each handle hot in turn, as the pointer over it makes it.
            Sheet hot (4, scale, 968, 226);
            const auto chip = zone.curveChipBounds (l);
            // The four handles, in the order the checks below expect: length bar, ring, chip and
            // diamond.
            const juce::Point<float> hotPoints[] = { { l.swellStart(), l.centreY() }, ring, chip.getCentre(), { zone.gapX (l), l.bottom() + 4.0f } };

            for (int i = 0; i < 4; ++i)
            {
                // Hovering over a point makes its handle hot for the paint that follows.
                zone.mouseMove (mouseAt (zone, hotPoints[i].x, hotPoints[i].y, {}));
                const auto lit = paintAtScale (zone, scale);
                hot.place (i, lit);
                const auto litAt = [&] (float x, float y) { return lit.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

                if (i == 0)
                    EXPECT_TRUE (near (litAt (l.swellStart(), l.centreY() - 14.0f), theme.colour (ColourToken::accent300))) << name;
                else if (i == 1)
                    EXPECT_TRUE (near (litAt (ring.x + 7.0f, ring.y), skinPalette (skin).secondLight, 40)) << name;
                else if (i == 2)
                    EXPECT_TRUE (areaShows (lit, (chip * scale).toNearestInt(), theme.colour (ColourToken::textPrimary))) << name;
                else
                    EXPECT_TRUE (near (litAt (zone.gapX (l), l.bottom() + 4.0f), theme.colour (ColourToken::accent300))) << name;
            }

            // Moves the pointer above the content, clear of every handle, so nothing stays hot
            // into the next scale or skin.
            zone.mouseMove (mouseAt (zone, 900.0f, 30.0f, {}));
            EXPECT_TRUE (writePng (hot.image, folder.getChildFile ("dropzone-" + juce::String (skinName (skin)) + "-"
                                                                   + juce::String (scale, 1) + "-hot.png")));
        }
    }
}
