#pragma once

// What the control tests share: a real processor behind a UI context, an animation
// manager on a clock the test steps, a listener that records every parameter's
// gestures, and synthetic mouse and key events.
#include "MessageLoop.h"
#include "UIContext.h"
#include "VesperonProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace vesperon::test
{
struct ManualClock final : MonotonicClock
{
    std::int64_t ticks = 5000;
    std::int64_t now() const override { return ticks; }
    std::int64_t ticksPerSecond() const override { return 1000; }
};

// Every begin and end of gesture on every parameter, as the host sees them; a begin
// inside an open gesture, or an end without one, is a fault of its own.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override { ++changes[index]; }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& open = openGestures[index];

        if (starting)
        {
            ++begins;
            nested |= open > 0;
            ++open;
        }
        else
        {
            ++ends;
            unmatched |= open == 0;
            open = std::max (0, open - 1);
        }
    }

    int stillOpen() const
    {
        int n = 0;
        for (const auto& [index, open] : openGestures)
            n += open;
        return n;
    }

    // One begin and one end per gesture, never nested, none left open.
    ::testing::AssertionResult balanced() const
    {
        if (nested || unmatched || stillOpen() != 0 || begins != ends)
            return ::testing::AssertionFailure() << begins << " begins, " << ends << " ends, " << stillOpen() << " open"
                                                 << (nested ? ", nested" : "") << (unmatched ? ", unmatched end" : "");
        return ::testing::AssertionSuccess();
    }

    int changesOf (int index) const
    {
        const auto it = changes.find (index);
        return it == changes.end() ? 0 : it->second;
    }

    juce::AudioProcessor& processor;
    int begins = 0, ends = 0;
    bool nested = false, unmatched = false;
    std::map<int, int> openGestures, changes;
};

struct ControlFixture : ::testing::Test
{
    VesperonProcessor processor;
    ManualClock clock;
    ui::AnimationManager animation { clock };
    ui::UIContext context = ui::makeUIContext (processor, animation);
    GestureRecorder gestures { processor };

    // Steps the animation clock, one frame at a time.
    void advance (double seconds)
    {
        const auto frames = std::max (1, static_cast<int> (std::ceil (seconds * 100.0)));
        for (int i = 0; i < frames; ++i)
        {
            clock.ticks += static_cast<std::int64_t> (std::llround (seconds * 1000.0 / frames));
            animation.tick();
        }
    }

    float plain (int r) const { return processor.parameterCache.values[static_cast<size_t> (r)]->load(); }

    juce::RangedAudioParameter& parameterAt (int r)
    {
        return *processor.parameters.getParameter (getParameterSpec (r).id);
    }

    void setPlain (int r, float value)
    {
        auto& p = parameterAt (r);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // The undo history is filled from the parameter state's own timer.
    bool waitForUndoStep (const juce::String& name)
    {
        return pumpUntil ([&] { return processor.undoManager.canUndo() && processor.undoManager.getUndoDescription() == name; },
                          5000);
    }
};

inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                 int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             { x, y },
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &c,
             &c,
             now,
             { x, y },
             now,
             clicks,
             dragged };
}

inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

// The framework's order of a double-click: two presses and releases, then the
// double-click itself.
template <typename ComponentType>
void doubleClick (ComponentType& c, float x, float y)
{
    c.mouseDown (mouseAt (c, x, y));
    c.mouseUp (mouseAt (c, x, y));
    c.mouseDown (mouseAt (c, x, y, juce::ModifierKeys::leftButtonModifier, 2));
    c.mouseUp (mouseAt (c, x, y, juce::ModifierKeys::leftButtonModifier, 2));
    c.mouseDoubleClick (mouseAt (c, x, y, juce::ModifierKeys::leftButtonModifier, 2));
}

// Paints a component alone into an image at a scale, the way the editor's
// transform scales it.
inline juce::Image paintAtScale (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (c.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (c.getHeight()) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}
}
