#include "RenderWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

TEST (RenderWorker, IdleWorkerStopsPromptly)
{
    const auto start = std::chrono::steady_clock::now();
    {
        vesperon::RenderWorker worker;
        worker.startThread();
    }
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (2000));
}
