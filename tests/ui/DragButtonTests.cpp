/*
 * Checks the clip drag button against a recording outlet: a press that moves far enough hands over
 * one file path per press, each clip kind is written once per render into the renders folder as a
 * WAV that libsndfile can read, and a folder that cannot be made produces one failure message. It
 * also checks the text/uri-list escaping, the body's shrink under press, which animation ticks ask
 * for a repaint, and writes one picture sheet per skin and scale. The processor, context, skins
 * and render helpers such as giveResult and clearTake come from EditorFixture.
 */
#include "DragButton.h"
#include "DropZone.h"
#include "DropZoneFixture.h"

#include <sndfile.h>

using namespace vesperon;
using namespace vesperon::test;
using namespace vesperon::ui;
using namespace vesperon::ui::v2;

namespace
{
// The zero fields and frames of -1 are what readWithLibsndfile returns when sf_open fails, so a
// missing or unreadable file fails every field check instead of crashing.
struct SoundFile
{
    int channels = 0, format = 0, rate = 0;
    sf_count_t frames = -1;
};

SoundFile readWithLibsndfile (const juce::String& path)
{
    SF_INFO info {};
    // Only the header is read into info; the file is closed again before any samples are read.
    SNDFILE* f = sf_open (path.toRawUTF8(), SFM_READ, &info);

    if (f == nullptr)
        return {};

    sf_close (f);
    return { info.channels, info.format, info.samplerate, info.frames };
}

// outlet is declared before scopedOutlet, so it is built first and destroyed last, and it outlives
// the object that holds it. The button is a primary swell button that each test resizes or
// restyles.
struct DragButtonTest : EditorFixture
{
    RecordingOutlet outlet;
    ScopedClipDragOutlet scopedOutlet { outlet };
    DragButton button { context, processor, ClipKind::swell, "DRAG INTO DAW", true };

    void SetUp() override
    {
        EditorFixture::SetUp();
        // At 236 × 50 the resting body is 228 × 42 px, inset 4 px on every side, as
        // BodyShrinksAtFullPressAndStaysCentred expects.
        button.setSize (236, 50);
    }

    // One press at (20, 20), the drags through the offsets, the release.
    void pressAndDrag (std::initializer_list<juce::Point<float>> offsets,
                       juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Point<float> down (20.0f, 20.0f);
        button.mouseDown (dragAt (button, down, down, buttons));

        for (const auto o : offsets)
            button.mouseDrag (dragAt (button, down + o, down, buttons));

        // The release comes at the last drag offset, or at the press point when there were no
        // offsets, and carries no buttons, as a real mouse-up does.
        button.mouseUp (dragAt (button, down + (offsets.size() > 0 ? *(offsets.end() - 1) : juce::Point<float>()), down, {}));
    }

    juce::Array<juce::File> clipsOnDisk() const
    {
        // The search is not recursive and only looks for .wav files, so the count covers exactly
        // the clips written for this render.
        return VesperonProcessor::getRendersFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
    }
};
} // namespace

TEST_F (DragButtonTest, StartsOneDragOncePastFourPixels)
{
    // One render with no tail, enough for a drag to have something to export.
    giveResult (4800, 9600, 0, 1);

    struct Case
    {
        std::initializer_list<juce::Point<float>> moves;
        juce::ModifierKeys buttons;
        int drags;
    };

    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;

    // The drag starts once the distance moved, rounded to the nearest pixel, reaches 4. For
    // example (3.4, 0) rounds to 3 and starts nothing, while (3.6, 0) rounds to 4 and starts one
    // drag. A right-button drag starts one too, and a press with no movement starts none.
    const Case cases[] = {
        { { { 3.0f, 0.0f } }, left, 0 },
        { { { 0.0f, -4.0f } }, left, 1 },
        { { { 2.0f, 2.0f } }, left, 0 },   // 2.83 rounds to 3
        { { { 2.9f, 2.9f } }, left, 1 },   // 4.10 rounds to 4
        { { { 3.4f, 0.0f } }, left, 0 },
        { { { 3.6f, 0.0f } }, left, 1 },
        { { { 1.0f, 0.0f }, { 4.0f, 0.0f }, { 12.0f, 3.0f }, { 40.0f, -20.0f } }, left, 1 },   // one per press
        { { { 0.0f, 5.0f } }, right, 1 },
        { {}, left, 0 },
    };

    for (const auto& c : cases)
    {
        // The count is taken before each case, so every case is judged only on the drags its own
        // press added.
        const int before = outlet.drags.size();
        pressAndDrag (c.moves, c.buttons);
        EXPECT_EQ (outlet.drags.size() - before, c.drags) << c.moves.begin()->x << ", " << c.moves.begin()->y;
    }

    EXPECT_TRUE (outlet.failures.isEmpty());
}

