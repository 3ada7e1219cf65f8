#include "RenderWorker.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
    std::shared_ptr<vesperon::dsp::Take> noiseTake (double seconds, double rate = 48000.0)
    {
        auto take = vesperon::dsp::makeSharedTake();
        take->sampleRate = rate;
        take->buffer.setSize (2, (int) (seconds * rate));
        juce::Random random (1);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < take->buffer.getNumSamples(); ++i)
                take->buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

        return take;
    }

    // Polls with a bound; never sleeps a fixed time and hopes.
    std::shared_ptr<vesperon::dsp::RenderResult> waitForResult (vesperon::RenderWorker& worker, int limitMs = 60000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);

        while (std::chrono::steady_clock::now() < end)
        {
            if (auto r = worker.takeLatestResult())
                return r;

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return {};
    }
}

TEST (RenderWorker, NumbersResultsAndHandsEachOutOnce)
{
    vesperon::RenderWorker worker;
    worker.startThread();

    EXPECT_EQ (worker.takeLatestResult(), nullptr);

    worker.postJob (noiseTake (0.1), {});
    auto first = waitForResult (worker);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->renderId, 1);
    EXPECT_EQ (worker.takeLatestResult(), nullptr);
    EXPECT_EQ (worker.takeLatestResult(), nullptr);

    worker.postJob (noiseTake (0.1), {});
    auto second = waitForResult (worker);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->renderId, 2);
}

TEST (RenderWorker, JobWithoutTakeIsDropped)
{
    vesperon::RenderWorker worker;
    worker.startThread();
    worker.postJob (nullptr, {});
    worker.postJob (noiseTake (0.05), {});
    auto r = waitForResult (worker);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->renderId, 1);
}

namespace
{
    using Clock = std::chrono::steady_clock;

    // A job for the worker whose result can be told apart by its tempo.
    vesperon::RenderSettings jobSettings (double bpm, int reverbType = 3)
    {
        vesperon::RenderSettings s;
        s.bpm = bpm;
        s.reverbType = reverbType;
        return s;
    }

    // Long enough that three more jobs fit in easily: 10 s of phrase, shimmer and a tail.
    vesperon::RenderSettings slowSettings (double bpm)
    {
        auto s = jobSettings (bpm, 6);
        s.lengthSync = 5;
        s.tailMode = 2;
        s.reVerb = 50.0f;
        return s;
    }

