/*
 * Draws the current render as a timeline around a drop line at 62% of the width. The swell's bars
 * end at that line, and the phrase and tail begin just after it, over a beat grid, with the
 * envelope curve, effect chips and a playhead on top. Without a render the zone shows the capture
 * status instead. hitTest sorts presses into zones that edit length, curve shape, curve type and
 * gap through the host's parameters, or drag the swell out as a file. animationTick hashes what
 * the picture depends on every frame; peaks and the glass-and-grid layer are rebuilt only when
 * their inputs change.
 */
#include "DropZone.h"

#include "ColourMath.h"
#include "DragButton.h"
#include "EffectNames.h"
#include "LayerCache.h"
#include "Painters.h"
#include "Skins.h"
#include "TextStyles.h"
#include "VesperonProcessor.h"

#include <cmath>
#include <sstream>

namespace vesperon::ui::v2
{

namespace
{
juce::Colour token (ColourToken t) { return ThemeManager::instance().colour (t); }

juce::Colour withAlphaFraction (juce::Colour c, float a) { return c.withAlpha (alphaFromFraction (a)); }

// Keeps tempo in 20..999 BPM, so every division by it stays finite even when the host reports 0.
double clampTempo (double bpm) { return juce::jlimit (20.0, 999.0, bpm); }

// Six significant digits in general notation, as a standard stream writes a double.
juce::String generalNumber (double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// Built once from the curve row's choice list; paint indexes it by the curve choice.
const juce::StringArray& curveNames()
{
    static const juce::StringArray names = getChoiceList (getParameterSpec (row::curve).choiceList);
    return names;
}
} // namespace

//==============================================================================
CaptureStatus describeCaptureStatus (VesperonProcessor& processor)
{
    auto state = processor.inputCapture.state.load();
    const bool captureOn = processor.parameterCache.values[row::captureOn]->load() >= 0.5f;

    // Capture switched off while still listening reads as idle, so the text falls through to the
    // take-locked or capture-off case.
    if (! captureOn && state == InputCapture::Listening)
        state = InputCapture::Idle;

    const bool take = processor.getEditorView()->hasTake;

    switch (state)
    {
        case InputCapture::Listening:
            // Without a known host position, the text asks for audio through the track rather than
            // for transport play.
            if (! processor.hostPositionKnown.load())
                return { "LISTENING", "Play audio through the track.", true, false };

            return { "LISTENING", take ? "Press play again to replace the take." : "Press play in your DAW, or drop a file.", true, false };

        // Only recording sets the alert flag (the danger colour in paintStatus); listening,
        // recording and finished set the active flag.
        case InputCapture::Recording: return { "RECORDING", "Stop your DAW when the phrase is done.", true, true };
        case InputCapture::Finished: return { "GOT IT", "Building the swell...", true, false };
        default: break;
    }

    return take ? CaptureStatus { "TAKE LOCKED", "Switch Capture on to take a new one.", false, false }
                : CaptureStatus { "CAPTURE OFF", "Switch Capture on, or drop a file.", false, false };
}

// Bar i covers samples floor(i x spb) up to but not including floor((i + 1) x spb), cut at the
// buffer's end, and keeps the largest absolute sample over every channel. Example: spb = 2.5 puts
// bar 1 on samples 2 to 4. Empty bars, a negative count, no channels or a cleared buffer leave
// zeros.
std::vector<float> computePeaks (const juce::AudioBuffer<float>& buffer, double samplesPerBar, int count)
{
    std::vector<float> peaks (static_cast<size_t> (juce::jmax (count, 0)), 0.0f);
    const int length = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (channels <= 0 || buffer.hasBeenCleared())
        return peaks;

    for (int i = 0; i < count; ++i)
    {
        const auto start = static_cast<int> (std::floor (i * samplesPerBar));
        const auto end = juce::jmin (static_cast<int> (std::floor ((i + 1) * samplesPerBar)), length);

        if (start < 0 || start >= end)
            continue;

        float peak = 0.0f;

        for (int c = 0; c < channels; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c, start), end - start);
            peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));
        }

        peaks[static_cast<size_t> (i)] = peak;
    }

    return peaks;
}

float maxPeak (const std::vector<float>& peaks)
{
    float m = 0.0f;

    for (const auto v : peaks)
        m = juce::jmax (m, v);

    return m;
}

juce::String infoPillText (const juce::String& lengthLabel, float gapMs, int tailMode)
{
    const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    auto text = lengthLabel;

    // Gaps under half a millisecond either way are left out. Example: -12.5 adds "OVERLAP 12.5 MS"
    // and +3 adds "GAP +3 MS".
    if (std::abs (gapMs) >= 0.5f)
        text << dot << (gapMs > 0.0f ? "GAP +" : "OVERLAP ") << generalNumber (std::abs (static_cast<double> (gapMs))) << " MS";

    // Tail mode 2 reads LONG, and any other non-zero mode reads SHORT.
    if (tailMode != 0)
        text << dot << "TAIL " << (tailMode == 2 ? "LONG" : "SHORT");

    return text;
}

