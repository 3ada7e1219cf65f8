#include "RenderWorker.h"

namespace vesperon
{

RenderWorker::RenderWorker() : juce::Thread ("Vesperon render") {}

RenderWorker::~RenderWorker()
{
    // The render stops at its next cancellation point. We wait for the thread rather
    // than let juce::Thread kill it: a killed thread can leave the heap or a lock in
    // an unknown state inside the host's process.
    signalThreadShouldExit();
    cancelRequested.store (true);
    notify();

    while (! waitForThreadToExit (-1))
    {
    }

    latestResult.reset();
    pendingTake.reset();
}

void RenderWorker::postJob (std::shared_ptr<dsp::Take> take, const RenderSettings& settings)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        pendingTake = std::move (take);
        pendingSettings = settings;
        hasPendingJob = true;
    }

    notify();
}

std::shared_ptr<dsp::RenderResult> RenderWorker::takeLatestResult()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return std::move (latestResult);
}

void RenderWorker::run()
{
    while (! threadShouldExit())
    {
        std::shared_ptr<dsp::Take> take;
        RenderSettings settings;

        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (hasPendingJob)
            {
                take = std::move (pendingTake);
                pendingTake.reset();
                settings = pendingSettings;
                hasPendingJob = false;
            }
        }

        if (take == nullptr)
        {
            if (probe.beforeWaiting != nullptr)
                probe.beforeWaiting();

            wait (-1);
            continue;
        }

        std::shared_ptr<dsp::RenderResult> result;
        CancelCheck check (&cancelRequested, probe.workBudget);

        try
        {
            if (probe.beforeRender != nullptr)
                probe.beforeRender (check);

            result = std::make_shared<dsp::RenderResult> (renderSwell (*take, settings, check));

            if (probe.afterRender != nullptr)
                probe.afterRender (check);
        }
        catch (...)
        {
            // Nothing may leave run(): an exception here would end the host.
            result.reset();
        }

        if (threadShouldExit())
            break;

        // A cancelled render is unfinished: it is never published.
        if (check.hasStopped())
            result.reset();

        if (result != nullptr)
        {
            result->renderId = ++renderCounter;

            const std::lock_guard<std::mutex> lock (mutex);
            latestResult = std::move (result);
        }

        // Released only after publishing, so whoever shares the take can tell from its
        // reference count that this render is done and visible.
        take.reset();
    }
}

} // namespace vesperon