    bool waitUntil (const std::function<bool()>& condition, int limitMs = 120000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds (limitMs);

        while (Clock::now() < end)
        {
            if (condition())
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return false;
    }

    // Holds one render of a worker (the held-th it starts) before it begins, until let go:
    // jobs posted meanwhile meet a worker that is busy, however fast renders are.
    struct RenderGate
    {
        explicit RenderGate (int heldRender) : held (heldRender) {}

        vesperon::RenderWorker::Probe probe()
        {
            vesperon::RenderWorker::Probe p;
            p.beforeRender = [this] (vesperon::CancelCheck&)
            {
                if (++started == held)
                    while (closed)
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
            };
            return p;
        }

        const int held;
        std::atomic<int> started { 0 };
        std::atomic<bool> closed { true };
    };

    // Posts `slow` and then `follower`, and returns once `slow` is being rendered (held at
    // the gate) while `follower` waits in the mailbox.
    bool startRenderWithJobWaiting (vesperon::RenderWorker& worker, RenderGate& gate,
                                    const std::shared_ptr<vesperon::dsp::Take>& slow, const vesperon::RenderSettings& slowJob,
                                    const std::shared_ptr<vesperon::dsp::Take>& follower, const vesperon::RenderSettings& followerJob)
    {
        worker.postJob (slow, slowJob);

        if (! waitUntil ([&] { return gate.started == gate.held; }))
            return false;

        worker.postJob (follower, followerJob);
        return slow.use_count() == 2;   // the worker holds it while it renders
    }
}

TEST (RenderWorker, ThreeQuickJobsDuringARenderGiveOneMoreRenderOfTheThird)
{
    vesperon::RenderWorker worker;
    RenderGate gate (1);
    worker.setProbe (gate.probe());
    worker.startThread();

    const auto slow = noiseTake (10.0);
    const auto second = noiseTake (1.0), third = noiseTake (1.0), fourth = noiseTake (1.0);
    ASSERT_TRUE (startRenderWithJobWaiting (worker, gate, slow, slowSettings (101.0), second, jobSettings (102.0)));
    worker.postJob (third, jobSettings (103.0));
    worker.postJob (fourth, jobSettings (104.0));

    // Only the last posted job is still referenced by the mailbox.
    EXPECT_EQ (second.use_count(), 1);
    EXPECT_EQ (third.use_count(), 1);
    gate.closed = false;

    std::vector<std::shared_ptr<vesperon::dsp::RenderResult>> results;
    ASSERT_TRUE (waitUntil ([&]
    {
        if (auto r = worker.takeLatestResult())
            results.push_back (std::move (r));

        return ! results.empty() && results.back()->bpm == 104.0;
    }));

    const auto& last = *results.back();
    const int firstId = results.front()->bpm == 101.0 ? results.front()->renderId : last.renderId - 1;
    EXPECT_EQ (last.renderId, firstId + 1);
    EXPECT_LE (results.size(), 2u);

    for (const auto& r : results)
        EXPECT_TRUE (r->bpm == 101.0 || r->bpm == 104.0) << r->bpm;

    // Nothing else follows.
    EXPECT_TRUE (waitUntil ([&] { return fourth.use_count() == 1; }));
    EXPECT_EQ (worker.takeLatestResult(), nullptr);
}

TEST (RenderWorker, AnUncollectedResultIsReplacedByTheNext)
{
    vesperon::RenderWorker worker;
    RenderGate gate (2);
    worker.setProbe (gate.probe());
    worker.startThread();

    worker.postJob (noiseTake (0.05), jobSettings (90.0));
    const auto first = waitForResult (worker);
    ASSERT_NE (first, nullptr);

    const auto slow = noiseTake (10.0), next = noiseTake (0.5);
    const int lastCollectedId = first->renderId;
    ASSERT_TRUE (startRenderWithJobWaiting (worker, gate, slow, slowSettings (91.0), next, jobSettings (92.0)));
    gate.closed = false;

    // Collect nothing until the second of the two renders is published.
    ASSERT_TRUE (waitUntil ([&] { return next.use_count() == 1; }));

    const auto collected = worker.takeLatestResult();
    ASSERT_NE (collected, nullptr);
    EXPECT_EQ (collected->bpm, 92.0);
    EXPECT_EQ (collected->renderId, lastCollectedId + 2);
    EXPECT_EQ (worker.takeLatestResult(), nullptr);
}

// How fast a cancelled render stops is bounded in work by the stage tests (no stretch
// between two looks at the flag is longer than maxWorkBetweenCancelChecks); here the worker
// must hand its flag to the render, raise it on destruction and publish nothing unfinished.
TEST (RenderWorker, DestroyingDuringARenderCallsItOff)
{
    const auto take = noiseTake (10.0, 96000.0);
    auto s = slowSettings (20.0);
    s.sampleRate = 96000.0;
    s.lengthSync = 6;   // 48 s of swell at 20 BPM: seconds of work, unless called off

    std::atomic<bool> rendering { false }, sawFlag { false };
    std::atomic<long long> work { -1 }, longest { -1 };
    {
        vesperon::RenderWorker worker;
        vesperon::RenderWorker::Probe probe;

        // The render begins only once the destructor has raised the flag, so the test
        // knows the flag meets a render in progress, however the threads are scheduled.
        probe.beforeRender = [&] (vesperon::CancelCheck& check)
        {
            rendering = true;

            while (! check.flagRaised())
                std::this_thread::yield();

            sawFlag = true;
        };

        probe.afterRender = [&] (const vesperon::CancelCheck& check)
        {
            work = check.totalWork();
            longest = check.longestStretch();
        };

        worker.setProbe (probe);
        worker.startThread();
        worker.postJob (take, s);
        ASSERT_TRUE (waitUntil ([&] { return rendering.load(); }));
    }

    EXPECT_TRUE (sawFlag);
    EXPECT_GE (work, 0);
    EXPECT_LE (work, vesperon::maxWorkBetweenCancelChecks);   // it stopped at its first look
    EXPECT_LE (longest, vesperon::maxWorkBetweenCancelChecks);
    EXPECT_EQ (take.use_count(), 1);
}

TEST (RenderWorker, ARenderCalledOffPartWayIsNeverPublished)
{
    vesperon::RenderWorker worker;
    vesperon::RenderWorker::Probe probe;
    probe.workBudget = 3 * vesperon::maxWorkBetweenCancelChecks;

    std::atomic<long long> work { -1 };
    probe.afterRender = [&] (const vesperon::CancelCheck& check) { work = check.totalWork(); };
    worker.setProbe (probe);
    worker.startThread();

    const auto take = noiseTake (2.0);
    worker.postJob (take, slowSettings (120.0));
    ASSERT_TRUE (waitUntil ([&] { return take.use_count() == 1; }));

    EXPECT_GT (work, probe.workBudget);
    EXPECT_LE (work, probe.workBudget + vesperon::maxWorkBetweenCancelChecks);
    EXPECT_EQ (worker.takeLatestResult(), nullptr);
}

// Idle, the thread blocks on its event: one pass per wake-up, and none after the exit
// signal, which ends it.
TEST (RenderWorker, IdleWorkerWaitsForItsEventAndLeavesOnTheExitSignal)
{
    std::atomic<int> waits { 0 }, renders { 0 };
    vesperon::RenderWorker worker;
    vesperon::RenderWorker::Probe probe;
    probe.beforeWaiting = [&] { ++waits; };
    probe.beforeRender = [&] (vesperon::CancelCheck&) { ++renders; };
    worker.setProbe (probe);
    worker.startThread();

    ASSERT_TRUE (waitUntil ([&] { return waits == 1; }));

    // A job without a take wakes it once: it finds nothing to render and waits again.
    worker.postJob (nullptr, {});
    ASSERT_TRUE (waitUntil ([&] { return waits == 2; }));

    worker.signalThreadShouldExit();
    worker.notify();
    EXPECT_TRUE (worker.waitForThreadToExit (-1));
    EXPECT_FALSE (worker.isThreadRunning());
    EXPECT_EQ (waits, 2);
    EXPECT_EQ (renders, 0);
}

// The render's helper threads (the forward tail alongside the swell, Shimmer's octave
// layers behind its main reverb) change nothing in what comes out, and a raised flag
// stops them too.
TEST (RenderThreads, HelperThreadsGiveTheSameRenderAndAreCalledOffToo)
{
    using namespace vesperon;
    constexpr double rate = 16000.0;
    const auto take = test::pluckTake (6.0, rate);

    for (const int type : { 3, 6, 7 })
    {
        auto s = test::everythingOn (type, rate);
        s.gapMs = -20.0f;   // the overlap joins the tail accumulator before the tail does

        CancelCheck oneCheck, twoCheck;
        const auto one = renderSwell (*take, s, oneCheck, RenderThreads::one);
        const auto two = renderSwell (*take, s, twoCheck, RenderThreads::helpers);

        EXPECT_TRUE (test::bitIdentical (one.swell, two.swell)) << type;
        EXPECT_TRUE (test::bitIdentical (one.tail, two.tail)) << type;
        EXPECT_TRUE (test::bitIdentical (one.phrase, two.phrase)) << type;
        EXPECT_EQ (oneCheck.totalWork(), twoCheck.totalWork()) << type;
        EXPECT_LE (twoCheck.longestStretch(), maxWorkBetweenCancelChecks) << type;

        // Called off part-way, on whichever thread: nothing comes out.
        CancelCheck partWay (nullptr, oneCheck.totalWork() / 10);
        EXPECT_TRUE (test::isEmptyRender (renderSwell (*take, s, partWay, RenderThreads::helpers))) << type;

        // Called off before the first look: no thread does more than a stretch.
        CancelFlag raised { true };
        CancelCheck cancelled (&raised);
        EXPECT_TRUE (test::isEmptyRender (renderSwell (*take, s, cancelled, RenderThreads::helpers))) << type;
        EXPECT_LE (cancelled.totalWork(), maxWorkBetweenCancelChecks) << type;
    }
}

// Called off from another thread at any moment, a render with helper threads returns:
// no helper is left waiting for one that has already gone.
TEST (RenderThreads, ARenderCalledOffFromAnotherThreadLeavesNoHelperWaiting)
{
    using namespace vesperon;
    constexpr double rate = 16000.0;
    const auto take = test::pluckTake (6.0, rate);
    const auto s = test::everythingOn (6, rate);

    CancelCheck whole;
    const auto full = renderSwell (*take, s, whole, RenderThreads::helpers);
    ASSERT_FALSE (test::isEmptyRender (full));

    // The flag is raised after ever more of the render's own work has gone by.
    for (int i = 0; i < 48; ++i)
    {
        CancelFlag flag { false };
        CancelCheck check (&flag);
        dsp::RenderResult result;
        test::raiseFlagDuring (flag, i * i * 40, [&] { result = renderSwell (*take, s, check, RenderThreads::helpers); });

        EXPECT_EQ (test::isEmptyRender (result), check.hasStopped()) << i;
    }
}

// A take at another rate than the render's is converted once and reused while it stays
// the take; every render still comes out as a render of that very take.
TEST (RenderWorker, TakesAtAnotherRateRenderAsTheyDoDirectly)
{
    auto mono = noiseTake (0.6, 44100.0);
    mono->buffer.setSize (1, mono->buffer.getNumSamples(), true);
    const auto stereo = noiseTake (0.5, 96000.0);
    const auto native = noiseTake (0.5);

    vesperon::RenderSettings plate, shimmer;
    shimmer.reverbType = 6;
    shimmer.tailMode = 2;

    struct Job { const std::shared_ptr<vesperon::dsp::Take>* take; vesperon::RenderSettings settings; };
    const Job jobs[] { { &mono, plate }, { &mono, shimmer }, { &stereo, plate }, { &native, shimmer }, { &mono, plate } };

    vesperon::RenderWorker worker;
    worker.startThread();

    for (const auto& job : jobs)
    {
        worker.postJob (*job.take, job.settings);
        const auto result = waitForResult (worker);
        ASSERT_NE (result, nullptr);

        const auto direct = vesperon::renderSwell (**job.take, job.settings);
        ASSERT_GT (direct.swell.getNumSamples(), 0);

        for (const auto part : { &vesperon::dsp::RenderResult::swell, &vesperon::dsp::RenderResult::tail,
                                  &vesperon::dsp::RenderResult::phrase })
        {
            const auto& a = (*result).*part;
            const auto& b = direct.*part;
            ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
            ASSERT_EQ (a.getNumChannels(), b.getNumChannels());

            for (int c = 0; c < a.getNumChannels(); ++c)
                EXPECT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()), 0);
        }
    }

    // Watching a take keeps no hold on it.
    EXPECT_TRUE (waitUntil ([&] { return mono.use_count() == 1; }));
}

// A rate no render can be made at renders nothing, and nothing is converted to it first
// (10 s of take at such a rate would be gigabytes).
TEST (RenderWorker, ARateNoRenderCanUseConvertsNothing)
{
    vesperon::RenderWorker worker;
    worker.startThread();

    vesperon::RenderSettings absurd;
    absurd.sampleRate = 1.0e12;
    worker.postJob (noiseTake (0.05, 44100.0), absurd);

    const auto result = waitForResult (worker);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->swell.getNumSamples(), 0);
}
