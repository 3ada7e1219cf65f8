#include "Animation.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesperon;
using namespace vesperon::ui;

namespace
{
struct ManualClock final : MonotonicClock
{
    std::int64_t ticks = 5000;
    std::int64_t now() const override { return ticks; }
    std::int64_t ticksPerSecond() const override { return 1000; }
    void advanceSeconds (double s) { ticks += static_cast<std::int64_t> (s * 1000.0); }
};

struct Recorder : AnimationManager::Listener
{
    std::vector<double> steps;
    std::function<void()> onTick;
    bool animationTick (double dt) override
    {
        steps.push_back (dt);
        if (onTick)
            onTick();
        return false;
    }
    juce::Component* getAnimatedComponent() override { return nullptr; }
    juce::Rectangle<int> getRepaintArea() override { return {}; }
};
}

TEST (AnimationManager, FrameRateClamps)
{
    struct Case
    {
        int fps, rate, intervalMs;
    };

    AnimationManager manager;
    EXPECT_EQ (manager.getFrameRate(), 60);
    EXPECT_EQ (manager.getFrameIntervalMs(), 16);
    EXPECT_TRUE (manager.isRunning());

    for (const auto& c : { Case { 0, 15, 66 }, Case { -5, 15, 66 }, Case { 15, 15, 66 }, Case { 30, 30, 33 },
                           Case { 60, 60, 16 }, Case { 144, 144, 6 }, Case { 1000, 144, 6 }, Case { 30, 30, 33 } })
    {
        manager.setFrameRate (c.fps);
        EXPECT_EQ (manager.getFrameRate(), c.rate) << c.fps;
        EXPECT_EQ (manager.getFrameIntervalMs(), c.intervalMs) << c.fps;
    }
}

TEST (AnimationManager, StepsAreClampedToATenthOfASecond)
{
    ManualClock clock;
    AnimationManager manager (clock);
    Recorder r;
    manager.addListener (&r);
    manager.addListener (&r); // one entry, stepped once per frame

    clock.advanceSeconds (2.0); // a blocked message thread
    manager.tick();
    clock.advanceSeconds (0.033);
    manager.tick();
    clock.ticks -= 500; // a counter that went backwards
    manager.tick();

    ASSERT_EQ (r.steps.size(), 3u);
    EXPECT_DOUBLE_EQ (r.steps[0], 0.1);
    EXPECT_DOUBLE_EQ (r.steps[1], 0.033);
    EXPECT_DOUBLE_EQ (r.steps[2], 0.0);

    manager.removeListener (&r);
    manager.tick();
    EXPECT_EQ (r.steps.size(), 3u);
}

TEST (AnimationManager, ListenersChangedDuringAFrame)
{
    ManualClock clock;
    AnimationManager manager (clock);
    Recorder first, second, late;

    // The first listener unregisters the second (as a control destroyed by an
    // earlier one would) and registers a newcomer.
    first.onTick = [&] { manager.removeListener (&second); manager.addListener (&late); };
    manager.addListener (&first);
    manager.addListener (&second);

    manager.tick();
    EXPECT_EQ (first.steps.size(), 1u);
    EXPECT_TRUE (second.steps.empty());
    EXPECT_TRUE (late.steps.empty()); // first stepped on the next frame

    manager.tick();
    EXPECT_EQ (late.steps.size(), 1u);
    manager.removeListener (&first);
    manager.removeListener (&late);
}

TEST (AnimatedComponent, RegistersForItsLifetime)
{
    ManualClock clock;
    AnimationManager manager (clock);

    struct Knob : AnimatedComponent
    {
        using AnimatedComponent::AnimatedComponent;
        int ticks = 0;
        bool animationTick (double) override { ++ticks; return true; }
    };

    auto knob = std::make_unique<Knob> (manager);
    EXPECT_EQ (knob->getAnimatedComponent(), knob.get());
    EXPECT_TRUE (knob->getRepaintArea().isEmpty());
    manager.tick();
    EXPECT_EQ (knob->ticks, 1);

    knob.reset();
    manager.tick(); // would touch freed memory if still registered

    // Outside a plug-in editor there is no host menu to show.
    Knob lone (manager);
    juce::AudioParameterFloat parameter (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f);
    EXPECT_FALSE (lone.showHostParameterMenu (&parameter));
    EXPECT_FALSE (lone.showHostParameterMenu (nullptr));
}

TEST (AnimatedValue, Easing)
{
    struct Case
    {
        float x, quart, quad;
    };

    for (const auto& c : { Case { 0.0f, 0.0f, 0.0f }, Case { 0.5f, 0.9375f, 0.75f }, Case { 0.25f, 0.68359375f, 0.4375f },
                           Case { 1.0f, 1.0f, 1.0f } })
    {
        EXPECT_FLOAT_EQ (easeOutQuart (c.x), c.quart) << c.x;
        EXPECT_FLOAT_EQ (easeOutQuad (c.x), c.quad) << c.x;
    }
}

TEST (AnimatedValue, RunsEasesAndLandsExactly)
{
    AnimatedValue v;
    EXPECT_FALSE (v.running);
    EXPECT_FALSE (v.advance (0.1));

    v.animateTo (1.0f, 0.16, easeOutQuart);
    EXPECT_TRUE (v.running);
    EXPECT_TRUE (v.advance (0.08));
    EXPECT_FLOAT_EQ (v.current, 0.9375f);

    // The same target again (a mouse that keeps entering) keeps the timing.
    v.animateTo (1.0f, 0.16, easeOutQuart);
    EXPECT_DOUBLE_EQ (v.elapsed, 0.08);

    // Retargeting starts from the value reached so far.
    v.animateTo (0.0f, 0.1, easeOutQuad);
    EXPECT_FLOAT_EQ (v.start, 0.9375f);
    EXPECT_DOUBLE_EQ (v.elapsed, 0.0);
    EXPECT_TRUE (v.advance (0.05));
    EXPECT_FLOAT_EQ (v.current, 0.9375f * 0.25f);
    EXPECT_TRUE (v.advance (0.2));
    EXPECT_EQ (v.current, 0.0f);
    EXPECT_FALSE (v.running);
    EXPECT_FALSE (v.advance (0.1));

    // Standing on the target already: idle, nothing to repaint.
    v.animateTo (0.0f, 0.1, easeOutQuart);
    EXPECT_FALSE (v.running);
    EXPECT_FALSE (v.advance (0.1));
}

TEST (AnimatedValue, ZeroDurationAndOddEasingStillLand)
{
    AnimatedValue v;
    v.animateTo (3.0f, 0.0, easeOutQuart);
    EXPECT_DOUBLE_EQ (v.duration, 0.0001);
    EXPECT_TRUE (v.advance (1.0 / 30.0));
    EXPECT_EQ (v.current, 3.0f);
    EXPECT_FALSE (v.running);

    // An easing that never reaches 1 still ends on the target.
    v.animateTo (5.0f, 0.1, [] (float) { return 0.5f; });
    EXPECT_TRUE (v.advance (0.05));
    EXPECT_FLOAT_EQ (v.current, 4.0f);
    EXPECT_TRUE (v.advance (0.05));
    EXPECT_EQ (v.current, 5.0f);

    // A restart requested before any advance goes through, even to the same target.
    AnimatedValue w;
    w.animateTo (1.0f, 0.2, easeOutQuart);
    w.animateTo (1.0f, 0.4, easeOutQuad);
    EXPECT_DOUBLE_EQ (w.duration, 0.4);
    EXPECT_EQ (w.easing, &easeOutQuad);
}
