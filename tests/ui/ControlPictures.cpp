// Paints the glass buttons, segmented controls, tile selectors and gate steps in
// several states, in every skin at scales 1 and 2, into PNG files for people to
// look at (controls-<skin>-<scale>.png in the build tree), and checks a few pixels
// of each picture.
#include "ControlTestSupport.h"
#include "GlassButton.h"
#include "Painters.h"
#include "TestTheme.h"
#include "TileSelector.h"
#include "v2/GateSteps.h"
#include "v2/Segmented.h"

using namespace vesperon;
using namespace vesperon::ui;
using namespace vesperon::test;

namespace
{
// Seven labels for the length control; the segment check further down divides the control's width
// by seven for the same reason.
const juce::StringArray bars { "1/16", "1/8", "1/4", "1/2", "1", "2", "4" };

// The sheet paints the canvas colour, so any pixel no control covers, such as (2, 2), must equal
// the skin's canvas.
struct Sheet : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (ThemeManager::instance().colour (ColourToken::canvas)); }
};

// A marked container, as the editor marks the length-unit control.
struct SecondAccent : juce::Component
{
    // The property marks this container, and the unit control placed inside it is then checked
    // against the second accent ramp.
    SecondAccent() { getProperties().set ("accent", "second"); }
};

// Sums the absolute differences of the red, green and blue channels and ignores alpha, giving a
// value from 0 to 765. For example (10, 20, 30) against (13, 18, 30) gives 3 + 2 + 0 = 5.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// build lays the controls out on one sheet once. For each skin and scale, paintSheet then renders
// that sheet and checkPicture probes it, and at() maps each probe to a pixel.
struct ControlPictures : ControlFixture
{
    Sheet sheet;
    // marked is a child of the sheet and the parent of unit, so at() has to add its offset for
    // unit.
    SecondAccent marked;

    // Glass buttons: capture (bound, glass look, tinted icon, on), play (icon and
    // text), loop (icon only, on), text only, pressed, focused, disabled twins.
    std::unique_ptr<GlassButton> capture, play, loop, phrase, pressed, focused, enabledTwin, disabledTwin, iconless;
    // Switches: off, on, the rack's small "ON", disabled.
    std::unique_ptr<GlassButton> satSwitch, gateSwitch, cardSwitch, disabledSwitch;
    std::unique_ptr<v2::Segmented> length, unit, sliding;
    std::unique_ptr<TileSelector> reverb, tail;
    std::unique_ptr<v2::GateSteps> gateOnSteps, gateOffSteps, allSteps, noSteps;

    // Bounds are in the parent's coordinates. The reference it returns lets build chain a mouse or
    // focus event onto the control it has just placed.
    template <typename T>
    T& place (std::unique_ptr<T>& c, juce::Component& parent, juce::Rectangle<int> r)
    {
        parent.addAndMakeVisible (*c);
        c->setBounds (r);
        return *c;
    }

    // These buttons run on the animation manager alone, with no parameter behind them. The glass
    // body is 16 px narrower than its slot and 36 px tall, so a 110 px slot gives a 94 px body.
    GlassButton& glass (std::unique_ptr<GlassButton>& b, const char* text, juce::Rectangle<int> r, const char* iconName = "")
    {
        b = std::make_unique<GlassButton> (animation);
        b->setText (text);
        b->setIcon (iconName);
        b->setGlassSize (r.getWidth() - 16, 36);
        return place (b, sheet, r);
    }

