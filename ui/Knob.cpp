/*
 * A rotary control bound to one parameter through a ParameterAttachment: drags, the wheel, arrow
 * keys, double-clicks and screen-reader requests all become attachment gestures, and the
 * attachment's callback (refreshValue) refreshes the value text and animates displayValue, which
 * paint draws. mouseDown opens an undo transaction and a gesture and sets dragging; endDrag is the
 * one place that closes them, and while dragging is set the other inputs either join that gesture
 * or stand aside. Painting splits into a body and a cap, cached by drawLayer under keys of every
 * colour and flag their painters read, and live parts (value arc, pointer, focus ring, readout,
 * text) painted each time.
 */
#include "Knob.h"

#include "AccentScope.h"
#include "KeyboardFocus.h"
#include "LayerCache.h"
#include "TextStyles.h"
#include "ValueReadout.h"

#include <cmath>

namespace vesperon::ui
{
namespace
{
// The whole sweep in radians from value 0 to value 1; halfTravel is exactly half of it, so
// knobAngle maps 0.5 to angle 0, which onCircle puts straight above the centre.
constexpr float travel = 4.6076694f;
constexpr float halfTravel = 2.3038347f;
constexpr float lightFrom = 3.5779250f;  // 205 degrees
constexpr float lightTo = 5.5850534f;    // 320 degrees
constexpr double focusSeconds = 0.12;

bool daylight() { return ThemeManager::instance().isDaylight; }

juce::Colour token (ColourToken t) { return ThemeManager::instance().colour (t); }

// Black at strength alpha; the daylight skin's shading is a fifth of the dark one.
juce::Colour shade (float alpha)
{
    // The strength is scaled before conversion: shade (0.62f) asks for 0.124 in daylight and 0.62
    // otherwise.
    return juce::Colour (static_cast<juce::uint8> (0), 0, 0, alphaFromFraction (alpha * (daylight() ? 0.2f : 1.0f)));
}

juce::Colour alphaTimes (juce::Colour c, float k)
{
    // Scales the existing alpha rather than replacing it, capped at 255 so a factor above 1 cannot
    // wrap the byte; alpha 255 with k 0.22 gives round (56.1) = 56.
    return c.withAlpha (static_cast<juce::uint8> (juce::jmin (255, juce::roundToInt (static_cast<float> (c.getAlpha()) * k))));
}

// The light skin's fixed colours stand in for some bakelite tokens.
juce::Colour lift() { return daylight() ? juce::Colours::white : token (ColourToken::bakeliteLift); }
juce::Colour base() { return daylight() ? juce::Colour (0xffe9e8ee) : token (ColourToken::bakeliteBase); }
juce::Colour deep() { return daylight() ? juce::Colour (0xffd4d2db) : token (ColourToken::bakeliteDeep); }

juce::Point<float> onCircle (float cx, float cy, float r, float angle)
{
    // Angles run clockwise from 12 o'clock because y grows downward: angle 0 gives (cx, cy - r),
    // and half pi gives (cx + r, cy), the same convention addCentredArc uses, so points and arcs
    // agree.
    return { cx + r * std::sin (angle), cy - r * std::cos (angle) };
}

juce::Path arc (float cx, float cy, float r, float from, float to)
{
    juce::Path p;
    p.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
    return p;
}

juce::Rectangle<float> circle (float left, float top, float diameter)
{
    return { left, top, diameter, diameter };
}

// Butt ends stop the light arcs exactly at lightFrom and lightTo.
const juce::PathStrokeType hairline (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

// The groove and the value arc share one stroke.
juce::PathStrokeType grooveStroke (float u)
{
    // Three design units wide with a floor of one pixel: on a 24-pixel knob u is 0.25, and 0.75 is
    // raised to 1.
    return { juce::jmax (3.0f * u, 1.0f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// The cap's face colour, from which its lit and shaded steps are made.
juce::Colour capTone()
{
    return daylight() ? juce::Colour (0xfff6f5f9) : token (ColourToken::steel).withMultipliedSaturation (0.12f);
}
}

float knobAngle (float value)
{
    // Out-of-range values pin at the ends: 0 gives -halfTravel, 1 gives +halfTravel, 0.5 gives 0,
    // and 1.3 is treated as 1.
    return juce::jlimit (0.0f, 1.0f, value) * travel - halfTravel;
}

//==============================================================================
// What a screen reader reads and sets: the normalised value, its text, and a range
// of 0..1 in hundredths.
class KnobValue : public juce::AccessibilityValueInterface
{
public:
    explicit KnobValue (UlvakKnob& k) : knob (k) {}

    bool isReadOnly() const override { return false; }
    // Reads the parameter, not displayValue, so a reader gets the settled value even while the
    // pointer is still gliding.
    double getCurrentValue() const override { return static_cast<double> (knob.getNormalisedValue()); }
    juce::String getCurrentValueAsString() const override { return knob.getValueText(); }

    // A value that is no finite number leaves the parameter as it is; NaN would pass the clamp.
    void setValue (double x) override
    {
        if (std::isfinite (x))
            knob.setNormalisedValue (static_cast<float> (juce::jlimit (0.0, 1.0, x)));
    }

    // The parameter reads text that gives no finite number as the value it stands at.
    void setValueAsString (const juce::String& text) override
    {
        // Without a parameter the text is dropped; otherwise the result still goes through
        // setNormalisedValue's clamp and its gesture rule.
        if (auto* p = knob.getParameter())
            knob.setNormalisedValue (p->getValueForText (text));
    }

    AccessibleValueRange getRange() const override { return { { 0.0, 1.0 }, 0.01 }; }

private:
    UlvakKnob& knob;
};

class KnobHandler : public juce::AccessibilityHandler
{
public:
    // A slider with no actions of its own: all setting goes through the KnobValue interface, and
    // the title is read from the knob each time, so a later setLabel is heard.
    explicit KnobHandler (UlvakKnob& k)
        : juce::AccessibilityHandler (k, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                      Interfaces { std::make_unique<KnobValue> (k) }),
          knob (k)
    {
    }

    juce::String getTitle() const override { return knob.getLabel(); }

private:
    UlvakKnob& knob;
};

//==============================================================================
UlvakKnob::UlvakKnob (UIContext& c, int r) : AnimatedComponent (c.animation), context (&c), row (r)
{
    // Needed for the arrow keys to reach keyPressed and for the focus ring to appear.
    setWantsKeyboardFocus (true);

    // A row outside the spec table leaves parameter null; then no attachment is made, every edit
    // path returns early, and getValueText gives an empty string.
    if (r >= 0 && r < numParameterSpecs)
    {
        // A parameter of any other type also leaves the pointer null.
        parameter = dynamic_cast<juce::RangedAudioParameter*> (c.parameters.getParameter (getParameterSpec (r).id));
        label = juce::String (getParameterSpec (r).name).toUpperCase();
    }

    if (parameter != nullptr)
    {
        // The callback runs for every change, whether from the host, this knob or an undo, so
        // valueText and the animation target always follow the parameter; no undo manager is given
        // here, as the knob opens its own transactions through the context.
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float) { refreshValue(); }, nullptr);
        // This fires refreshValue once, filling valueText, but also starts an animation from
        // displayValue's default, which the lines below cancel.
        attachment->sendInitialUpdate();

        // The first picture shows the value at rest: no animation at construction.
        const auto v = parameter->getValue();
        // Setting start, current and target together and marking the time used up snaps the
        // display to the parameter.
        displayValue.start = displayValue.current = displayValue.target = v;
        displayValue.elapsed = displayValue.duration;
        displayValue.running = false;
    }
}

UlvakKnob::~UlvakKnob()
{
    // The editor may close with a drag under way: the host still sees the end.
    endDrag (false);
}

void UlvakKnob::setLabel (const juce::String& text)
{
    label = text;
    repaint();
}

void UlvakKnob::setLabelAbove()
{
    // Layout 1 puts the label above and the value below the knob, in both knobArea and paint; a
    // repeat call does not repaint.
    if (layout == 1)
        return;

    layout = 1;
    repaint();
}

void UlvakKnob::showLabelArea()
{
    labelAreaShown = true;
    repaint();
}

void UlvakKnob::setBipolar()
{
    if (bipolar)
        return;

    // A bipolar knob draws its value arc from 0.5, the top, instead of from 0.
    bipolar = true;
    repaint();
}

juce::String UlvakKnob::getValueText() const
{
    return parameter != nullptr ? formatParameterValue (row, *parameter) : juce::String();
}

float UlvakKnob::getNormalisedValue() const
{
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

juce::Rectangle<int> UlvakKnob::knobArea() const
{
    const auto w = getWidth(), h = getHeight();

    if (layout == 1)
    {
        // Layout 1 keeps 20 pixels above and 20 below, and the square is centred in what is left:
        // w 80, h 120 gives b 80, side 80 and the rectangle (0, 20, 80, 80).
        const auto b = juce::jmax (h - 40, 0);
        const auto side = juce::jmin (b, w);
        return { w / 2 - side / 2, 20 + b / 2 - side / 2, side, side };
    }

    // The default keeps 34 pixels below for value and label and never goes negative: w 60, h 80
    // gives side 46 at (7, 0).
    const auto side = juce::jmax (juce::jmin (h - 34, w), 0);
    return { w / 2 - side / 2, 0, side, side };
}

void UlvakKnob::refreshValue()
{
    valueText = getValueText();
    // Runs for host automation too, so every change glides over the theme's instant motion rather
    // than jumping.
    displayValue.animateTo (getNormalisedValue(), ThemeManager::instance().motion.instant, easeOutQuad);
    repaint();
}

void UlvakKnob::notifyUserChange()
{
    if (onUserChange)
        onUserChange();
}

void UlvakKnob::setNormalisedValue (float value)
{
    if (attachment == nullptr)
        return;

    // The attachment takes plain values, so the clamped normalised value is converted first.
    const auto plain = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value));

    // A gesture is open while dragging: a second one inside it would nest.
    if (dragging)
        attachment->setValueAsPartOfGesture (plain);
    else
        attachment->setValueAsCompleteGesture (plain);
}

//==============================================================================
void UlvakKnob::mouseEnter (const juce::MouseEvent&)
{
    hover.animateTo (1.0f, ThemeManager::instance().motion.hover, easeOutQuart);
}

void UlvakKnob::mouseExit (const juce::MouseEvent&)
{
    hover.animateTo (0.0f, ThemeManager::instance().motion.hover, easeOutQuart);
    // Clearing the tilt lets the cap go back to its cached layer, which paint allows only with the
    // tilt at the origin.
    tilt = {};
}

void UlvakKnob::mouseDown (const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;

    // Checked before the drag test, so a right-click opens the host's menu even during a drag and
    // leaves that drag alone.
    if (e.mods.isRightButtonDown())
    {
        showHostParameterMenu (parameter);
        return;
    }

    // A second button pressed during a drag belongs to the drag already under way.
    if (dragging || attachment == nullptr)
        return;

    // The transaction is opened before any value moves, so the whole drag undoes as one step.
    context->beginUndoTransaction (row);
    dragging = true;
    // Normalised; verticalDragValue measures the drag from it, and a double-click during the drag
    // may reset it.
    dragStartValue = parameter->getValue();
    // Where the press happened, not where the pointer is by the time the press is
    // handled: a pointer already moving on would be put back at the wrong place.
    pressScreenPosition = e.source.getLastMouseDownPosition();
    press.animateTo (1.0f, ThemeManager::instance().motion.press, easeOutQuart);
    // Kept so endDrag can switch unbounded movement off even when no mouseUp arrives, as in focus
    // loss or destruction.
    dragSource = e.source;
    // The drag can run past the screen's edges; endDrag puts the pointer back at
    // pressScreenPosition.
    e.source.enableUnboundedMouseMovement (true);
    // Opened last, once dragging is set; endDrag's endGesture is its only match.
    attachment->beginGesture();
}

void UlvakKnob::mouseDrag (const juce::MouseEvent& e)
{
    // A press that opened no drag (right-click, no attachment, a second button) moves nothing.
    if (! dragging)
        return;

    const auto v = verticalDragValue (e, dragStartValue, pixelsPerTravel, finePixelsPerTravel);
    attachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (v));