TEST_F (DragButtonTest, EachKindWritesItsClipOnceAndLibsndfileReadsIt)
{
    // The expected frame counts below show which argument each kind takes its length from: 22050
    // for the swell, 11025 for the tail, and 22050 + 44100 for the swell with its phrase.
    const auto result = giveResult (22050, 44100, 11025, 1, 44100.0);

    struct Case
    {
        ClipKind kind;
        const char* suffix;
        int frames;
    };

    const Case cases[] = {
        { ClipKind::swell, " swell.wav", 22050 },
        { ClipKind::tail, " tail.wav", 11025 },
        { ClipKind::swellAndPhrase, " swell+phrase.wav", 22050 + 44100 },
    };

    for (const auto& c : cases)
    {
        // The owner switches the kind between presses; the next drag exports the new one.
        button.kind = c.kind;
        pressAndDrag ({ { 6.0f, 0.0f } });
        ASSERT_FALSE (outlet.drags.isEmpty());
        const auto path = outlet.drags[outlet.drags.size() - 1];
        EXPECT_TRUE (path.endsWith (c.suffix)) << path;
        EXPECT_EQ (juce::File (path).getParentDirectory(), VesperonProcessor::getRendersFolder());

        const auto file = readWithLibsndfile (path);
        // The clip must be 24-bit PCM in a WAV container, stereo, at the render's 44100 Hz.
        EXPECT_EQ (file.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24) << path;
        EXPECT_EQ (file.rate, 44100);
        EXPECT_EQ (file.channels, 2);
        EXPECT_EQ (file.frames, c.frames);

        // A second drag of the same render hands over the same file, not a new one.
        const auto written = juce::File (path).getLastModificationTime();
        pressAndDrag ({ { 0.0f, 8.0f } });
        EXPECT_EQ (outlet.drags[outlet.drags.size() - 1], path);
        EXPECT_EQ (juce::File (path).getLastModificationTime(), written);
    }

    // Three kinds with two drags each give six drags but only three files.
    EXPECT_EQ (clipsOnDisk().size(), 3);
    EXPECT_EQ (outlet.drags.size(), 6);
    EXPECT_TRUE (outlet.failures.isEmpty());
}

TEST_F (DragButtonTest, WithoutARenderNothingHappens)
{
    pressAndDrag ({ { 10.0f, 0.0f } });
    // Asking for a drag directly, without going through the button, also does nothing while there
    // is no render.
    startClipDrag (processor, ClipKind::tail);
    EXPECT_TRUE (outlet.drags.isEmpty());
    EXPECT_TRUE (outlet.failures.isEmpty());
    EXPECT_TRUE (clipsOnDisk().isEmpty());
}

TEST_F (DragButtonTest, AClipThatCannotBeWrittenIsSaidSoWithTheFolder)
{
    giveResult (4800, 9600, 4800, 1);

    // A file where the renders folder should be: the folder cannot be made.
    const auto renders = VesperonProcessor::getRendersFolder();
    // A plain file placed at the renders folder's path makes creating the folder fail.
    ASSERT_TRUE (renders.getParentDirectory().createDirectory());
    ASSERT_TRUE (renders.replaceWithText ("in the way"));

    pressAndDrag ({ { 5.0f, 0.0f } });
    EXPECT_TRUE (outlet.drags.isEmpty());
    ASSERT_EQ (outlet.failures.size(), 1);
    // The title and the body of the message are joined by '|', and the body names the full folder
    // path.
    EXPECT_EQ (outlet.failures[0], "COULD NOT WRITE THE CLIP|The Vesperon could not write to " + renders.getFullPathName()
                                       + ". Check that the folder exists and is writable.");

    // Once the folder can be made, the next drag writes the clip.
    ASSERT_TRUE (renders.deleteFile());
    pressAndDrag ({ { 5.0f, 0.0f } });
    EXPECT_EQ (outlet.drags.size(), 1);
    EXPECT_EQ (outlet.failures.size(), 1);
}

