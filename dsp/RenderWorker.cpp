#include "RenderWorker.h"

namespace vesperon
{

RenderWorker::RenderWorker() : juce::Thread ("Vesperon render") {}

RenderWorker::~RenderWorker()
{
    stop();
    latestResult.reset();
    pendingTake.reset();
}

void RenderWorker::stop()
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

std::shared_ptr<dsp::Take> RenderWorker::takeForRender (const std::shared_ptr<dsp::Take>& take, const RenderSettings& settings)
{
    const double rate = withFiniteFields (settings).sampleRate;

    if (! renderRateIsUsable (rate) || takeIsReadInPlace (*take, rate))
    {
        converted.reset();
        return take;
    }

    // A take still alive is the same take only if it is the same object (takes never
    // change once made); a dead one cannot come back.
    if (converted != nullptr && convertedRate == rate && convertedFrom.lock() == take)
        return converted;

    converted.reset();   // its memory goes before the next conversion takes its own

    auto made = dsp::makeSharedTake();
    made->sampleRate = rate;
    made->buffer = phraseAtRate (*take, rate);

    converted = made;
    convertedFrom = take;
    convertedRate = rate;
    return made;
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

            const auto source = takeForRender (take, settings);
            result = std::make_shared<dsp::RenderResult> (renderSwell (*source, settings, check));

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