    // A drag event that lands back on the start value does not notify.
    if (! approximatelyEqual (v, dragStartValue))
        notifyUserChange();

    const auto centre = knobArea().toFloat().getCentre();
    // The pointer's offset from the centre, times 0.08, capped at 3 pixels each way: 50 pixels
    // right and 20 up gives (3, -1.6); it moves the dome's highlight and keeps the cap painted
    // live.
    tilt = { juce::jlimit (-3.0f, 3.0f, (e.position.x - centre.x) * 0.08f),
             juce::jlimit (-3.0f, 3.0f, (e.position.y - centre.y) * 0.08f) };
}

void UlvakKnob::mouseUp (const juce::MouseEvent&)
{
    endDrag (true);
}

// Clearing dragging first makes repeat calls return early, so the destructor, mouseUp and
// focusLost may all call this and only the first acts.
void UlvakKnob::endDrag (bool putPointerBack)
{
    if (! dragging)
        return;

    dragging = false;
    press.animateTo (0.0f, ThemeManager::instance().motion.press, easeOutQuart);
    tilt = {};

    if (dragSource.has_value())
    {
        // Unbounded movement is switched off before the pointer is placed, so it is placed in
        // screen coordinates.
        dragSource->enableUnboundedMouseMovement (false);

        // Only a knob on screen has a pointer to give back.
        if (putPointerBack && getPeer() != nullptr)
            dragSource->setScreenPosition (pressScreenPosition);

        dragSource.reset();
    }

    if (attachment != nullptr)
        attachment->endGesture();
}

void UlvakKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (attachment == nullptr)
        return;