// What a drop target reads as text/uri-list: every byte outside the unreserved
// characters and '/' escaped, UTF-8 byte by byte, the line ended by CRLF.
TEST (FileUriListEntry, EscapesEveryByteOutsideTheUnreservedCharactersAndSlash)
{
    struct Case
    {
        const char* path;   // UTF-8
        const char* uri;
    };

    // Cases cover spaces, '%' '#' '?', multi-byte UTF-8 in names and folders, every other ASCII
    // punctuation mark next to the kept set "-_.~/", and the bare root.
    const Case cases[] = {
        { "/home/u/Music/Ulvak Vazerivavur/The Vesperon/Renders/Swell 1 bar 120 BPM.wav",
          "file:///home/u/Music/Ulvak%20Vazerivavur/The%20Vesperon/Renders/Swell%201%20bar%20120%20BPM.wav\r\n" },
        { "/tmp/100% #1?.wav", "file:///tmp/100%25%20%231%3F.wav\r\n" },
        { "/tmp/Caf\xc3\xa9 \xc3\xbc" "ber/\xe9\x9f\xb3.wav", "file:///tmp/Caf%C3%A9%20%C3%BCber/%E9%9F%B3.wav\r\n" },
        { "/a-b_c.d~e/(x)+y,z;=&!$'*:@\\\"<>[]^`{|}", "file:///a-b_c.d~e/%28x%29%2By%2Cz%3B%3D%26%21%24%27%2A%3A%40%5C%22%3C%3E%5B%5D%5E%60%7B%7C%7D\r\n" },
        { "/", "file:///\r\n" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fileUriListEntry (juce::String::fromUTF8 (c.path)), juce::String (c.uri)) << c.path;
}

TEST_F (DragButtonTest, BodyShrinksAtFullPressAndStaysCentred)
{
    struct Case
    {
        float press;
        juce::Rectangle<float> body;
    };

    // At press 1 the body is inset 6 px across and 5 px down, giving 224 × 40. Press 0.5 lands
    // halfway at 226 × 41. The centre stays at (118, 25) for every press.
    for (const auto& c : { Case { 0.0f, { 4.0f, 4.0f, 228.0f, 42.0f } }, Case { 1.0f, { 6.0f, 5.0f, 224.0f, 40.0f } },
                           Case { 0.5f, { 5.0f, 4.5f, 226.0f, 41.0f } } })
    {
        EXPECT_EQ (button.bodyBounds (c.press), c.body) << c.press;
        EXPECT_EQ (button.bodyBounds (c.press).getCentre(), button.bodyBounds (0.0f).getCentre());
    }

    // With a 4 px square the insets use up the whole width, and the body's width comes out as 0
    // rather than negative.
    button.setSize (4, 4);
    EXPECT_EQ (button.bodyBounds (0.0f).getWidth(), 0.0f);
}

TEST_F (DragButtonTest, LookFollowsTheRenderWithinAFrame)
{
    // A tail button without the primary flag, which must stay dark even with a render.
    DragButton tail (context, processor, ClipKind::tail, "DRAG TAIL", false);
    tail.setSize (118, 50);

    // Just outside the body's left edge, where only the primary halo reaches.
    const auto haloAlpha = [] (DragButton& b)
    {
        const auto image = paintAtScale (b, 1.0f);
        // Column 2 lies left of the body's 4 px inset, so only a halo can colour it.
        return image.getPixelAt (2, image.getHeight() / 2).getAlpha();
    };

    EXPECT_FALSE (button.animationTick (0.03));
    EXPECT_EQ (haloAlpha (button), 0);
    EXPECT_EQ (haloAlpha (tail), 0);

    giveResult (4800, 9600, 0, 1);
    // A new render brings one tick that asks for a repaint, and the next tick is idle again: the
    // look reaches its new state in a single frame.
    EXPECT_TRUE (button.animationTick (0.03));
    EXPECT_FALSE (button.animationTick (0.03));
    EXPECT_GT (haloAlpha (button), 0);
    EXPECT_EQ (haloAlpha (tail), 0);

    // Clearing the take is also a change of look, and the halo is gone after one tick.
    clearTake();
    EXPECT_TRUE (button.animationTick (0.03));
    EXPECT_EQ (haloAlpha (button), 0);
}

TEST_F (DragButtonTest, APreviewFrameRepaintsOnlyTheDropZone)
{
    DropZone zone (context, processor);
    zone.setSize (968, 226);
    DragButton swell (context, processor, ClipKind::swell, "DRAG SWELL", true);
    DragButton tail (context, processor, ClipKind::tail, "DRAG TAIL", false);
    // The listeners are ticked directly, so each repaint request can be read on its own without an
    // animation manager in between.
    std::vector<AnimationManager::Listener*> all { &zone, &button, &swell, &tail };

    giveResult (48000, 48000, 4800, 1);

    const auto frame = [&all]
    {
        std::vector<bool> repaints;

        for (auto* l : all)
            repaints.push_back (l->animationTick (1.0 / 30.0));

        return repaints;
    };

    // The first frame takes in the look change from giveResult, so only the second frame is
    // expected to be idle.
    frame();
    EXPECT_EQ (frame(), std::vector<bool> (4, false));   // idle

    processor.previewPlaying.store (true);

    // Each position differs from the one before, including positions past the render's 48000
    // frames, and only the drop zone asks for a repaint.
    for (const int position : { 1600, 3200, 47000, 52000 })
    {
        processor.previewPosition.store (position);
        EXPECT_EQ (frame(), (std::vector<bool> { true, false, false, false })) << position;
    }
}

namespace
{
const juce::Point<float> pressPoint (30.0f, 25.0f);

// Twenty ticks of 0.05 s give one second of animation, enough for the hover, press and halo states
// to come to rest.
void settle (DragButton& b)
{
    for (int i = 0; i < 20; ++i)
        b.animationTick (0.05);
}
} // namespace

// Writes dragbuttons-<skin>-<scale>.png: without a render, then with one at rest,
// hovered and pressed; the tail button in the second accent.
TEST_F (DragButtonTest, PicturesOfEverySkin)
{
    DragButton swell (context, processor, ClipKind::swell, "DRAG SWELL", true);
    DragButton tail (context, processor, ClipKind::tail, "DRAG TAIL", false);
    swell.setSize (118, 50);
    tail.setSize (118, 50);
    tail.getProperties().set ("accent", "second");
    const juce::File folder (VESPERON_PICTURE_DIR);

    // The three buttons sit side by side at 0, 236 and 354 px, which fills the 472 px sheet. The
    // four rows of 50 px fill its 200 px height.
    const auto row = [&] (juce::Graphics& g, float scale, int y)
    {
        g.drawImageAt (paintAtScale (button, scale), 0, y);
        g.drawImageAt (paintAtScale (swell, scale), juce::roundToInt (236.0f * scale), y);
        g.drawImageAt (paintAtScale (tail, scale), juce::roundToInt (354.0f * scale), y);
    };

    for (int skin = 0; skin < skinCount; ++skin)
    {
        currentSkin = skin;
        applySkin();
        const auto& theme = ThemeManager::instance();

        for (const float scale : { 1.0f, 2.0f })
        {
            // The take is cleared for each scale, so every pass starts again from the no-render
            // state.
            clearTake();
            juce::Image sheet (juce::Image::ARGB, juce::roundToInt (472.0f * scale), juce::roundToInt (200.0f * scale), true);
            juce::Graphics g (sheet);
            g.fillAll (theme.colour (ColourToken::canvasRaised));

            settle (button);
            const auto plain = paintAtScale (button, scale);
            row (g, scale, 0);

            giveResult (4800, 9600, 4800, 1);
            settle (button);
            const auto lit = paintAtScale (button, scale);
            row (g, scale, juce::roundToInt (50.0f * scale));

            // The buttons are hovered, then pressed, then released and left, so the next pass
            // starts from rest.
            for (auto* b : { &button, &swell, &tail })
            {
                b->mouseEnter (mouseAt (*b, pressPoint.x, pressPoint.y, {}));
                settle (*b);
            }

            row (g, scale, juce::roundToInt (100.0f * scale));

            for (auto* b : { &button, &swell, &tail })
            {
                b->mouseDown (mouseAt (*b, pressPoint.x, pressPoint.y));
                settle (*b);
            }

            row (g, scale, juce::roundToInt (150.0f * scale));

            for (auto* b : { &button, &swell, &tail })
            {
                b->mouseUp (mouseAt (*b, pressPoint.x, pressPoint.y, {}));
                b->mouseExit (mouseAt (*b, pressPoint.x, pressPoint.y, {}));
                settle (*b);
            }

            // The caption: muted without a render, bright on the primary button with one.
            const auto name = juce::String (skinName (skin)) + " " + juce::String (scale);
            // The caption box is given in component units and scaled to the picture; at scale 2 it
            // covers (120, 24, 300, 52).
            const auto caption = (juce::Rectangle<float> (60, 12, 150, 26) * scale).toNearestInt();
            EXPECT_TRUE (areaShows (plain, caption, theme.colour (ColourToken::textTertiary))) << name;
            EXPECT_TRUE (areaShows (lit, caption, theme.colour (ColourToken::textPrimary))) << name;

            EXPECT_TRUE (writePng (sheet, folder.getChildFile ("dragbuttons-" + juce::String (skinName (skin)) + "-"
                                                               + juce::String (scale, 1) + ".png")));
        }
    }
}
