// A host loading states and programs on one thread of its own and automating on
// another, while the message thread runs as usual and the user edits and undoes.
#include "PresetTestSupport.h"

#include "MessageLoop.h"

#include <UIContext.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vesperon::test
{
namespace
{

using StateThreads = ProcessorTest;

TEST_F (StateThreads, HostLoadsAndAutomationAgainstTheMessageLoop)
{
    // Two states that differ in every part: parameters, order, slots, take or none.
    presets().loadFactoryPreset (3);
    processor->setModuleOrder (parseModuleOrder ("gate,sat"));
    auto take = dsp::makeSharedTake();
    take->sampleRate = 48000.0;
    take->buffer.setSize (2, 256);
    take->buffer.clear();
    take->buffer.setSample (0, 10, 0.5f);
    processor->setTake (take);
    const auto withTake = stateOf();

    presets().loadFactoryPreset (8);
    processor->copyToOtherSlot();
    processor->clearTake();
    const auto withoutTake = stateOf();

    ui::AnimationManager animation;
    const auto context = ui::makeUIContext (*processor, animation);
    std::atomic<bool> automationDone { false }, editorQuiet { false }, hostDone { false };

    std::thread automation ([&]
    {
        juce::Random random (5);

        for (int i = 0; i < 1500; ++i)
        {
            const auto r = 1 + i % (numParameterSpecs - 1);
            processor->parameters.getParameter (getParameterSpec (r).id)->setValueNotifyingHost (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        automationDone = true;
    });

    std::thread host ([&]
    {
        for (int i = 0; i < 120; ++i)
        {
            load (i % 2 == 0 ? withTake : withoutTake);

            if (i % 3 == 0)
                processor->setCurrentProgram (i % 14);

            stateOf();
        }

        while (! editorQuiet)
            std::this_thread::yield();

        load (withTake);
        hostDone = true;
    });

    // The message thread: our timers, the framework's, and a user editing and undoing
    // until the automation ends.
    for (int i = 0; ! hostDone; ++i)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

        if (automationDone)
        {
            editorQuiet = true;
            continue;
        }

        if (i % 4 == 0)
            context.setParameter (row::width, (float) (i % 200));
        else if (i % 4 == 2)
            processor->parameters.undo();
    }

    automation.join();
    host.join();

    for (int i = 0; i < 3; ++i)
        processor->timerCallback();

    EXPECT_EQ (stateOf(), withTake) << "the plug-in reports the state the host loaded last";
}

} // namespace
} // namespace vesperon::test
