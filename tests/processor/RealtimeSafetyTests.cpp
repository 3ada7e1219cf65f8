// Counts every heap operation and every lock wait made on the audio thread while
// processBlock runs, by replacing the C allocator and the pthread waiting calls for the
// whole test program.
#include "TestSupport.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <cmath>

namespace
{
    // Only the thread that sets this flag counts anything, so heap use by the timer, the render
    // worker or the test thread is ignored; the audio thread sets it just around processBlock.
    thread_local bool insideAudioCallback = false;
    // Relaxed counters are enough: they are only read after the audio thread has been joined, or
    // on the thread that did the counting.
    std::atomic<int> heapOperations { 0 };
    std::atomic<int> lockWaits { 0 };

    void noteHeap() noexcept
    {
        if (insideAudioCallback)
            heapOperations.fetch_add (1, std::memory_order_relaxed);
    }

    void noteWait() noexcept
    {
        if (insideAudioCallback)
            lockWaits.fetch_add (1, std::memory_order_relaxed);
    }

    using CondWait = int (*) (pthread_cond_t*, pthread_mutex_t*);
    using CondTimedWait = int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*);

    // Resolved before main, while only this thread runs.
    CondWait realCondWait = reinterpret_cast<CondWait> (dlsym (RTLD_NEXT, "pthread_cond_wait"));
    // The next definitions of these two functions are looked up so that the overrides below can
    // forward to them instead of calling themselves.
    CondTimedWait realCondTimedWait = reinterpret_cast<CondTimedWait> (dlsym (RTLD_NEXT, "pthread_cond_timedwait"));
}

// With C linkage these definitions replace the allocator and waiting calls for the whole test
// program. Each one forwards to glibc's internal entry point, so counting never recurses into
// itself.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
    int __sched_yield();
    int realMutexLock (pthread_mutex_t*);
    // Binds realMutexLock to glibc's versioned mutex lock symbol, which the pthread_mutex_lock
    // override below forwards to.
    __asm__ (".symver realMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

    void* malloc (size_t n) { noteHeap(); return __libc_malloc (n); }
    void* calloc (size_t n, size_t s) { noteHeap(); return __libc_calloc (n, s); }
    void* realloc (void* p, size_t n) { noteHeap(); return __libc_realloc (p, n); }
    void* memalign (size_t a, size_t n) { noteHeap(); return __libc_memalign (a, n); }
    // aligned_alloc goes through the same aligned path as memalign, so both are counted alike.
    void* aligned_alloc (size_t a, size_t n) { noteHeap(); return __libc_memalign (a, n); }

    int posix_memalign (void** out, size_t a, size_t n)
    {
        noteHeap();
        *out = __libc_memalign (a, n);
        // A failed allocation is still counted, and it reports ENOMEM as posix_memalign must.
        return *out != nullptr ? 0 : ENOMEM;
    }

    void free (void* p)
    {
        // free(nullptr) does nothing, so it is not counted as a heap operation.
        if (p != nullptr)
            noteHeap();

        __libc_free (p);
    }

    // Every lock call counts as a wait, contended or not. A yield counts too, since a spinning
    // wait would show up there.
    int pthread_mutex_lock (pthread_mutex_t* m) { noteWait(); return realMutexLock (m); }
    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m) { noteWait(); return realCondWait (c, m); }
    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t) { noteWait(); return realCondTimedWait (c, m, t); }
    int sched_yield() { noteWait(); return __sched_yield(); }
}

using namespace vesperon;

namespace
{
    // The audio thread reads this play head; playing is atomic so the test thread can stop the
    // transport mid-run.
    struct AtomicPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing.load());
            info.setBpm (120.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
            return info;
        }

        std::atomic<bool> playing { true };
    };
}