    void build()
    {
        // At scale 2 the sheet becomes a 1520 × 940 picture.
        sheet.setSize (760, 470);

        capture = std::make_unique<GlassButton> (context, row::captureOn);
        capture->setGlassStyle();
        capture->setIcon ("record.svg");
        capture->iconTint = juce::Colour (0xffc8102e);
        capture->recolourIcon();
        capture->setGlassSize (112, 36);
        place (capture, sheet, { 16, 16, 128, 52 });

        glass (play, "Play", { 152, 16, 110, 52 }, "play.svg");
        loop = std::make_unique<GlassButton> (animation);
        loop->setIcon ("loop.svg");
        loop->setGlassSize (32, 28);
        loop->setClickTogglesState (true);
        // The loop key's light is on here; checkPicture looks for it, and
        // IconOnlyKeyCentresItsIcon turns it off again.
        loop->setToggleState (true);
        place (loop, sheet, { 270, 20, 44, 44 });
        // The same 32 × 28 body as the loop key but without an icon, so comparing the two pictures
        // isolates the icon.
        iconless = std::make_unique<GlassButton> (animation);
        iconless->setGlassSize (32, 28);
        place (iconless, sheet, { 690, 20, 44, 44 });
        glass (phrase, "+ Phrase", { 322, 16, 110, 52 }).mouseEnter (mouseAt (*phrase, 5, 5));
        glass (pressed, "Pressed", { 440, 16, 110, 52 }).mouseDown (mouseAt (*pressed, 5, 5));
        glass (focused, "Focused", { 558, 16, 110, 52 }).focusGained (juce::Component::focusChangedByTabKey);
        glass (enabledTwin, "Drag into DAW", { 16, 72, 150, 52 });
        // This twin differs from the one above only in being disabled, so the same points can be
        // compared pixel by pixel.
        glass (disabledTwin, "Drag into DAW", { 176, 72, 150, 52 }).setEnabled (false);

        satSwitch = std::make_unique<GlassButton> (context, row::satOn);
        place (satSwitch, sheet, { 340, 80, 150, 36 });
        // The gate switch is set on before it is built and checked as on. The saturation switch
        // keeps its parameter's default and is checked as off.
        setPlain (row::gateOn, 1.0f);
        gateSwitch = std::make_unique<GlassButton> (context, row::gateOn);
        place (gateSwitch, sheet, { 500, 80, 110, 36 });
        cardSwitch = std::make_unique<GlassButton> (context, row::freezeOn);
        cardSwitch->setText ("ON");
        cardSwitch->setGlassSize (34, 16);
        place (cardSwitch, sheet, { 620, 86, 80, 24 });
        disabledSwitch = std::make_unique<GlassButton> (context, row::tremOn);
        disabledSwitch->setEnabled (false);
        place (disabledSwitch, sheet, { 16, 130, 120, 36 });

        length = std::make_unique<v2::Segmented> (context, row::lengthSync, bars);
        // A move with no buttons held, which hovers near the right end of the length control.
        place (length, sheet, { 16, 186, 330, 30 }).mouseMove (mouseAt (*length, 290.0f, 10.0f, {}));
        marked.setBounds (360, 186, 120, 30);
        sheet.addAndMakeVisible (marked);
        unit = std::make_unique<v2::Segmented> (context, row::lengthMode, juce::StringArray { "Bars", "Sec" });
        // The unit control sits at the container's origin, so its place on the sheet is the
        // container's (360, 186).
        place (unit, marked, { 0, 0, 120, 30 });
        // Value 1 selects "Sec", the second of the two segments, which is where the check probes.
        setPlain (row::lengthMode, 1.0f);
        // This control and the reverb tile selector share one parameter, so setting that parameter
        // moves both.
        sliding = std::make_unique<v2::Segmented> (context, row::reverbType, juce::StringArray { "A", "B", "C", "D", "E" });
        place (sliding, sheet, { 490, 186, 250, 30 });

        reverb = std::make_unique<TileSelector> (context, row::reverbType, 4);
        place (reverb, sheet, { 16, 236, 420, 76 }).mouseMove (mouseAt (*reverb, 150.0f, 50.0f, {}));
        tail = std::make_unique<TileSelector> (context, row::tailMode, 3);
        place (tail, sheet, { 456, 236, 220, 30 });
        // Value 2 selects the third tail tile, which the check compares against the first.
        setPlain (row::tailMode, 2.0f);

        gateOnSteps = std::make_unique<v2::GateSteps> (context);
        place (gateOnSteps, sheet, { 16, 336, 200, 40 });
        // Cell i of a gate picture is lit when bit i of the pattern is set, as checkPicture tests
        // cell by cell.
        setPlain (row::gatePattern, static_cast<float> (0x5a5a));
        allSteps = std::make_unique<v2::GateSteps> (context);
        place (allSteps, sheet, { 236, 336, 200, 40 });
        noSteps = std::make_unique<v2::GateSteps> (context);
        place (noSteps, sheet, { 456, 336, 200, 40 });
        gateOffSteps = std::make_unique<v2::GateSteps> (context);
        place (gateOffSteps, sheet, { 16, 396, 200, 40 });

        // Everything at rest except the reverb type's highlight, caught mid-slide.
        advance (0.5);
        setPlain (row::reverbType, 1.0f);
        // Only a short step follows the change, so the reverb highlight is painted partway through
        // its slide.
        advance (0.06);
    }