    // Normalised, as setNormalisedValue expects.
    const auto defaultValue = parameter->getDefaultValue();

    if (dragging)
    {
        // The press of this double-click opened the gesture and named the transaction:
        // the reset joins both, and the drag goes on from the default.
        dragStartValue = defaultValue;
    }
    else
    {
        context->beginUndoTransaction (row);
    }

    // Inside a drag this joins the open gesture, otherwise it is a complete gesture; it notifies
    // even when the value already sat at the default.
    setNormalisedValue (defaultValue);
    notifyUserChange();
}

void UlvakKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // While the button is held the drag owns the value.
    if (attachment == nullptr || dragging)
        return;

    // Each wheel event is its own undo step; dragStartValue is free to hold the old value here,
    // since no drag is open.
    context->beginUndoTransaction (row);
    dragStartValue = parameter->getValue();
    // A deltaY of 0.1 moves the value by 0.025, and the clamp stops it at either end.
    const auto v = juce::jlimit (0.0f, 1.0f, dragStartValue + wheel.deltaY * wheelSensitivity);
    setNormalisedValue (v);

    if (! approximatelyEqual (v, dragStartValue))
        notifyUserChange();
}

bool UlvakKnob::keyPressed (const juce::KeyPress& key)
{
    if (attachment == nullptr)
        return false;

    const auto mods = key.getModifiers();

    // Ctrl and Alt combinations are passed on to other key handlers.
    if (mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();
    float direction = 0.0f;

    // Up and right raise the value, down and left lower it.
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        direction = 1.0f;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        direction = -1.0f;
    else
        return false;

    // While the button is held the drag owns the value; the key is still taken.
    if (dragging)
        return true;

    const auto old = parameter->getValue();
    // Fifty presses cross the whole range, or five hundred with Shift; from 0.99 one press gives
    // 1.0, and at 1.0 a press changes nothing and notifies no one but is still taken.
    const auto v = juce::jlimit (0.0f, 1.0f, old + direction * (mods.isShiftDown() ? fineKeyStep : keyStep));
    setNormalisedValue (v);

    if (! approximatelyEqual (v, old))
        notifyUserChange();

    return true;
}

void UlvakKnob::focusGained (FocusChangeType)
{
    // The ring fades in only when keyboardFocusGained returns true; it always fades out on loss.
    if (keyboardFocusGained (*this))
        focus.animateTo (1.0f, focusSeconds, easeOutQuart);
}

void UlvakKnob::focusLost (FocusChangeType)
{
    keyboardFocusLost (*this);
    focus.animateTo (0.0f, focusSeconds, easeOutQuart);

    // The window went away under the pointer (or something took the keys): the
    // release may never reach us, so the gesture ends here.
    endDrag (true);
}

std::unique_ptr<juce::AccessibilityHandler> UlvakKnob::createAccessibilityHandler()
{
    return std::make_unique<KnobHandler> (*this);
}

bool UlvakKnob::animationTick (double dt)
{
    // Every value advances, so none of them is left behind by a short-circuit.
    const auto a = hover.advance (dt);
    const auto b = press.advance (dt);
    const auto c = focus.advance (dt);
    const auto d = displayValue.advance (dt);
    return a || b || c || d;
}

//==============================================================================
namespace
{
// The bezel and the groove: below the value arc, the same at every value.
void paintKnobBody (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x0 = area.getX(), y0 = area.getY();
    // Drawing uses a 96-unit design square: u is pixels per unit and the centre sits at 48 units,
    // so a 48-pixel area gives u 0.5 and centre (24, 24).
    const auto u = area.getWidth() / 96.0f;
    const auto cx = x0 + 48.0f * u, cy = y0 + 48.0f * u;

    // Drop shadow, bezel, its outline and its light.
    g.setColour (shade (0.62f));
    g.fillEllipse (circle (x0 + 4.0f * u, y0 + 6.0f * u, 88.0f * u));

    {
        // Radial: controlWell from the centre point, 43 units down, out to 0.72 of the radius,
        // then towards canvas at 86 units.
        juce::ColourGradient bezel (token (ColourToken::controlWell), cx, y0 + 43.0f * u,
                                    token (ColourToken::canvas), cx, y0 + 86.0f * u, true);
        bezel.addColour (0.72, token (ColourToken::controlWell));
        g.setGradientFill (bezel);
        g.fillEllipse (circle (x0 + 5.0f * u, y0 + 5.0f * u, 86.0f * u));
    }

    g.setColour (shade (0.68f));
    // Inset half a pixel so the one-pixel line falls on whole pixels; jmax keeps tiny knobs from a
    // negative size.
    g.drawEllipse (circle (x0 + 5.0f * u + 0.5f, y0 + 5.0f * u + 0.5f, juce::jmax (86.0f * u - 1.0f, 0.0f)), 1.0f);

    g.setColour (alphaTimes (lift(), 0.22f));
    g.strokePath (arc (cx, cy, 43.0f * u, lightFrom, lightTo), hairline);

    // Same radius and ends as the value arc; stroked once in shade one unit lower and once in deep
    // on top, leaving a dark lower edge.
    const auto groove = arc (cx, cy, 44.0f * u, -halfTravel, halfTravel);
    g.setColour (shade (0.45f));
    g.strokePath (groove, grooveStroke (u), juce::AffineTransform::translation (0.0f, u));
    g.setColour (deep());
    g.strokePath (groove, grooveStroke (u));
}

// The cap, its dome and the hub: above the value arc, lifted by hovering and sunk by
// pressing; the dome's highlight follows the tilt.
void paintKnobCap (juce::Graphics& g, juce::Rectangle<float> area, float hv, float pr, juce::Point<float> tilt)
{
    const auto x0 = area.getX(), y0 = area.getY();
    const auto u = area.getWidth() / 96.0f;
    const auto cx = x0 + 48.0f * u, cy = y0 + 48.0f * u;
    // The cap moves down 2 units when fully pressed and up 1 when fully hovered: hv 1, pr 0 gives
    // cy - u; pr 1, hv 0 gives cy + 2u.
    const auto ccx = cx, ccy = cy + (2.0f * pr - hv) * u;
    const auto C = juce::Rectangle<float> (ccx - 38.0f * u, ccy - 38.0f * u, 76.0f * u, 76.0f * u);
    const auto pressed = pr > 0.5f;
    // The shadow drops 3 units at rest, 4 fully hovered, and 1 once the press passes half.
    const auto s = pressed ? u : (3.0f + hv) * u;
    g.setColour (shade (pressed ? 0.72f : 0.62f));
    g.fillEllipse (circle (C.getX() - u, C.getY() + s - u, 78.0f * u));

    const auto K = capTone();
    {
        juce::ColourGradient face (K.withMultipliedBrightness (0.88f), C.getX(), C.getY(),
                                   deep(), C.getRight(), C.getBottom(), false);
        face.addColour (0.24, lift().withMultipliedBrightness (0.72f + 0.08f * hv));
        face.addColour (0.63, base());
        g.setGradientFill (face);
        g.fillEllipse (C);
    }

    g.setColour (shade (0.86f));
    g.drawEllipse (circle (C.getX() + 0.5f, C.getY() + 0.5f, juce::jmax (76.0f * u - 1.0f, 0.0f)), 1.0f);

    const auto tickThickness = juce::jmax (0.85f * u, 0.65f);
    // 48 ticks at 7.5-degree steps on the rim; ticks 25 to 43, from 187.5 to 322.5 degrees
    // clockwise from the top, take the light colour and the rest take the shade.
    for (int i = 0; i < 48; ++i)
    {
        const auto a = juce::degreesToRadians (static_cast<float> (i) * 7.5f);
        const auto from = onCircle (ccx, ccy, 34.3f * u, a), to = onCircle (ccx, ccy, 37.1f * u, a);
        g.setColour (i >= 25 && i <= 43 ? alphaTimes (token (ColourToken::edgeTop), 0.24f) : shade (0.42f));
        g.drawLine ({ from, to }, tickThickness);
    }

    // The dome, with a highlight that follows the pointer while dragging.
    g.setColour (shade (0.84f));
    g.fillEllipse (circle (ccx - 32.0f * u, ccy - 32.0f * u, 64.0f * u));
    g.setColour (K.withMultipliedBrightness (0.82f));
    g.fillEllipse (circle (ccx - 31.0f * u, ccy - 31.0f * u, 62.0f * u));

    {
        // The highlight's centre is shifted by the tilt, at most 3 pixels each way.
        juce::ColourGradient dome (token (ColourToken::graphite700).brighter (0.05f + 0.06f * hv),
                                   ccx - 11.2f * u + tilt.x, ccy - 15.68f * u + tilt.y,
                                   token (ColourToken::graphite900), ccx + 28.0f * u, ccy + 28.0f * u, true);
        dome.addColour (0.52, base());
        g.setGradientFill (dome);
        g.fillEllipse (circle (ccx - 28.0f * u, ccy - 28.0f * u, 56.0f * u));
    }

    g.setColour (shade (0.86f));
    g.drawEllipse (circle (ccx - 28.0f * u + 0.5f, ccy - 28.0f * u + 0.5f, juce::jmax (56.0f * u - 1.0f, 0.0f)), 1.0f);
    g.setColour (alphaTimes (token (ColourToken::edgeTop), 0.26f + 0.1f * hv));
    g.strokePath (arc (ccx, ccy, 26.5f * u, lightFrom, lightTo), hairline);

    // The hub.
    g.setColour (shade (0.68f));
    g.fillEllipse (circle (ccx - 4.0f * u, ccy - 4.0f * u, 8.0f * u));
    g.setColour (alphaTimes (token (ColourToken::edgeTop), 0.2f));
    g.drawEllipse (circle (ccx - 4.0f * u + 0.5f, ccy - 4.0f * u + 0.5f, juce::jmax (8.0f * u - 1.0f, 0.0f)), 1.0f);
}

// What every shaded layer of the knob reads: the light skin's flag and its fixed colours.
LayerKey knobKey (LayerKind kind, juce::Rectangle<float> area)
{
    LayerKey key (kind);
    // Only the width stands for the size, as knobArea is square; the cache adds the transform and
    // pixel size itself, and each caller adds the other tokens its painter reads.
    key.add (area.getWidth()).add (daylight()).add (lift()).add (base()).add (deep());
    return key;
}
}

void UlvakKnob::paint (juce::Graphics& g)
{
    const AccentScope accent (this);
    const juce::Graphics::ScopedSaveState saved (g);

    const auto area = knobArea().toFloat();
    const auto x0 = area.getX(), y0 = area.getY();
    const auto u = area.getWidth() / 96.0f;
    const auto cx = x0 + 48.0f * u, cy = y0 + 48.0f * u;
    // The animated value, so arc and pointer glide while the parameter has already moved.
    const auto value = displayValue.current;
    const auto hv = hover.current, pr = press.current;

    // controlWell and canvas are the body's gradient tokens, the only ones knobKey does not
    // already cover.
    drawLayer (g, area, 1.0f, knobKey (LayerKind::knobBody, area).add (ColourToken::controlWell).add (ColourToken::canvas),
               [] (juce::Graphics& lg, juce::Rectangle<float> a) { paintKnobBody (lg, a); });

    const auto origin = bipolar ? 0.5f : 0.0f;

    // A value within 0.0005 of the origin draws neither arc nor end dot.
    if (std::abs (value - origin) > 0.0005f)
    {
        // Alpha 0.92 at rest, rising to 1 with the larger of press and hover.
        g.setColour (token (ColourToken::accent500).withAlpha (0.92f + 0.08f * juce::jmax (pr, hv)));
        g.strokePath (arc (cx, cy, 44.0f * u, knobAngle (origin), knobAngle (value)), grooveStroke (u));

        const auto end = onCircle (cx, cy, 44.0f * u, knobAngle (value));
        g.setColour (token (ColourToken::accent300));
        g.fillEllipse (juce::Rectangle<float> (4.0f * u, 4.0f * u).withCentre (end));
    }

    // Only a cap at rest, or held fully hovered or pressed, is kept: one in between
    // is on its way and painted as it stands.
    if (atRest (hv) && atRest (pr) && tilt.isOrigin())
    {
        // hv and pr enter the key, so the resting, hovered and pressed caps are separate images.
        auto key = knobKey (LayerKind::knobCap, area).add (hv).add (pr).add (capTone());

        for (const auto t : { ColourToken::edgeTop, ColourToken::graphite700, ColourToken::graphite900 })
            key.add (t);

        drawLayer (g, area, 1.0f, key, [hv, pr] (juce::Graphics& lg, juce::Rectangle<float> a)
        {
            // No tilt is passed, since this branch is reached only with the tilt at the origin.
            paintKnobCap (lg, a, hv, pr, {});
        });
    }
    else
    {
        paintKnobCap (g, area, hv, pr, tilt);
    }

    // The pointer, on the cap.
    const auto ccx = cx, ccy = cy + (2.0f * pr - hv) * u;

    {
        // Runs from 8 to 23 units out along the same angle, around the cap centre paintKnobCap
        // used, so the pointer moves with the cap.
        const auto a = knobAngle (value);
        const auto inner = onCircle (ccx, ccy, 8.0f * u, a), outer = onCircle (ccx, ccy, 23.0f * u, a);
        juce::Path pointer;
        pointer.startNewSubPath (inner);
        pointer.lineTo (outer);
        g.setColour (token (ColourToken::accent500));
        g.strokePath (pointer, juce::PathStrokeType (juce::jmax (3.0f * u, 1.0f), juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        // The tip grows from 1.9 to 2.4 units while dragging or past half hover, never below one
        // pixel.
        const auto r = dragging || hv > 0.5f ? juce::jmax (2.4f * u, 1.0f) : juce::jmax (1.9f * u, 1.0f);
        g.setColour (token (ColourToken::accent300));
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (outer));
    }

    if (focus.current > 0.0f)
    {
        g.setColour (token (ColourToken::accent500).withAlpha (0.82f * focus.current));
        // The ring lies 2 units inside the area; four marks sit 48 units out at top, right, bottom
        // and left, 2 by 6 at top and bottom and 6 by 2 at the sides.
        g.drawEllipse (circle (x0 + 2.0f * u, y0 + 2.0f * u, 92.0f * u), juce::jmax (2.0f * u, 1.0f));

        for (int quarter = 0; quarter < 4; ++quarter)
        {
            const auto at = onCircle (cx, cy, 48.0f * u, juce::MathConstants<float>::halfPi * static_cast<float> (quarter));
            const auto upright = quarter % 2 == 0;
            g.fillRect (juce::Rectangle<float> (upright ? 2.0f * u : 6.0f * u, upright ? 6.0f * u : 2.0f * u).withCentre (at));
        }
    }

    if (dragging)
    {
        // The readout is 58 units wide, centred, and 20 tall, ending at the top of the knob area.
        const juce::Rectangle<float> Q (cx - 29.0f * u, y0 - 20.0f * u, 58.0f * u, 20.0f * u);
        g.setColour (token (ColourToken::controlWell));
        g.fillRoundedRectangle (Q, 5.0f * u);
        g.setColour (alphaTimes (token (ColourToken::bakeliteLift), 0.28f));
        g.drawRoundedRectangle ({ Q.getX() + 0.5f, Q.getY() + 0.5f, juce::jmax (58.0f * u - 1.0f, 0.0f), juce::jmax (20.0f * u - 1.0f, 0.0f) },
                                5.0f * u, 1.0f);
        g.setColour (token (ColourToken::textPrimary));
        drawTrackedText (g, valueText, Q, TextStyleId::value, juce::Justification::centred);
    }

    // Label and value text.
    const auto W = getWidth(), H = getHeight();
    const auto labelColour = token (hv > 0.5f ? ColourToken::textPrimary : ColourToken::textSecondary);

    if (layout == 1)
    {
        // Label in the top 16 pixels, value in the bottom 16, both shrunk to fit a short
        // component.
        const auto labelHeight = juce::jmin (H, 16);
        const auto v = juce::jmin (H - labelHeight, 16);
        g.setColour (labelColour);
        drawTrackedText (g, label, juce::Rectangle<int> (0, 0, W, labelHeight).toFloat(), TextStyleId::control, juce::Justification::centred);
        g.setColour (token (ColourToken::textPrimary));
        drawTrackedText (g, valueText, juce::Rectangle<int> (0, H - v, W, v).toFloat(), TextStyleId::value, juce::Justification::centred);
    }
    else
    {
        const auto top = knobArea().getBottom() + 2;
        const auto rest = juce::jmax (H - top, 0);

        // The value row needs 14 pixels and the label 12 more: when the height sets the side, rest
        // is always 32, giving 16 each; w 60, h 120 gives side 60, top 62, rest 58, so the label
        // gets 42.
        if (rest >= 14)
        {
            const auto valueHeight = juce::jmin (rest, 16);
            g.setColour (token (ColourToken::textPrimary));
            drawTrackedText (g, valueText, juce::Rectangle<int> (0, top, W, valueHeight).toFloat(), TextStyleId::value, juce::Justification::centred);

            if (rest - valueHeight >= 12)
            {
                g.setColour (labelColour);
                drawTrackedText (g, label, juce::Rectangle<int> (0, top + valueHeight, W, rest - valueHeight).toFloat(),
                                 TextStyleId::control, juce::Justification::centred);
            }
        }
    }
}
}