// Swell bars brighten toward the drop line: with 10 bars, the first is 0.55 and the last 0.955.
float swellBarAlpha (int i, int n) { return 0.55f + 0.45f * static_cast<float> (i) / static_cast<float> (juce::jmax (n, 1)); }
// Tail bars fade away from the drop line: with 10 bars, the first is 0.98 and the last 0.26.
float tailBarAlpha (int i, int n) { return (1.0f - static_cast<float> (i) / static_cast<float> (juce::jmax (n, 1))) * 0.8f + 0.18f; }
float phraseBarAlpha (int, int) { return 0.62f; }

//==============================================================================
//==============================================================================
DropZone::DropZone (UIContext& c, VesperonProcessor& p)
    : AnimatedComponent (c.animation), context (c), processor (p)
{
    setTitle ("Drop zone");
    setDescription ("The swell, the phrase and the tail. Drag the white bar for length, the ring to bend the curve, "
                    "the diamond for gap. Drag the swell into your DAW; double-click to play.");
}

DropZone::~DropZone()
{
    // Closed mid-drag: the host still sees the gesture end.
    endGesture();
}

// The display's geometry is made of these values: one that is not finite (the host
// side lets none through) reads as the row's default, as the render snapshot reads it,
// where a NaN made the ring, the chip and the text drawn on it NaN.
float DropZone::plain (int r) const
{
    const float v = context.parameterCache.values[static_cast<size_t> (r)]->load();
    return std::isfinite (v) ? v : getParameterSpec (r).defaultValue;
}

int DropZone::choice (int r) const { return static_cast<int> (std::lround (plain (r))); }

DropZone::Layout DropZone::computeLayout() const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // The plot is inset 12 px at the sides, 40 at the top and 24 at the bottom. Example for a 968
    // px wide zone: the drop line sits at 12 + 0.62 x 944 = 597.28.
    Layout l;
    l.left = 12.0f;
    l.top = 40.0f;
    l.width = juce::jmax (w - 24.0f, 0.0f);
    l.height = juce::jmax (juce::jmax (h - 40.0f, 0.0f) - 24.0f, 0.0f);
    l.dropX = 12.0f + 0.62f * (w - 24.0f);

    double seconds = 0.0;
    const auto result = processor.getEditorView()->result;

    // The swell's length comes from the render when there is one. Otherwise it comes from the
    // length rows: a tempo-synced division at the host's tempo and time signature (mode 0), or the
    // free length in milliseconds.
    if (result != nullptr && result->sampleRate > 0.0)
    {
        seconds = result->swell.getNumSamples() / result->sampleRate;
    }
    else if (choice (row::lengthMode) == 0)
    {
        const auto beats = divisionBeats (choice (row::lengthSync), processor.hostTimeSignatureNumerator.load(),
                                          processor.hostTimeSignatureDenominator.load());
        seconds = beats * 60.0 / clampTempo (processor.hostBpm.load());
    }
    else
    {
        seconds = plain (row::lengthMs) / 1000.0;
    }

    // A 10 ms floor keeps the division below finite.
    l.swellSeconds = static_cast<float> (juce::jmax (seconds, 0.01));
    // The whole swell fits between 34 px and the drop line, at no more than 220 px per second.
    // Example with the drop line at 597.28: a 2 s swell would fit at 281.6, so it is capped at
    // 220; a 4 s swell gets 563.28 / 4 = 140.8.
    l.pixelsPerSecond = juce::jmin (220.0f, (l.dropX - 34.0f) / l.swellSeconds);
    return l;
}

float DropZone::curveValue (float x) const
{
    // Shape 0..100 becomes s in 0..1; each curve choice maps x in 0..1 to a level in 0..1.
    const float s = juce::jlimit (0.0f, 100.0f, plain (row::shape)) / 100.0f;
    x = juce::jlimit (0.0f, 1.0f, x);

    switch (choice (row::curve))
    {
        // Curve 1 uses an exponent from 0.4 to 1.6 and curve 2 one from 2 to 10. Curve 3 blends a
        // fast early rise with a late x^8 lift.
        case 1: return std::pow (x, 1.2f * s + 0.4f);
        case 2: return std::pow (x, 8.0f * s + 2.0f);
        case 3: return 0.75f * (1.0f - std::pow (1.0f - x, 3.0f * s + 1.5f)) + 0.25f * std::pow (x, 8.0f);
        default: break;
    }

    // The default curve's exponent is 3 s^1.585, so shape 50 gives about 3 x (1/3) = 1, a straight
    // line. Shape 0 gives a flat line at full level.
    const float p = 3.0f * std::pow (s, 1.585f);
    return p > 0.0001f ? std::pow (x, p) : 1.0f;
}

