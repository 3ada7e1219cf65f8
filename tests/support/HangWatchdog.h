#pragma once

// Ends the test program with a message when the step it guards has not finished after
// a generous time. It only tells a hang from an answer: a read that blocks for ever is
// a failure to report, not a CI run that stays stuck until it is killed.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace vesperon::test
{

class HangWatchdog
{
public:
    explicit HangWatchdog (std::string step, std::chrono::seconds limit = std::chrono::minutes (2))
        : what (std::move (step)),
          watcher ([this, limit]
          {
              std::unique_lock<std::mutex> lock (mutex);

              if (! released.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "hung: %s\n", what.c_str());
                  std::fflush (stderr);
                  std::_Exit (EXIT_FAILURE);
              }
          })
    {
    }

    ~HangWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        released.notify_all();
        watcher.join();
    }

    HangWatchdog (const HangWatchdog&) = delete;
    HangWatchdog& operator= (const HangWatchdog&) = delete;

private:
    const std::string what;
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::thread watcher;
};

} // namespace vesperon::test
