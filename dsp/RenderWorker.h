#pragma once

#include "RenderPipeline.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

namespace vesperon
{

// The instance's one render thread: a one-job mailbox and a one-result slot, so the
// renderer always works towards the latest state and never queues behind itself.
class RenderWorker : public juce::Thread
{
public:
    RenderWorker();
    ~RenderWorker() override;

    // Stops the render under way at its next cancellation point and waits for the
    // thread to end; no job runs after it. The destructor does the same.
    void stop();

    // Message thread: replaces any job not yet started and wakes the thread.
    void postJob (std::shared_ptr<dsp::Take> take, const RenderSettings& settings);

    // Message thread: the newest finished render, handed out once; empty when none.
    std::shared_ptr<dsp::RenderResult> takeLatestResult();

    void run() override;

    // Hooks that let a test watch the thread's steps and stop a render at an exact amount
    // of work, without timing anything. Set before startThread(); each runs on the thread.
    struct Probe
    {
        long long workBudget = std::numeric_limits<long long>::max();   // a render stops after this much
        std::function<void()> beforeWaiting;                 // the thread is about to wait for its event
        std::function<void (CancelCheck&)> beforeRender;     // a job was taken and is about to render
        std::function<void (const CancelCheck&)> afterRender;
    };

    void setProbe (Probe newProbe) { probe = std::move (newProbe); }

private:
    std::mutex mutex;
    std::shared_ptr<dsp::Take> pendingTake;
    RenderSettings pendingSettings;
    bool hasPendingJob = false;
    std::shared_ptr<dsp::RenderResult> latestResult;

    int renderCounter = 0;          // worker thread only

    // A take that renders cannot read in place is brought to the render rate once and kept
    // for the renders after it (the conversion costs about as much as a heavy render).
    // Worker thread only; the take itself is only watched, so its owners still see from
    // its reference count when a render is done with it.
    std::shared_ptr<dsp::Take> takeForRender (const std::shared_ptr<dsp::Take>& take, const RenderSettings& settings);
    std::weak_ptr<dsp::Take> convertedFrom;
    double convertedRate = 0.0;
    std::shared_ptr<dsp::Take> converted;
    CancelFlag cancelRequested { false };
    Probe probe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderWorker)
};

} // namespace vesperon