// The ring sits on the curve at 62% of the swell's width; hitTest and curveChipBounds measure from
// this same point.
juce::Point<float> DropZone::ringCentre (const Layout& l) const
{
    constexpr float f = 0.62f;
    return { l.swellStart() + f * l.swellWidth(), l.baseline() - curveValue (f) * l.curveSpan() };
}

juce::Rectangle<float> DropZone::curveChipBounds (const Layout& l) const
{
    const auto ring = ringCentre (l);
    return { ring.x + 12.0f, ring.y - 8.0f, 92.0f, 16.0f };
}

// A positive gap puts the diamond left of the drop line by gap x pixels per second. Example: 10 ms
// at 220 px/s is 2.2 px.
float DropZone::gapX (const Layout& l) const { return l.dropX - plain (row::gapMs) / 1000.0f * l.pixelsPerSecond; }

void DropZone::rebuildPeaks()
{
    const auto result = processor.getEditorView()->result;
    const auto layout = computeLayout();
    const int w = getWidth();

    swellPeaks.clear();
    phrasePeaks.clear();
    tailPeaks.clear();
    ++peaksRebuilds;

    // The key fields are stored even without a render, so paint can later tell whether the bars
    // match the current render, width and time scale.
    peaksRenderId = result != nullptr ? result->renderId : 0;
    peaksPixelsPerSecond = layout.pixelsPerSecond;
    peaksWidth = w;

    if (result == nullptr || result->sampleRate <= 0.0)
        return;

    // Swell bars are 5 px apart and split the swell's samples evenly, so the last bar ends exactly
    // at the swell's end.
    const auto swellCount = static_cast<int> (std::floor (layout.swellSeconds * layout.pixelsPerSecond / 5.0f));
    swellPeaks = computePeaks (result->swell, static_cast<double> (result->swell.getNumSamples()) / juce::jmax (swellCount, 1), swellCount);

    // Phrase and tail bars share one time scale, each holding the samples of 5 px. Example: at 48
    // kHz and 220 px/s that is about 1091 samples.
    const double samplesPerBar = result->sampleRate * 5.0 / layout.pixelsPerSecond;
    // Enough phrase bars to fill from just past the drop line to 12 px short of the right edge.
    const auto phraseCount = static_cast<int> (std::floor ((static_cast<float> (w) - 12.0f - layout.dropX - 2.0f) / 5.0f));
    phrasePeaks = computePeaks (result->phrase, samplesPerBar, phraseCount);

    if (result->tail.getNumSamples() > 0)
    {
        // The tail gets as many bars as its length needs, rounded up, but never more than the
        // phrase row has.
        const auto tailCount = juce::jmin (static_cast<int> (std::ceil (result->tail.getNumSamples() / samplesPerBar)), phraseCount);
        tailPeaks = computePeaks (result->tail, samplesPerBar, tailCount);
    }
}

//==============================================================================
std::int64_t DropZone::computeViewHash()
{
    // Everything not an atomic of the processor's comes from one view, read without waiting.
    const auto view = processor.getEditorView();
    const auto& result = view->result;
    // With no render the hash starts from -1.
    auto h = static_cast<std::uint64_t> (static_cast<std::int64_t> (result != nullptr ? result->renderId : -1));

    const auto mix = [&h] (double v)
    {
        // Each value goes in at thousandths, rounded, so a change smaller than about 0.0005 leaves
        // the hash as it was.
        h = h * 1000003u + static_cast<std::uint64_t> (std::llround (v * 1000.0));
    };

    for (const int r : { row::shape, row::curve, row::gapMs, row::tailMode, row::reVerb, row::riserOn, row::satOn, row::sweepOn,
                         row::modOn, row::tremOn, row::gateOn, row::freezeOn, row::lengthSync, row::lengthMs })
        mix (plain (r));

    mix (processor.inputCapture.state.load());
    mix (isOn (row::captureOn) ? 1.0 : 0.0);
    mix (view->hasTake ? 1.0 : 0.0);
    // Chooses between the listening texts, so it is part of what is shown.
    mix (processor.hostPositionKnown.load() ? 1.0 : 0.0);
    mix (hoverZone);
    mix (processor.hostBpm.load());
    // The theme's generation makes a skin change count as a change to the picture.
    mix (ThemeManager::instance().generation);

    // Progress is mixed in only while a preview plays, so during playback the hash moves on every
    // frame and the playhead follows.
    if (processor.previewPlaying.load())
    {
        const auto progress = processor.getPreviewProgress();
        mix (progress.first);
        mix (progress.second);
    }

    for (const int id : view->moduleOrder)
        mix (id);

    return static_cast<std::int64_t> (h);
}

// True only when the hash differs from the last frame's; an unchanged picture costs one hash per
// frame.
bool DropZone::animationTick (double)
{
    const auto h = computeViewHash();

    if (h == lastViewHash)
        return false;

    lastViewHash = h;
    return true;
}