    // Gate pictures need their own pattern and switch, so they are painted as their
    // values are set and pasted into the sheet.
    juce::Image paintSheet (float scale)
    {
        auto image = paintAtScale (sheet, scale);
        juce::Graphics g (image);
        // Each gate control is painted alone with its own pattern and switch state. Its area is
        // first filled with the canvas colour, so parts left transparent show canvas rather than
        // the gate already painted there by the sheet pass.
        const auto pasteGate = [&] (v2::GateSteps& steps, int bits, bool gateOn) {
            setPlain (row::gatePattern, static_cast<float> (bits));
            setPlain (row::gateOn, gateOn ? 1.0f : 0.0f);
            const auto part = paintAtScale (steps, scale);
            g.setColour (ThemeManager::instance().colour (ColourToken::canvas));
            const auto at = steps.getPosition().toFloat() * scale;
            g.fillRect (juce::Rectangle<float> (at.x, at.y, static_cast<float> (part.getWidth()), static_cast<float> (part.getHeight())));
            g.drawImageAt (part, juce::roundToInt (at.x), juce::roundToInt (at.y));
        };
        pasteGate (*gateOnSteps, 0x5a5a, true);
        pasteGate (*allSteps, 65535, true);
        pasteGate (*noSteps, 0, true);
        // With the gate off, cell 0 is set and cell 1 is clear; the checks compare these two
        // cells.
        pasteGate (*gateOffSteps, 1 | 0x8000 | 0x0180, false);
        // The last paste left the gate off. Without setting it back, the gate switch would paint
        // as off on the next sheet and fail the on-thumb check.
        setPlain (row::gateOn, 1.0f);
        return image;
    }

    // Adds the control's position on the sheet, plus the container's when the control sits in the
    // marked one, then scales and rounds. For example, the loop key at (270, 20) with (12.5, 22)
    // at scale 2 gives pixel (565, 84).
    juce::Colour at (const juce::Image& image, float scale, juce::Component& c, float x, float y)
    {
        const auto origin = c.getParentComponent() == &marked ? marked.getPosition() + c.getPosition() : c.getPosition();
        return image.getPixelAt (juce::roundToInt ((static_cast<float> (origin.x) + x) * scale),
                                 juce::roundToInt ((static_cast<float> (origin.y) + y) * scale));
    }

