#pragma once

#include "RenderPipeline.h"

#include <juce_core/juce_core.h>

#include <atomic>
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

    // Message thread: replaces any job not yet started and wakes the thread.
    void postJob (std::shared_ptr<dsp::Take> take, const RenderSettings& settings);

    // Message thread: the newest finished render, handed out once; empty when none.
    std::shared_ptr<dsp::RenderResult> takeLatestResult();

    void run() override;

private:
    std::mutex mutex;
    std::shared_ptr<dsp::Take> pendingTake;
    RenderSettings pendingSettings;
    bool hasPendingJob = false;
    std::shared_ptr<dsp::RenderResult> latestResult;

    int renderCounter = 0;          // worker thread only
    CancelFlag cancelRequested { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderWorker)
};

} // namespace vesperon