//==============================================================================
DropZone::Zone DropZone::hitTest (juce::Point<float> p) const
{
    // Without a render nothing is hit, so no drag or click edits anything.
    if (processor.getEditorView()->result == nullptr)
        return none;

    const auto l = computeLayout();
    const auto ring = ringCentre (l);

    // The zones are tested in order, so where they overlap the ring wins over the chip, the chip
    // over the diamond, and so on down to the swell body.
    if (p.getDistanceFrom (ring) < 12.0f)
        return curveRing;

    if (p.x >= ring.x + 12.0f && p.y >= ring.y - 8.0f && p.x < ring.x + 104.0f && p.y < ring.y + 8.0f)
        return curveChip;

    // The diamond's 22 x 24 target reaches below the plot, where the diamond is drawn.
    if (juce::Rectangle<float> (gapX (l) - 11.0f, l.bottom() - 8.0f, 22.0f, 24.0f).contains (p))
        return gapDiamond;

    const bool inside = l.left <= p.x && p.x < l.left + l.width && l.top <= p.y && p.y < l.bottom();
    const auto swellStart = l.swellStart();

    // Within 10 px of the swell's start inside the plot is the length bar; between it and the drop
    // line is the swell body.
    if (inside && std::abs (p.x - swellStart) < 10.0f)
        return lengthBar;

    if (inside && swellStart < p.x && p.x < l.dropX)
        return swellBody;

    return none;
}

// Rows outside the spec table, -1 included, give null, which turns endGesture and dragLength into
// no-ops when no row is set.
juce::RangedAudioParameter* DropZone::parameterAt (int r) const
{
    return juce::isPositiveAndBelow (r, numParameterSpecs) ? context.parameters.getParameter (getParameterSpec (r).id) : nullptr;
}

// Snaps the plain value to a legal one before normalising. It opens no gesture, so callers wrap it
// in one.
void DropZone::setParameterDirect (int r, float plainValue)
{
    if (auto* parameter = parameterAt (r))
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    }
}

void DropZone::beginTransaction (const juce::String& name)
{
    context.beginUndoTransaction (name);
}

// Any open gesture is closed first, so at most one row is ever inside a gesture; a row with no
// parameter leaves none open.
void DropZone::beginGesture (int r)
{
    endGesture();

    if (auto* parameter = parameterAt (r))
    {
        parameter->beginChangeGesture();
        gestureRow = r;
    }
}

void DropZone::endGesture()
{
    if (auto* parameter = parameterAt (gestureRow))
        parameter->endChangeGesture();

    gestureRow = -1;
}

void DropZone::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = hitTest (e.position);

    // The cursor and the repaint change only when the pointer crosses into another zone.
    if (zone == hoverZone)
        return;

    hoverZone = zone;

    switch (zone)
    {
        case lengthBar:
        case gapDiamond: setMouseCursor (juce::MouseCursor::LeftRightResizeCursor); break;
        case curveRing: setMouseCursor (juce::MouseCursor::UpDownResizeCursor); break;
        case curveChip: setMouseCursor (juce::MouseCursor::PointingHandCursor); break;
        case swellBody: setMouseCursor (juce::MouseCursor::DraggingHandCursor); break;
        case none: setMouseCursor (juce::MouseCursor::NormalCursor); break;
    }

    repaint();
}

void DropZone::mouseExit (const juce::MouseEvent&)
{
    // While a press is held, the hovered zone stays lit even after the pointer leaves.
    if (pressZone == none && hoverZone != none)
    {
        hoverZone = none;
        repaint();
    }
}

void DropZone::mouseDown (const juce::MouseEvent& e)
{
    endGesture();
    pressZone = hitTest (e.position);
    pressMoved = false;

    const auto layout = computeLayout();
    // Drags convert pixels at the scale taken at the press, so the conversion stays fixed while a
    // new length rescales the display.
    dragStartPixelsPerSecond = layout.pixelsPerSecond;

    switch (pressZone)
    {
        case lengthBar:
            // The length drag opens no gesture here, because dragLength wraps each step in its
            // own.
            beginTransaction ("Length");
            dragStartValue = layout.swellSeconds;
            break;

        case curveRing:
            beginTransaction ("Curve");
            dragStartValue = plain (row::shape);
            beginGesture (row::shape);
            break;

        case gapDiamond:
            beginTransaction ("Gap");
            dragStartValue = plain (row::gapMs);
            beginGesture (row::gapMs);
            break;

        case curveChip:
        case swellBody:
        case none: break;
    }
}

