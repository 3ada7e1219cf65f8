#pragma once

#include <algorithm>
#include <atomic>
#include <limits>

namespace vesperon
{

// Set from another thread to abandon a render; the pipeline looks at it between
// stages and inside its long loops, and a cancelled render returns an empty result.
using CancelFlag = std::atomic<bool>;

inline bool isCancelled (const CancelFlag* cancel) noexcept
{
    return cancel != nullptr && cancel->load (std::memory_order_relaxed);
}

// No stage does more than this much work (samples of one channel) between two looks at
// the cancel flag, so a render being torn down stops within a fraction of a millisecond.
inline constexpr long long maxWorkBetweenCancelChecks = 1 << 15;

// One thread's view of a render's cancel flag. Every stage reports the samples it has
// processed (per channel) and looks at the flag through here, so the longest stretch of
// work between two looks is known: what bounds how long a cancelled render takes to stop.
// A budget makes the check trip by itself once that much work is done, so a test can
// cancel a render at an exact point without a second thread. An exact point of work
// exists only on one thread: a check with a budget allows no helper threads.
class CancelCheck
{
public:
    explicit CancelCheck (const CancelFlag* flagToWatch = nullptr,
                          long long workBudget = std::numeric_limits<long long>::max(),
                          const CancelFlag* secondFlag = nullptr) noexcept
        : flag (flagToWatch), alsoFlag (secondFlag), budget (workBudget)
    {
    }

    void done (long long samples) noexcept
    {
        sinceLook += samples;
        total += samples;
    }

    // True once the flag is raised (or the budget is spent); stays true.
    bool cancelled() noexcept
    {
        longest = std::max (longest, sinceLook);
        sinceLook = 0;
        stopped = stopped || total > budget || isCancelled (flag) || isCancelled (alsoFlag);
        return stopped;
    }

    // Whether a look now would find the flag raised (without counting as one).
    bool flagRaised() const noexcept { return isCancelled (flag) || isCancelled (alsoFlag); }

    bool wouldOverrun (long long work) const noexcept { return sinceLook + work > maxWorkBetweenCancelChecks; }

    // The answer of the last look, without looking again.
    bool hasStopped() const noexcept { return stopped; }

    long long longestStretch() const noexcept { return std::max (longest, sinceLook); }
    long long totalWork() const noexcept { return total; }

    // A check for work on another thread: the same flag and budget, counters of its own,
    // and a second flag through which the owner can call that work off.
    CancelCheck forOtherThread (const CancelFlag* abandon) const noexcept
    {
        CancelCheck other (flag, budget, abandon);
        other.helperThreads = helperThreads;
        return other;
    }

    // Whether the work may spread over helper threads (its result is the same either way).
    void allowHelperThreads (bool allowed) noexcept { helperThreads = allowed && budget == std::numeric_limits<long long>::max(); }
    bool helperThreadsAllowed() const noexcept { return helperThreads; }

    // Takes in what a check of another thread measured, once that thread has finished.
    void absorb (const CancelCheck& other) noexcept
    {
        longest = std::max (longestStretch(), other.longestStretch());
        sinceLook = 0;
        total += other.total;
        stopped = stopped || other.stopped;
    }

private:
    const CancelFlag* flag;
    const CancelFlag* alsoFlag;
    long long budget;
    long long sinceLook = 0, longest = 0, total = 0;
    bool stopped = false, helperThreads = false;
};

// For stages that may run without a check.
// Looks at the flag only when `work` more samples would make the stretch too long; true
// as soon as the work has been called off.
inline bool cancelledBefore (CancelCheck* check, long long work) noexcept
{
    return check != nullptr && (check->hasStopped() || (check->wouldOverrun (work) && check->cancelled()));
}

inline bool cancelled (CancelCheck* check) noexcept { return check != nullptr && check->cancelled(); }
inline bool hasStopped (const CancelCheck* check) noexcept { return check != nullptr && check->hasStopped(); }

inline void workDone (CancelCheck* check, long long samples) noexcept
{
    if (check != nullptr)
        check->done (samples);
}

// Runs body (from, to) over [0, n) in pieces, looking at the flag before each piece and
// counting `channels` samples per position; false when the work was cancelled.
template <typename Body>
bool forEachPiece (long long n, int channels, CancelCheck* check, Body&& body)
{
    const long long piece = std::max (1LL, maxWorkBetweenCancelChecks / std::max (1, channels));

    for (long long from = 0; from < n; from += piece)
    {
        if (cancelled (check))
            return false;

        const long long to = std::min (n, from + piece);
        body (from, to);
        workDone (check, (to - from) * channels);
    }

    return ! hasStopped (check);
}

} // namespace vesperon
