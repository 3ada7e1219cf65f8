/*
 * Formats parameter values as short text and shows them in a readout of two rows, a label over the
 * value. The attachment formats the value again on every parameter change, and once at
 * construction. When the readout is interactive, a press opens a host gesture. Vertical drags then
 * move the normalised value from where the press began, and mouseUp or the destructor closes the
 * gesture. A double-click resets the value to its default. A hover amount, advanced by animation
 * ticks, brightens the label.
 */
#include "ValueReadout.h"

#include "TextStyles.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace vesperon::ui
{
juce::String formatFixed (double value, int decimals)
{
    std::ostringstream out;
    // The classic locale keeps a period as the decimal mark whatever the user's locale, so
    // formatFixed (1234.5, 1) always gives "1234.5".
    out.imbue (std::locale::classic());
    out.setf (std::ios::fixed, std::ios::floatfield);
    out.precision (decimals);
    out << value;
    return out.str();
}

// Examples: 2.5 gives "2", 3.5 gives "4" and -0.4 gives "0".
juce::String formatWhole (float value)
{
    // nearbyint rounds in the current mode, which is to nearest with halves to even.
    return juce::String (static_cast<long long> (std::nearbyint (static_cast<double> (value))));
}

float verticalDragValue (const juce::MouseEvent& e, float startValue, float pixelsPerRange, float finePixelsPerRange)
{
    // The offset is rounded to whole pixels and subtracted, so dragging up raises the value.
    // Example: starting at 0.5 and dragging 40 pixels up at 200 pixels per range gives 0.5 +
    // 40/200 = 0.7. The result is clamped to 0..1, and Shift uses the fine rate.
    const auto dy = static_cast<float> (std::nearbyint (static_cast<double> (e.position.y - e.mouseDownPosition.y)));
    return juce::jlimit (0.0f, 1.0f, startValue - dy / (e.mods.isShiftDown() ? finePixelsPerRange : pixelsPerRange));
}

namespace
{
// The plain value a parameter holds. The framework's own parameter types keep it as it
// was set, so a default of 1000 ms stays 1000 rather than the 999.9999 a trip through
// a skewed range gives back; any other kind is mapped from its normalised value.
float plainValueOf (const juce::RangedAudioParameter& parameter, float normalised)
{
    // The stored value is snapped to the range's legal values, so an interval or step still
    // applies.
    if (auto* f = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return parameter.getNormalisableRange().snapToLegalValue (f->get());

    return parameter.convertFrom0to1 (normalised);
}
}

juce::String formatParameterValue (int row, const juce::RangedAudioParameter& parameter)
{
    const auto& definition = getParameterSpec (row);
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter.getValue());
    const auto v = plainValueOf (parameter, normalised);

    switch (definition.kind)
    {
        case ParameterKind::Choice:
        {
            const auto choices = getChoiceList (definition.choiceList);
            // The plain value is rounded to an index, and an index outside the list shows as empty
            // text.
            const auto index = static_cast<int> (std::round (v));
            return juce::isPositiveAndBelow (index, choices.size()) ? choices[index] : juce::String();
        }

        case ParameterKind::Bool:
            return normalised >= 0.5f ? "ON" : "OFF";

        case ParameterKind::Float:
        case ParameterKind::Int:
            break;
    }

    const juce::String unit (definition.suffix);

    // The high-pass row reads OFF at 20.5 or below, and the low-pass row at 19990 or above, before
    // any unit is looked at.
    if ((row == row::highPass && v <= 20.5f) || (row == row::lowPass && v >= 19990.0f))
        return "OFF";

    // Units are tested in this order and by substring, ignoring case except for %. For example,
    // 1500 ms gives "1.50 s" and 250 gives "250 ms".
    if (unit.containsIgnoreCase ("ms"))
        return v >= 1000.0f ? formatFixed (static_cast<double> (v / 1000.0f), 2) + " s" : formatWhole (v) + " ms";

    if (unit.containsIgnoreCase ("st"))
        return formatWhole (v) + " st";

    if (unit.containsIgnoreCase ("Hz"))
    {
        // For example, 4.5 Hz gives "4.50 Hz", 2500 gives "2.50 kHz" and 440 gives "440 Hz".
        if (v < 10.0f)
            return formatFixed (static_cast<double> (v), 2) + " Hz";

        if (v >= 1000.0f)
            return formatFixed (static_cast<double> (v / 1000.0f), 2) + " kHz";

        return formatWhole (v) + " Hz";
    }

    if (unit.containsIgnoreCase ("dB"))
        return formatFixed (static_cast<double> (v), 1) + " dB";

    if (unit.contains ("%"))
        return formatWhole (v) + " %";

    return formatFixed (static_cast<double> (v), 2);
}

ValueReadout::ValueReadout (UIContext& c, int r, const juce::String& text)
    : AnimatedComponent (c.animation), row (r)
{
    // Without a valid row or a matching parameter there is no attachment, so the readout shows
    // only text set from outside and cannot be dragged or reset.
    if (r >= 0 && r < numParameterSpecs)
        parameter = dynamic_cast<juce::RangedAudioParameter*> (c.parameters.getParameter (getParameterSpec (r).id));

    label = text;

    if (label.isEmpty() && r >= 0 && r < numParameterSpecs)
        label = juce::String (getParameterSpec (r).name).toUpperCase();

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float) { refreshValueText(); }, nullptr);
        attachment->sendInitialUpdate();
    }
}