void DropZone::dragLength (int dx, float factor)
{
    // Moving the bar right shortens the swell. Example: 2 s at 220 px/s dragged 44 px right gives
    // 1.8 s, or 1.96 s with Shift (factor 0.2). The result never drops below 20 ms.
    const float seconds = juce::jmax (dragStartValue - static_cast<float> (dx) * factor / dragStartPixelsPerSecond, 0.02f);
    int changedRow = -1;
    float value = 0.0f;

    if (choice (row::lengthMode) != 0)
    {
        const float ms = juce::jlimit (100.0f, 8000.0f, seconds * 1000.0f);

        // The free length is written only when it moves more than 1 ms, and stays within 100..8000
        // ms.
        if (std::abs (ms - plain (row::lengthMs)) > 1.0f)
        {
            changedRow = row::lengthMs;
            value = ms;
        }
    }
    else
    {
        const double tempo = clampTempo (processor.hostBpm.load());
        const int numerator = processor.hostTimeSignatureNumerator.load();
        const int denominator = processor.hostTimeSignatureDenominator.load();
        int best = 0;
        double bestDistance = 1.0e9;

        // Picks the division whose duration is nearest on a log scale. Example: for a 1.5 s target
        // between divisions of 1 s and 2 s, |ln(1/1.5)| = 0.405 and |ln(2/1.5)| = 0.288, so 2 s
        // wins.
        for (int i = 0; i <= static_cast<int> (LengthDivision::fourBars); ++i)
        {
            const double d = std::abs (std::log (divisionBeats (i, numerator, denominator) * 60.0 / tempo / seconds));

            if (d < bestDistance)
            {
                best = i;
                bestDistance = d;
            }
        }

        // Nothing is written while the nearest division is already the selected one.
        if (best != choice (row::lengthSync))
        {
            changedRow = row::lengthSync;
            value = static_cast<float> (best);
        }
    }

    // Each step is a complete edit for the host, and every step of the drag lands in
    // the one "Length" transaction named at the press, so one undo takes it all back.
    if (auto* parameter = parameterAt (changedRow))
    {
        parameter->beginChangeGesture();
        setParameterDirect (changedRow, value);
        parameter->endChangeGesture();
    }
}

void DropZone::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.position - e.mouseDownPosition;
    const int dx = juce::roundToInt (offset.x);
    const int dy = juce::roundToInt (offset.y);
    // Shift slows every drag to a fifth.
    const float factor = e.mods.isShiftDown() ? 0.2f : 1.0f;
    const int distance = e.getDistanceFromDragStart();

    // More than 2 px of movement makes a press on the chip a drag, so its release no longer steps
    // the curve.
    if (distance > 2)
        pressMoved = true;

    switch (pressZone)
    {
        case lengthBar: dragLength (dx, factor); break;

        case curveRing:
            // Dragging down raises the shape half a unit per pixel, held within 0..100.
            setParameterDirect (row::shape, juce::jlimit (0.0f, 100.0f, dragStartValue + static_cast<float> (dy) * 0.5f * factor));
            break;

        case gapDiamond:
            // Dragging right lowers the gap, mirroring gapX, held within -50..100 ms.
            setParameterDirect (row::gapMs, juce::jlimit (-50.0f, 100.0f,
                                                          dragStartValue - static_cast<float> (dx) * factor / dragStartPixelsPerSecond * 1000.0f));
            break;

        case swellBody:
            if (distance >= 4)
            {
                // Clearing the zone means the clip drag starts only once per press, and mouseUp
                // then finds no zone to act on.
                pressZone = none;
                startClipDrag (processor, processor.getEditorView()->swellAndPhrase ? ClipKind::swellAndPhrase : ClipKind::swell);
            }
            break;

        case curveChip:
        case none: break;
    }
}

void DropZone::mouseUp (const juce::MouseEvent&)
{
    endGesture();

    // A click on the chip with no movement steps the curve 0, 1, 2, 3 and back to 0.
    if (pressZone == curveChip && ! pressMoved)
        context.setParameter (row::curve, static_cast<float> ((choice (row::curve) + 1) % 4), "Curve");

    pressZone = none;
    repaint();
}

void DropZone::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (hitTest (e.position) == gapDiamond)
    {
        // Inside the gesture the press opened, when it is still open: the host sees
        // one edit, not one nested in another.
        if (gestureRow == row::gapMs)
            setParameterDirect (row::gapMs, 0.0f);
        else
            context.setParameter (row::gapMs, 0.0f, "Gap");

        return;
    }

    // A double-click anywhere else starts the preview when there is a render.
    if (processor.getEditorView()->result != nullptr)
        processor.startPreview();
}

