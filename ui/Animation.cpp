/*
 * Provides easing curves, tolerant float comparison and the frame loop that drives animated
 * controls. The manager's timer calls tick, which measures the clamped time since the last frame
 * and passes it to each registered listener's animationTick, then repaints the listeners that
 * report a change. AnimatedComponent registers itself with a manager for its lifetime, and
 * AnimatedValue holds one eased quantity that advance moves frame by frame.
 */
#include "Animation.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesperon::ui
{
float easeOutQuart (float x)
{
    // 1 - (1 - x)^4. At x = 0.5 this gives 1 - 0.0625 = 0.9375, so most of the motion happens
    // early.
    const auto inv = 1.0f - x;
    return 1.0f - inv * inv * inv * inv;
}

float easeOutQuad (float x)
{
    // At x = 0.5 this gives 1 - 0.25 = 0.75.
    const auto inv = 1.0f - x;
    return 1.0f - inv * inv;
}

bool approximatelyEqual (float a, float b) { return vesperon::nearlyEqual (a, b); }
bool approximatelyEqual (double a, double b) { return vesperon::nearlyEqual (a, b); }

// Seeding lastReading with the clock's current reading makes the first frame's dt count from
// construction, not from zero.
AnimationManager::AnimationManager (const MonotonicClock& c) : clock (c), lastReading (c.now())
{
    // Integer milliseconds: 1000 / 60 gives a 16 ms interval.
    startTimer (1000 / frameRate);
}

AnimationManager::~AnimationManager()
{
    stopTimer();
}

void AnimationManager::setFrameRate (int fps)
{
    fps = juce::jlimit (15, 144, fps);

    // Skips a restart only when already running at that rate, so a stopped manager restarts even
    // at the same rate.
    if (fps == frameRate && isTimerRunning())
        return;

    frameRate = fps;
    // At 144 fps, 1000 / 144 gives 6 ms.
    startTimer (1000 / fps);
}

void AnimationManager::addListener (Listener* listener)
{
    // A listener added twice is stepped only once per frame.
    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void AnimationManager::removeListener (Listener* listener)
{
    // Removes every copy of the listener.
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void AnimationManager::timerCallback()
{
    tick();
}

void AnimationManager::tick()
{
    const auto reading = clock.now();
    // Converts clock ticks to seconds. A reading earlier than the last one gives a negative dt,
    // which the clamp below turns into 0.
    auto dt = static_cast<double> (reading - lastReading) / static_cast<double> (clock.ticksPerSecond());
    lastReading = reading;

    // A stalled message thread never makes an animation jump by more than 0.1 s.
    dt = juce::jlimit (0.0, 0.1, dt);

    // Listeners may add or remove others (or themselves) while being stepped.
    const auto snapshot = listeners;

    for (auto* listener : snapshot)
    {
        // Skips listeners removed during this frame by an earlier listener. Listeners added during
        // the frame are not in the snapshot and start on the next frame.
        if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
            continue;

        if (! listener->animationTick (dt))
            continue;

        if (auto* component = listener->getAnimatedComponent())
        {
            const auto area = listener->getRepaintArea();

            // An empty area means the whole component is repainted.
            if (area.getWidth() > 0 && area.getHeight() > 0)
                component->repaint (area);
            else
                component->repaint();
        }
    }
}

AnimatedComponent::AnimatedComponent (AnimationManager& manager) : animationManager (manager)
{
    // Registration lasts exactly as long as the component, so the manager never steps a destroyed
    // control.
    animationManager.addListener (this);
}

AnimatedComponent::~AnimatedComponent()
{
    animationManager.removeListener (this);
}

bool AnimatedComponent::showHostParameterMenu (const juce::AudioProcessorParameter* parameter)
{
    if (parameter == nullptr)
        return false;

    // Each missing link (parameter, editor, host context, menu) returns false, so callers can show
    // their own menu instead.
    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (editor == nullptr)
        return false;

    auto* host = editor->getHostContext();

    if (host == nullptr)
        return false;

    auto menu = host->getContextMenuForParameter (parameter);

    if (menu == nullptr)
        return false;

    // Placed at the mouse position relative to the editor.
    menu->showNativeMenu (editor->getMouseXYRelative());
    return true;
}

void AnimatedValue::animateTo (float newTarget, double durationSeconds, EasingFunction easingFunction)
{
    // Retargeting to the same target after time has passed keeps the running timing. With elapsed
    // at 0, the animation restarts instead.
    if (approximatelyEqual (newTarget, target) && ! approximatelyEqual (elapsed, 0.0))
        return;

    // Starts from the current value, so a mid-flight retarget continues without a jump.
    start = current;
    target = newTarget;
    // The floor keeps elapsed / duration finite.
    duration = std::max (durationSeconds, 0.0001);
    easing = easingFunction;
    elapsed = 0.0;
    // A value already at its target does not run.
    running = ! approximatelyEqual (current, newTarget);
}

bool AnimatedValue::advance (double dt)
{
    if (! running)
        return false;

    elapsed += dt;
    // Example: with duration 0.2 s and elapsed 0.1 s, t = 0.5, so easeOutQuart puts current 93.75%
    // of the way to the target.
    const auto t = static_cast<float> (juce::jlimit (0.0, 1.0, elapsed / duration));

    const auto old = current;
    current = start + (target - start) * easing (t);

    if (t >= 1.0f)
    {
        // Lands exactly on the target, free of easing rounding.
        current = target;
        running = false;
    }

    // Reports false when a frame leaves the value where it was, so no repaint is requested.
    return ! approximatelyEqual (old, current);
}
}