ValueReadout::~ValueReadout()
{
    // Torn down mid-drag (the editor closing): the host still gets its gesture end.
    endDrag();
}

void ValueReadout::setInteractive()
{
    interactive = true;
    setInterceptsMouseClicks (true, true);
}

void ValueReadout::setLabel (const juce::String& text)
{
    if (text == label)
        return;

    label = text;
    repaint();
}

void ValueReadout::setValueText (const juce::String& text)
{
    if (text == valueText)
        return;

    valueText = text;
    repaint();
}

void ValueReadout::refreshValueText()
{
    if (parameter != nullptr)
        setValueText (formatParameterValue (row, *parameter));
}

void ValueReadout::mouseEnter (const juce::MouseEvent&)
{
    if (interactive)
        hover.animateTo (1.0f, ThemeManager::instance().motion.hover, easeOutQuart);
}

void ValueReadout::mouseExit (const juce::MouseEvent&)
{
    hover.animateTo (0.0f, ThemeManager::instance().motion.hover, easeOutQuart);
}

void ValueReadout::mouseDown (const juce::MouseEvent&)
{
    if (! interactive || attachment == nullptr || dragging)
        return;

    dragging = true;
    // The start value is kept normalised, and each drag step measures from it rather than from the
    // last drag position.
    dragStartValue = parameter->getValue();
    attachment->beginGesture();
}

void ValueReadout::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto v = verticalDragValue (e, dragStartValue, pixelsPerRange, finePixelsPerRange);
    attachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (v));
}

void ValueReadout::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void ValueReadout::endDrag()
{
    // The flag makes a second call harmless when mouseUp and the destructor both reach here, and
    // it keeps an end from going out without a begin.
    if (! dragging)
        return;

    dragging = false;

    if (attachment != nullptr)
        attachment->endGesture();
}

void ValueReadout::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! interactive || attachment == nullptr)
        return;

    const auto defaultValue = parameter->getDefaultValue();

    if (dragging)
    {
        // The press of this double-click has a gesture open already: the reset joins
        // it, and the rest of the drag goes on from the default.
        dragStartValue = defaultValue;
        attachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (defaultValue));
        return;
    }

    attachment->setValueAsCompleteGesture (parameter->convertFrom0to1 (defaultValue));
}

void ValueReadout::paint (juce::Graphics& g)
{
    const auto& theme = ThemeManager::instance();
    const auto w = getWidth(), h = getHeight();
    const juce::Rectangle<int> labelRow (0, 0, w, h / 2);
    // An odd height gives the extra pixel to the value row, so 41 pixels split into 20 and 21.
    const juce::Rectangle<int> valueRow (0, h / 2, w, h - h / 2);

    g.setColour (theme.colour (ColourToken::textSecondary).interpolatedWith (theme.colour (ColourToken::textPrimary), hover.current));
    drawTrackedText (g, label, labelRow.toFloat(), TextStyleId::control, justification);

    g.setColour (theme.colour (ColourToken::textPrimary));
    drawTrackedText (g, valueText, valueRow.toFloat(), TextStyleId::value, justification);
}

std::unique_ptr<juce::AccessibilityHandler> ValueReadout::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::label);
}

bool ValueReadout::animationTick (double dt)
{
    return hover.advance (dt);
}
}