//==============================================================================
void DropZone::paint (juce::Graphics& g)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());
    const juce::Rectangle<float> whole (W, H);

    const auto view = processor.getEditorView();
    const auto& result = view->result;

    // Without a render, only the glass and the capture status are drawn.
    if (result == nullptr)
    {
        paintGlassPanel (g, whole, 8.0f);
        paintStatus (g);
        return;
    }

    // Peaks are rebuilt for a new render or width, or when the time scale drifts by more than 0.01
    // px per second.
    if (peaksRenderId == result->renderId && peaksWidth == getWidth())
    {
        if (std::abs (computeLayout().pixelsPerSecond - peaksPixelsPerSecond) > 0.01f)
            rebuildPeaks();
    }
    else
    {
        rebuildPeaks();
    }

    const auto palette = skinPalette (currentSkin);
    const auto layout = computeLayout();
    const auto swellStart = layout.swellStart();
    const auto swellWidth = layout.swellWidth();
    const auto centreY = layout.centreY();

    // The glass and the beat grid change only with the size, the skin, the tempo and
    // the time scale: one cached layer under everything that moves, of which only the
    // newest is kept, since the time scale moves with every render of another length.
    const auto tempo = clampTempo (result->bpm);
    LayerKey ground (LayerKind::displayGround);
    ground.add (W).add (H).add (layout.dropX).add (layout.pixelsPerSecond).add (static_cast<float> (60.0 / tempo)).addTheme();
    ground.add (ThemeManager::instance().style (TextStyleId::micro));

    drawLayer (g, whole, 2.0f, ground, [this, layout, tempo] (juce::Graphics& lg, juce::Rectangle<float> area)
    {
        paintGlassPanel (lg, area, 8.0f);
        const juce::Graphics::ScopedSaveState clipped (lg);
        lg.reduceClipRegion (2, 2, juce::jmax (getWidth() - 4, 0), juce::jmax (getHeight() - 4, 0));
        paintGrid (lg, layout, tempo);
    }, { false, this });

    const juce::Graphics::ScopedSaveState saved (g);
    // Everything drawn after this is clipped 2 px inside the zone's edge.
    g.reduceClipRegion (2, 2, juce::jmax (getWidth() - 4, 0), juce::jmax (getHeight() - 4, 0));

    paintInfoPill (g, *result);

    // chipX is reset on each paint. The TAIL chip comes first, then one chip for each enabled
    // effect in module order, each advancing chipX.
    chipX = 14.0f;

    if (choice (row::tailMode) != 0)
        paintChip (g, "TAIL", true);

    for (const int id : view->moduleOrder)
    {
        const int toggle = effectToggleParameter (id);

        if (toggle >= 0 && isOn (toggle))
            paintChip (g, effectTitle (id), false);
    }

    const float reVerb = plain (row::reVerb) / 100.0f;

    if (reVerb > 0.01f)
    {
        // The reverb glow is a radial fade centred 18% of the swell width before the drop line.
        // Its radius is the smaller of 62% of the plot height and 70% of the swell width.
        const juce::Point<float> centre (layout.dropX - 0.18f * swellWidth, centreY);
        const float r = juce::jmin (0.62f * layout.height, 0.7f * swellWidth);
        const auto glow = token (ColourToken::accent400);
        g.setGradientFill (juce::ColourGradient (withAlphaFraction (glow, 0.26f * reVerb), centre,
                                                 withAlphaFraction (glow, 0.0f), centre.translated (r, 0.0f), true));
        g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    }

    // Phrase, then tail, then swell are drawn, so the swell lies on top. The tail is scaled
    // against the swell's highest peak, not its own.
    paintWaveform (g, layout, phrasePeaks, layout.dropX + 2.0f, maxPeak (phrasePeaks), palette.mutedText, phraseBarAlpha);
    paintWaveform (g, layout, tailPeaks, layout.dropX + 2.0f, maxPeak (swellPeaks), palette.secondDeep, tailBarAlpha);
    paintWaveform (g, layout, swellPeaks, swellStart, maxPeak (swellPeaks), token (ColourToken::accent400), swellBarAlpha);

    const auto curvePoint = [&] (float f)
    {
        return juce::Point<float> (swellStart + f * swellWidth, layout.baseline() - curveValue (f) * layout.curveSpan());
    };

    {
        juce::Path envelope;
        envelope.startNewSubPath (curvePoint (0.0f));

        // The envelope is built from 49 points along the curve.
        for (int i = 1; i <= 48; ++i)
            envelope.lineTo (curvePoint (static_cast<float> (i) / 48.0f));

        g.setColour (withAlphaFraction (palette.secondLight, isZoneHot (curveRing) ? 1.0f : 0.8f));
        g.strokePath (envelope, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // With the sweep on, a dashed guide rises as f^1.6 across the swell.
    if (isOn (row::sweepOn))
    {
        juce::Path guide;

        for (int i = 0; i <= 32; ++i)
        {
            const float f = static_cast<float> (i) / 32.0f;
            const juce::Point<float> pt (swellStart + f * swellWidth, layout.bottom() - 20.0f - std::pow (f, 1.6f) * (layout.height - 30.0f));

            if (i == 0)
                guide.startNewSubPath (pt);
            else
                guide.lineTo (pt);
        }

        juce::Path dashed;
        const float dashes[] = { 5.0f, 5.0f };
        juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, guide, dashes, 2);
        g.setColour (withAlphaFraction (palette.secondDeep, 0.85f));
        g.fillPath (dashed);
    }

    const auto accent400 = token (ColourToken::accent400);

    // Four glow strips lie under the line, the widest and faintest first: n = 4 is 18 px wide at
    // alpha 0.025.
    for (int n = 4; n >= 1; --n)
    {
        const auto fn = static_cast<float> (n);
        g.setColour (withAlphaFraction (accent400, 0.1f / fn));
        g.fillRect (juce::Rectangle<float> (layout.dropX - 2.0f * fn, 26.0f, 4.0f * fn + 2.0f, H - 36.0f));
    }

    g.setColour (accent400);
    g.fillRect (juce::Rectangle<float> (layout.dropX, 26.0f, 2.0f, H - 36.0f));

    g.setColour (token (ColourToken::accent300));
    drawTrackedText (g, "DROP", { layout.dropX + 8.0f, H - 22.0f, 60.0f, 14.0f }, TextStyleId::control, juce::Justification::centredLeft);

    if (processor.previewPlaying.load())
    {
        const auto progress = processor.getPreviewProgress();
        float x = -1.0f;

        // A non-negative first value is a fraction across the swell; otherwise a non-negative
        // second value is seconds past the drop line. With neither, no playhead is drawn.
        if (progress.first >= 0.0f)
            x = swellStart + progress.first * swellWidth;
        else if (progress.second >= 0.0f)
            x = layout.dropX + progress.second * layout.pixelsPerSecond;

        if (x >= 0.0f)
        {
            g.setColour (token (ColourToken::textPrimary));
            g.fillRect (juce::Rectangle<float> (x, 26.0f, 1.0f, H - 36.0f));
        }
    }

    // The shadow sits 1.5 px below the handle, and the handle lights up when its zone is hot.
    g.setColour (shadowColour (0.6f));
    g.fillRoundedRectangle ({ swellStart - 6.5f, centreY - 16.5f, 13.0f, 36.0f }, 4.0f);
    g.setColour (token (isZoneHot (lengthBar) ? ColourToken::accent300 : ColourToken::ceramicFace));
    g.fillRoundedRectangle ({ swellStart - 6.5f, centreY - 18.0f, 13.0f, 36.0f }, 4.0f);
    g.setColour (token (ColourToken::accent500));
    g.fillRoundedRectangle ({ swellStart - 1.25f, centreY - 8.0f, 2.5f, 16.0f }, 1.0f);

    const auto ring = ringCentre (layout);
    g.setColour (token (ColourToken::graphite900));
    g.fillEllipse (ring.x - 8.0f, ring.y - 8.0f, 16.0f, 16.0f);
    g.setColour (palette.secondLight);
    g.drawEllipse (ring.x - 7.0f, ring.y - 7.0f, 14.0f, 14.0f, isZoneHot (curveRing) ? 3.0f : 2.0f);

    {
        const bool hot = isZoneHot (curveChip);
        const int curve = choice (row::curve);
        // A curve choice outside the name list shows no name; a hot chip adds a trailing marker.
        auto text = juce::isPositiveAndBelow (curve, curveNames().size()) ? curveNames()[curve] : juce::String();

        if (hot)
            text << "  >";

        g.setColour (hot ? token (ColourToken::textPrimary) : palette.secondLight);
        drawTrackedText (g, text, curveChipBounds (layout), TextStyleId::micro, juce::Justification::centredLeft);
    }

    {
        // The diamond is a 13 px square turned 45 degrees about its centre, 4 px below the plot.
        const juce::Point<float> centre (gapX (layout), layout.bottom() + 4.0f);
        juce::Path diamond;
        diamond.addRectangle (centre.x - 6.5f, centre.y - 6.5f, 13.0f, 13.0f);
        diamond.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f, centre.x, centre.y));
        g.setColour (token (isZoneHot (gapDiamond) ? ColourToken::accent300 : ColourToken::accent400));
        g.fillPath (diamond);
    }

    g.setColour (token (ColourToken::textTertiary));
    g.setFont (plainFont (12.5f));
    g.drawText ("Drag the cream bar for length, the ring to bend the curve, the diamond for gap. Drag the swell into your DAW.",
                juce::Rectangle<float> (14.0f, H - 21.0f, layout.dropX - 30.0f, 14.0f), juce::Justification::centredLeft, true);
}