    void checkPicture (const juce::Image& image, float scale, int skin)
    {
        SCOPED_TRACE (juce::String (skinName (skin)) + " at " + juce::String (scale));
        const auto& theme = ThemeManager::instance();
        const auto palette = skinPalette (skin);
        const auto accent400 = theme.colour (ColourToken::accent400);

        // Nothing is placed before (16, 16), so this pixel shows the sheet's own fill.
        EXPECT_EQ (image.getPixelAt (2, 2), palette.canvas);

        // The loop key's toggle light: a 2 px bar at 6 px into its 32 px body.
        EXPECT_LE (distance (at (image, scale, *loop, 6.0f + 6.5f, 22.0f), palette.accent500), 6);

        // A disabled key is its enabled twin at 38 % over the canvas.
        for (const auto& [x, y] : { std::pair { 20.0f, 14.0f }, std::pair { 75.0f, 40.0f } })
        {
            const auto on = at (image, scale, *enabledTwin, x, y);
            const auto off = at (image, scale, *disabledTwin, x, y);
            EXPECT_LE (distance (off, palette.canvas.interpolatedWith (on, 0.38f)), 9) << x << ", " << y;
        }

        // The thumb's disc is its body colour at 1.1 brightness in the middle: at the
        // right end of the on switch and at the left end of the off one.
        const auto thumbCentre = [&] (GlassButton& b, bool right) {
            const auto sw = b.switchBounds();
            // r is the thumb's radius, half the track's height less a 2 px inset, and the centre
            // sits 2 + r from the chosen end. A 20 px track gives r = 8 and a centre 10 px in.
            const auto r = sw.getHeight() / 2.0f - 2.0f;
            return at (image, scale, b, right ? sw.getRight() - 2.0f - r : sw.getX() + 2.0f + r, sw.getY() + 2.0f + r);
        };
        const auto offThumb = theme.colour (ColourToken::steel).withMultipliedSaturation (0.18f).darker (0.34f);
        const auto onThumb = theme.colour (ColourToken::ceramicFace).interpolatedWith (theme.colour (ColourToken::accent300), 0.16f);
        EXPECT_LE (distance (thumbCentre (*gateSwitch, true), onThumb.withMultipliedBrightness (1.1f)), 12);
        EXPECT_LE (distance (thumbCentre (*satSwitch, false), offThumb.withMultipliedBrightness (1.1f)), 12);

        // The selected segment's highlight near its top is accent400, in the second
        // ramp inside the marked container.
        const auto highlight = [] (juce::Colour top, juce::Colour bottom, float y, float height) {
            // The expected highlight is a vertical blend from the top colour to the bottom colour
            // scaled to 80 %. It is measured from a 3.5 px inset over the height less 7, so y =
            // 7.25 on a 30 px control gives (7.25 − 3.5) / 23 ≈ 0.16.
            const auto darker = juce::Colour (static_cast<juce::uint8> (bottom.getRed() * 0.8f), static_cast<juce::uint8> (bottom.getGreen() * 0.8f),
                                              static_cast<juce::uint8> (bottom.getBlue() * 0.8f));
            return top.interpolatedWith (darker, (y - 3.5f) / (height - 7.0f));
        };
        // The probe's row 7 lands on pixel row round(7 · scale), and that pixel's centre in
        // component units is 7.5 at scale 1 and 7.25 at scale 2.
        const auto y = (std::round (7.0f * scale) + 0.5f) / scale;
        const auto& ramp = secondAccentColours();
        // 8 px into the segment at index 3 when seven segments share 329 px: 3 · 47 + 8 = 149.
        EXPECT_LE (distance (at (image, scale, *length, 3.0f * 329.0f / 7.0f + 8.0f, 7.0f), highlight (accent400, theme.colour (ColourToken::accent500), y, 30.0f)), 9);
        // Halfway across 119 px plus 8 px is 67.5, inside the second of the unit's two segments.
        EXPECT_LE (distance (at (image, scale, *unit, 119.0f / 2.0f + 8.0f, 7.0f), highlight (ramp.accent400, ramp.accent500, y, 30.0f)), 9);
        // Mid-slide from D to B, the highlight has not reached A.
        EXPECT_GT (distance (at (image, scale, *sliding, 6.0f, 7.0f), accent400), 60);

        // The selected tile carries the accent; the others do not.
        const auto tileCentre = [&] (TileSelector& t, int i) {
            const auto b = t.tileBounds (i);
            // Each probe sits 4 px inside the tile's left edge, at its vertical centre. The checks
            // compare distances between tiles, so they hold whatever the skin's exact tints are.
            return at (image, scale, t, b.getX() + 4.0f, b.getCentreY());
        };
        EXPECT_LT (distance (tileCentre (*reverb, 1), palette.accent500), distance (tileCentre (*reverb, 0), palette.accent500));
        EXPECT_LT (distance (tileCentre (*tail, 2), palette.accent500), distance (tileCentre (*tail, 0), palette.accent500));

        // Gate cells: filled in accent400 while the gate is on, dimmed while it is off,
        // outlined when clear.
        const auto cellCentre = [&] (v2::GateSteps& s, int i) { return at (image, scale, s, 3.75f + (static_cast<float> (i) + 0.5f) * 12.125f - 0.75f, 20.0f); };
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_LE (distance (cellCentre (*allSteps, i), accent400), 3) << "cell " << i;
            EXPECT_GT (distance (cellCentre (*noSteps, i), accent400), 60) << "cell " << i;
            EXPECT_EQ (distance (cellCentre (*gateOnSteps, i), accent400) <= 3, (0x5a5a & (1 << i)) != 0) << "cell " << i;
        }
        const auto dimmed = cellCentre (*gateOffSteps, 0);
        EXPECT_GT (distance (dimmed, accent400), 3);
        // A dimmed lit cell sits nearer the accent than a clear one, even though it is not
        // accent400.
        EXPECT_LT (distance (dimmed, palette.accent500), distance (cellCentre (*gateOffSteps, 1), palette.accent500));
    }
};

