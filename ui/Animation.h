#pragma once

#include "MonotonicClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vesperon::ui
{
float easeOutQuart (float x);
float easeOutQuad (float x);

// Equal within the float epsilon relative to the larger magnitude, or within the
// smallest normal float (the framework's default tolerance in later versions).
bool approximatelyEqual (float a, float b);
bool approximatelyEqual (double a, double b);

// One frame timer per editor: each frame hands every registered listener the time
// since the previous frame and repaints those that ask for it.
class AnimationManager : private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        // Advances by dt seconds; true asks to be repainted.
        virtual bool animationTick (double dt) = 0;
        virtual juce::Component* getAnimatedComponent() = 0;

        // A rectangle without width or height means the whole component.
        virtual juce::Rectangle<int> getRepaintArea() = 0;
    };

    // The clock must outlive the manager; tests pass one they step themselves.
    explicit AnimationManager (const MonotonicClock& clock = systemMonotonicClock());
    ~AnimationManager() override;

    // Clamped to 15..144 frames per second.
    void setFrameRate (int fps);
    int getFrameRate() const { return frameRate; }
    int getFrameIntervalMs() const { return getTimerInterval(); }
    bool isRunning() const { return isTimerRunning(); }

    // Stops the frames until setFrameRate starts them again.
    void stop() { stopTimer(); }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // One frame.
    void tick();

private:
    void timerCallback() override;

    const MonotonicClock& clock;
    std::vector<Listener*> listeners;
    std::int64_t lastReading = 0;
    int frameRate = 60;

    JUCE_DECLARE_NON_COPYABLE (AnimationManager)
};

// The base of every animated control: registered with its manager from its
// construction to its destruction, repainted whole when it asks.
class AnimatedComponent : public juce::Component,
                          public AnimationManager::Listener
{
public:
    explicit AnimatedComponent (AnimationManager& manager);
    ~AnimatedComponent() override;

    juce::Component* getAnimatedComponent() override { return this; }
    juce::Rectangle<int> getRepaintArea() override { return {}; }

    // Shows the host's own menu for the parameter at the mouse; false when the host
    // offers none (or the component is not inside a plug-in editor).
    bool showHostParameterMenu (const juce::AudioProcessorParameter* parameter);

protected:
    AnimationManager& animationManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedComponent)
};

using EasingFunction = float (*) (float);

// One eased quantity of a control, at rest at 0 until asked to move.
struct AnimatedValue
{
    float start = 0.0f;
    float current = 0.0f;
    float target = 0.0f;
    double elapsed = 0.0;
    double duration = 0.0001;
    EasingFunction easing = easeOutQuart;
    bool running = false;

    // Starts or retargets; the same target again keeps a running animation's timing.
    void animateTo (float newTarget, double durationSeconds, EasingFunction easingFunction);

    // True when current changed.
    bool advance (double dt);
};
}