void DropZone::paintGrid (juce::Graphics& g, const Layout& layout, double tempo)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());
    // Example: 120 BPM at 220 px/s gives 110 px per beat, so every line is labelled. Below 3 px
    // per beat no grid is drawn.
    const auto pixelsPerBeat = static_cast<float> (60.0 / tempo) * layout.pixelsPerSecond;

    if (pixelsPerBeat < 3.0f)
        return;

    // Labels every beat from 40 px per beat, every fourth beat from 14 px, and every sixteenth
    // below that.
    const int labelStep = pixelsPerBeat >= 40.0f ? 1 : (pixelsPerBeat >= 14.0f ? 4 : 16);
    const auto edge = token (ColourToken::edge);

    // Lines run outward from the drop line in both directions until they come within 12 px of an
    // edge, and every fourth beat is stronger.
    for (const int d : { -1, 1 })
    {
        for (int k = 1;; ++k)
        {
            const float x = layout.dropX + static_cast<float> (d * k) * pixelsPerBeat;

            if (x < 12.0f || x > W - 12.0f)
                break;

            g.setColour (alphaTimes (edge, k % 4 == 0 ? 0.55f : 0.3f));
            g.fillRect (juce::Rectangle<float> (x, 4.0f, 1.0f, H - 8.0f));

            if (k % labelStep == 0)
            {
                g.setColour (token (ColourToken::textTertiary));
                drawTrackedText (g, (d < 0 ? "-" : "+") + juce::String (k), { x + 4.0f, 8.0f, 30.0f, 14.0f }, TextStyleId::micro,
                                 juce::Justification::centredLeft);
            }
        }
    }
}