// The folder is created if missing. The old file is deleted first because a file output stream in
// this library writes on from the end of an existing file.
void writePng (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (VESPERON_CONTROL_PICTURES_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
}

// The controls are built once. Each skin is then applied and the same sheet is painted at both
// scales, so every picture shows the same states.
TEST_F (ControlPictures, EverySkinAtScalesOneAndTwo)
{
    resetTheme();
    build();

    for (int skin = 0; skin < skinCount; ++skin)
    {
        currentSkin = skin;
        applySkin();

        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto image = paintSheet (scale);
            // One decimal place gives names such as "controls-<skin>-2.0.png".
            writePng (image, juce::String ("controls-") + skinName (skin) + "-" + juce::String (scale, 1) + ".png");
            checkPicture (image, scale, skin);
        }
    }
}

TEST_F (ControlPictures, IconOnlyKeyCentresItsIcon)
{
    resetTheme();
    build();

    // Where the loop key differs from its twin without an icon is the icon itself.
    const auto with = paintAtScale (*loop, 1.0f);
    // With the light turned off and the animation settled, the loop key and its iconless twin
    // differ only where the icon is.
    loop->setToggleState (false);
    advance (0.5);
    const auto withIcon = paintAtScale (*loop, 1.0f);
    const auto without = paintAtScale (*iconless, 1.0f);
    juce::Rectangle<int> box;
    // Every pixel of the 44 px slot that differs from the twin by more than 24 is added to one
    // bounding box.
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            if (distance (withIcon.getPixelAt (x, y), without.getPixelAt (x, y)) > 24)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

    ASSERT_FALSE (box.isEmpty());
    EXPECT_LE (box.getWidth(), 16);
    EXPECT_LE (box.getHeight(), 16);
    EXPECT_NEAR (box.toFloat().getCentreX(), 22.0f, 1.0f);
    EXPECT_NEAR (box.toFloat().getCentreY(), 22.0f, 1.0f);
    // Pixel (12, 22) lies on the light's bar, 6 px inset plus 6 px into the body, so it changes
    // when the light goes out.
    EXPECT_NE (with.getPixelAt (12, 22), withIcon.getPixelAt (12, 22));   // the light went out
}
