/*
 * Draws a row of labelled segments for a choice parameter and lets a click, drag or double-click
 * pick one. A pick goes through select, which opens an undo transaction and writes the index as
 * one complete gesture. The attachment's callback then starts the slide toward the new index,
 * whatever made the change. Paint places the highlight at the slide's current position, while the
 * label colours follow the parameter's index at once.
 */
#include "Segmented.h"

#include "AccentScope.h"
#include "ChoiceIndex.h"
#include "Painters.h"
#include "TextStyles.h"
#include "UIContext.h"

namespace vesperon::ui::v2
{
namespace
{
constexpr double restingSlideSeconds = 0.22;

juce::Colour token (ColourToken t) { return ThemeManager::instance().colour (t); }

// Each of red, green and blue scaled and truncated; the alpha stays.
juce::Colour scaledRgb (juce::Colour c, float k)
{
    const auto scale = [k] (juce::uint8 v) { return static_cast<juce::uint8> (static_cast<float> (v) * k); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}
}

Segmented::Segmented (UIContext& ctx, int parameterRow, juce::StringArray segmentLabels)
    : AnimatedComponent (ctx.animation), context (ctx), row (parameterRow), labels (std::move (segmentLabels))
{
    // An out-of-range row or a missing parameter leaves parameter null: the control then shows
    // index 0 and select does nothing.
    if (row >= 0 && row < numParameterSpecs)
        parameter = context.parameters.getParameter (getParameterSpec (row).id);

    if (parameter != nullptr)
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float) { onParameterChanged(); }, nullptr);

    const auto i = static_cast<float> (currentIndex());
    slide.start = slide.current = slide.target = i;
    // Elapsed equal to duration and running false: the highlight starts at rest on the current
    // index, with no slide on open.
    slide.duration = slide.elapsed = restingSlideSeconds;
    slide.easing = easeOutQuart;
    slide.running = false;

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Segmented::~Segmented()
{
    attachment.reset();
}

float Segmented::segmentWidth() const
{
    return static_cast<float> (juce::jmax (getWidth() - 1, 0)) / static_cast<float> (segmentCount());
}

int Segmented::currentIndex() const
{
    if (parameter == nullptr)
        return 0;

    // The parameter's choice index clamped to the labels, so extra choices fold onto the last
    // segment.
    return juce::jlimit (0, juce::jmax (labels.size() - 1, 0), currentChoiceIndex (*parameter));
}

int Segmented::segmentAt (float x) const
{
    // With a segment width of 100, x = 150.5 gives 1.5, so segment 1; x left of 0.5 truncates to
    // 0; the jmax keeps a zero width from dividing by zero.
    const auto i = static_cast<int> ((x - 0.5f) / juce::jmax (segmentWidth(), 1.0f));
    return juce::jlimit (0, juce::jmax (labels.size() - 1, 0), i);
}

void Segmented::select (int index)
{
    // Picking the segment already selected returns early, so it opens no empty undo step.
    if (attachment == nullptr || index == currentIndex())
        return;

    context.beginUndoTransaction (row);
    attachment->setValueAsCompleteGesture (static_cast<float> (index));
}

void Segmented::onParameterChanged()
{
    slide.animateTo (static_cast<float> (currentIndex()), ThemeManager::instance().motion.settle, easeOutQuart);
    repaint();
}

void Segmented::mouseDown (const juce::MouseEvent& e)
{
    // When the host menu does not open, the right click still selects.
    if (e.mods.isRightButtonDown() && showHostParameterMenu (parameter))
        return;

    select (segmentAt (e.position.x));
}

void Segmented::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    select (segmentAt (e.position.x));
}

void Segmented::mouseDoubleClick (const juce::MouseEvent&)
{
    if (parameter != nullptr)
        select (choiceIndex (*parameter, parameter->getDefaultValue()));
}

void Segmented::mouseMove (const juce::MouseEvent& e)
{
    const auto i = segmentAt (e.position.x);

    if (i == hoverIndex)
        return;

    hoverIndex = i;
    repaint();
}

void Segmented::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    repaint();
}

bool Segmented::animationTick (double dt)
{
    return slide.advance (dt);
}

void Segmented::paint (juce::Graphics& g)
{
    const AccentScope accent (this);

    const auto n = segmentCount();
    const auto w = static_cast<float> (juce::jmax (getWidth() - 1, 0));
    const auto h = static_cast<float> (juce::jmax (getHeight() - 1, 0));
    const auto r = juce::jmin (h / 2.0f, 8.0f);
    const auto s = w / static_cast<float> (n);
    const auto sel = currentIndex();
    const auto p = slide.current;

    paintGlassPanel (g, { 0.5f, 0.5f, w, h }, r);

    // The boundaries touching the highlight stay hidden, also while it slides.
    g.setColour (themeColour (ColourToken::edge, 0.45f));
    // Boundary i lies at i in segment units and the highlight's centre at p + 0.5; with p = 1,
    // boundaries 1 and 2 are 0.5 away and hidden, while boundary 3 is 1.5 away and drawn.
    for (int i = 1; i < n; ++i)
        if (std::abs (static_cast<float> (i) - 0.5f - p) >= 0.9f)
            g.fillRect (juce::Rectangle<float> (static_cast<float> (i) * s, 0.3f * h + 0.5f, 1.0f, 0.4f * h));

    const auto hx = p * s + 3.5f;
    const auto hw = juce::jmax (s - 6.0f, 0.0f), hh = juce::jmax (h - 6.0f, 0.0f);
    const auto hr = juce::jmax (r - 3.0f, 2.0f);

    // Three glow rings, widest and faintest first: k = 3 grows by 4.5 pixels at alpha 0.033, and k
    // = 1 grows by 1.5 at 0.1.
    for (int k = 3; k >= 1; --k)
    {
        const auto e = 1.5f * static_cast<float> (k);
        g.setColour (themeColour (ColourToken::accent500, 0.1f / static_cast<float> (k)));
        g.fillRoundedRectangle ({ hx - e, 3.5f - e, juce::jmax (hw + 2.0f * e, 0.0f), juce::jmax (hh + 2.0f * e, 0.0f) }, hr + e);
    }

    // A vertical gradient from accent400 at the top to accent500 darkened to 80 percent at the
    // bottom.
    juce::ColourGradient body (token (ColourToken::accent400), hx, 3.5f, scaledRgb (token (ColourToken::accent500), 0.8f), hx,
                               3.5f + hh, false);
    g.setGradientFill (body);
    g.fillRoundedRectangle ({ hx, 3.5f, hw, hh }, hr);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x47)));
    g.fillRect (juce::Rectangle<float> (hx + hr, 4.5f, hw - 2.0f * hr, 1.0f));

    for (int j = 0; j < n; ++j)
    {
        // The selected label turns white at once, from sel, even while the highlight is still
        // sliding toward it.
        g.setColour (j == sel ? juce::Colours::white
                              : token (j == hoverIndex ? ColourToken::textPrimary : ColourToken::textSecondary));
        drawTrackedText (g, labels[j], { static_cast<float> (j) * s + 0.5f, 0.5f, s, h }, TextStyleId::control,
                         juce::Justification::centred);
    }
}
}