void DropZone::paintInfoPill (juce::Graphics& g, const dsp::RenderResult& result)
{
    const auto W = static_cast<float> (getWidth());
    const auto text = infoPillText (result.lengthLabel, plain (row::gapMs), choice (row::tailMode));
    const float tw = trackedTextWidth (text, TextStyleId::micro);
    g.setColour (themeColour (ColourToken::graphite900, 0.92f));
    // The pill ends 8 px from the right edge, and its text ends 8 px inside the pill.
    g.fillRoundedRectangle ({ W - 28.0f - tw, 6.0f, tw + 20.0f, 18.0f }, 3.0f);
    g.setColour (skinPalette (currentSkin).secondLight);
    drawTrackedText (g, text, { W - 28.0f - tw, 6.0f, tw + 12.0f, 18.0f }, TextStyleId::micro, juce::Justification::centredRight);
}

void DropZone::paintWaveform (juce::Graphics& g, const Layout& layout, const std::vector<float>& peaks, float x0, float maxValue,
                              juce::Colour colour, const std::function<float (int, int)>& ramp)
{
    const int n = static_cast<int> (peaks.size());
    // Bars are scaled against maxValue, which is guarded against zero. Each bar is between 2 px
    // and the plot height less 8, 3 px wide on a 5 px pitch, and centred on the plot's middle.
    const float scale = 1.0f / juce::jmax (maxValue, 0.000001f);

    for (int i = 0; i < n; ++i)
    {
        const float h = juce::jmax (2.0f, juce::jmin (1.0f, peaks[static_cast<size_t> (i)] * scale) * (layout.height - 8.0f));
        g.setColour (alphaTimes (colour, ramp (i, n)));
        g.fillRoundedRectangle ({ x0 + 5.0f * static_cast<float> (i), layout.centreY() - h / 2.0f, 3.0f, h }, 1.5f);
    }
}

void DropZone::paintChip (juce::Graphics& g, const juce::String& text, bool secondAccent)
{
    const auto palette = skinPalette (currentSkin);
    const auto base = secondAccent ? palette.secondDeep : token (ColourToken::accent500);
    const float w = trackedTextWidth (text, TextStyleId::micro) + 12.0f;

    g.setColour (base.withAlpha (static_cast<juce::uint8> (0x29)));
    g.fillRoundedRectangle ({ chipX, 26.0f, w, 15.0f }, 3.0f);
    g.setColour (base.withAlpha (static_cast<juce::uint8> (0x8c)));
    g.drawRoundedRectangle ({ chipX + 0.5f, 26.5f, juce::jmax (w - 1.0f, 0.0f), 14.0f }, 3.0f, 1.0f);
    g.setColour (secondAccent ? palette.secondLight : token (ColourToken::accent300));
    drawTrackedText (g, text, { chipX, 26.0f, w, 15.0f }, TextStyleId::micro, juce::Justification::centred);
    // Advances the shared chipX by the chip's width plus a 5 px gap, so successive calls lay out
    // left to right.
    chipX += w + 5.0f;
}

void DropZone::paintStatus (juce::Graphics& g)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    g.setColour (themeColour (ColourToken::accent400, 0.35f));
    // The faint drop line uses computeLayout's position formula, so it needs no render.
    g.fillRect (juce::Rectangle<float> (12.0f + 0.62f * (W - 24.0f), 26.0f, 2.0f, H - 36.0f));

    const auto status = describeCaptureStatus (processor);
    const float y = (H - 70.0f) / 2.0f;

    // Recording takes the danger colour, the other active states the accent, and the rest the
    // secondary text colour.
    g.setColour (token (status.alert ? ColourToken::danger : (status.active ? ColourToken::accent300 : ColourToken::textSecondary)));
    drawTrackedText (g, status.title, { 40.0f, y, W - 80.0f, 30.0f }, TextStyleId::preset, juce::Justification::centred);

    g.setColour (token (ColourToken::textSecondary));
    g.setFont (plainFont (15.0f));
    g.drawText (status.detail, juce::Rectangle<float> (40.0f, y + 30.0f, W - 80.0f, 22.0f), juce::Justification::centred, true);
}

} // namespace vesperon::ui::v2