// Checks that the hooks are live: one malloc and one free give 2. exchange also resets the count
// for the next test.
TEST (RealtimeSafety, CountingWorksOnThisThread)
{
    insideAudioCallback = true;
    auto* p = std::malloc (16);
    std::free (p);
    insideAudioCallback = false;
    EXPECT_EQ (heapOperations.exchange (0), 2);
}

TEST (RealtimeSafety, AudioThreadNeitherAllocatesNorWaitsWhileCapturingPreviewingAndSwapping)
{
    test::ScratchFolders folders;
    AtomicPlayHead head;
    VesperonProcessor p;
    constexpr int block = 256;
    p.setPlayConfigDetails (2, 2, 48000.0, block);
    p.prepareToPlay (48000.0, block);
    p.setPlayHead (&head);

    auto take = dsp::makeSharedTake();
    take->buffer.setSize (2, 4800);
    take->buffer.clear();
    p.setTake (take);
    // Hand-made results carry ids from 1000 up, so a real render, which is numbered from 1 as
    // renders are counted, can be told apart further down.
    p.setRenderResult (test::makeResult (3000, 2000, 500, 1000));
    // The preview loops, so it is still playing while the results are swapped.
    p.previewLoop.store (true);
    p.startPreview();

    heapOperations.store (0);
    lockWaits.store (0);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<float> loudest { 0.0f };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        int t = 0;

        while (! stop.load())
        {
            for (int i = 0; i < block; ++i, ++t)
            {
                // 0.05 × 1257 ≈ 62.85, about twenty full cycles, so the sine's argument stays
                // small and its float precision stays good. Its peak is 0.25.
                const float s = 0.25f * std::sin (0.05f * static_cast<float> (t % 1257));
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }

            insideAudioCallback = true;
            p.processBlock (buffer, midi);
            insideAudioCallback = false;

            loudest.store (std::max (loudest.load(), buffer.getMagnitude (0, block)));
            blocks.fetch_add (1);

            // Paced at a few times real time, so the recording stays short and its
            // render quick.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    const auto waitFor = [] (const std::function<bool()>& done)
    {
        for (int i = 0; i < 60000 && ! done(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return done();
    };

    // The play head reports playing, so the first blocks start a recording while the looping
    // preview starts up.
    EXPECT_TRUE (waitFor ([&] { return p.inputCapture.state.load() == InputCapture::Recording && p.previewPlaying.load(); }));

    // Results swapped in while the capture records and the preview loops.
    for (int k = 0; k < 40; ++k)
    {
        const int before = blocks.load();
        // Each swap's swell is 37 frames longer (2000 to 3443), so every result differs from the
        // one it replaces.
        p.setRenderResult (test::makeResult (2000 + 37 * k, 1500, 300, 1001 + k));
        p.timerCallback();
        // Waits for more than two blocks so that the audio thread plays each swapped result before
        // the next one arrives.
        waitFor ([&] { return blocks.load() > before + 2; });
    }

    // The transport stops: the timer takes the recording, the worker renders it and
    // the timer swaps the real result in, all while the audio thread carries on.
    head.playing.store (false);
    EXPECT_TRUE (waitFor ([&] { p.timerCallback(); return p.getTake() != take; }));
    EXPECT_TRUE (waitFor ([&]
    {
        p.timerCallback();
        const auto r = p.getCurrentResult();
        // An id below 1000 can only be the processor's own render of the recording, not one of the
        // hand-made results.
        return r != nullptr && r->renderId < 1000;
    }));

    const int before = blocks.load();
    // Ten more blocks play with the real result in place before the audio thread stops.
    waitFor ([&] { return blocks.load() > before + 10; });
    stop.store (true);
    audio.join();
    p.setPlayHead (nullptr);

    EXPECT_EQ (heapOperations.load(), 0);
    EXPECT_EQ (lockWaits.load(), 0);
    // The input alone peaks at 0.25, so a peak above 0.3 means the preview was added on top of it.
    EXPECT_GT (loudest.load(), 0.3f);   // the preview really sounded on top of the input
}
