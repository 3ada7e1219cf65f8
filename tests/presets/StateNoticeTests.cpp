// What the host is told of changes to the saved state that are not parameters: every
// one the user or the plug-in makes, once, on the message thread; none that the host
// makes itself, and none while nothing changes.
#include "PresetTestSupport.h"

#include <cmath>
#include <functional>

namespace vesperon::test
{
namespace
{

// Counts only the notices flagged as changes to non-parameter state, and how many of those arrive
// off the message thread; parameter notices are ignored, so automation never adds to the count.
struct StateNotices : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other kinds of change details, such as a parameter's info or the latency, are not
        // counted: the tests are about the saved state beyond the parameters.
        if (! details.nonParameterStateChanged)
            return;

        ++count;
        // Summed over the whole test; the first test expects it to stay zero across every case.
        offMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
    }

    // Both counts only grow. Callers read the difference across a call, as noticesAfterTicks does.
    int count = 0, offMessageThread = 0;
};

class StateNotice : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        // Added after the base set-up has made the processor, and removed before the base
        // tear-down, so the listener is never attached to a processor it outlives.
        processor->addListener (&notices);
    }

    void TearDown() override
    {
        processor->removeListener (&notices);
        ProcessorTest::TearDown();
    }

    // The notices a few ticks of the processor's timer give.
    int noticesAfterTicks()
    {
        // Taking the difference leaves out notices from before the ticks. Three ticks rather than
        // one let a notice repeated on later ticks show up as a count above one.
        const auto before = notices.count;

        for (int i = 0; i < 3; ++i)
            processor->timerCallback();

        return notices.count - before;
    }

    // A phrase played into the plug-in while the host's transport rolls, then the stop.
    void capturePhrase()
    {
        // Reports playing at 120 bpm. The flag is changed between blocks, so the processor sees
        // the transport stop.
        struct Transport : juce::AudioPlayHead
        {
            juce::Optional<PositionInfo> getPosition() const override
            {
                PositionInfo info;
                info.setIsPlaying (playing);
                info.setBpm (120.0);
                return info;
            }

            bool playing = true;
        } transport;

        // The transport is a local, so the play head is cleared again at the end of this method.
        processor->setPlayHead (&transport);
        juce::AudioBuffer<float> block (2, 480);
        juce::MidiBuffer midi;

        // 20 rolling blocks of 480 samples (9,600 samples, 0.2 s at the 48 kHz the first test
        // prepares) carry a 0.3-amplitude sine, then block 20 has playing false and silence. The
        // phase b * 480 + i runs on across blocks, so the sine has no jump at block edges.
        for (int b = 0; b < 21; ++b)
        {
            transport.playing = b < 20;

            for (int i = 0; i < block.getNumSamples(); ++i)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, i, transport.playing ? 0.3f * std::sin (0.05f * (float) (b * 480 + i)) : 0.0f);

            processor->processBlock (block, midi);
        }

        processor->setPlayHead (nullptr);
    }

    // A click on CAPTURE: the editor names the step and makes it one gesture.
    void clickCapture (float value)
    {
        // Opens a step named "Capture" before the gesture, so the undo and redo cases that follow
        // act on exactly this switch.
        processor->parameters.beginTransaction ("Capture");
        auto* capture = processor->parameters.getParameter (getParameterSpec (row::captureOn).id);
        capture->beginChangeGesture();
        capture->setValueNotifyingHost (value);
        capture->endChangeGesture();
    }

    // Writes half a second of a plucked 220 Hz tone at 44.1 kHz and 16 bits with the sox tool, a
    // rate other than the 48 kHz the processor is prepared at.
    juce::File phraseFile()
    {
        const auto file = root.getChildFile ("phrase.wav");
        juce::ChildProcess sox;
        const bool written = sox.start ({ "sox", "-n", "-r", "44100", "-b", "16", file.getFullPathName(),
                                          "synth", "0.5", "pluck", "220", "fade", "0", "0.5", "0.3" })
                             && sox.waitForProcessToFinish (60000) && sox.getExitCode() == 0;
        // EXPECT rather than ASSERT: the file is still returned, and the load case then fails on
        // its own.
        EXPECT_TRUE (written && file.existsAsFile());
        return file;
    }

    // 4,800 frames at 48 kHz is 0.1 s. One sample of 0.5 at frame 100 of channel 0 keeps the take
    // from being all silence.
    std::shared_ptr<dsp::Take> shortTake() const
    {
        auto take = dsp::makeSharedTake();
        take->sampleRate = 48000.0;
        take->buffer.setSize (2, 4800);
        take->buffer.clear();
        take->buffer.setSample (0, 100, 0.5f);
        return take;
    }

    StateNotices notices;
};

TEST_F (StateNotice, EachChangeOfTheUsersTellsTheHostOnceOnTheMessageThread)
{
    processor->prepareToPlay (48000.0, 480);
    const auto phrase = phraseFile();

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };

    // The cases run in order and some rely on earlier ones: the undo and redo follow the card
    // move, and the saved preset loads after the save. Repeats such as "slot B again" and "the
    // same preset again" are still expected to give one notice each.
    const Case cases[] {
        { "a phrase captured", [&] { capturePhrase(); } },
        { "a file loaded (dropped or chosen)", [&] { EXPECT_TRUE (processor->loadPhraseFile (phrase)); } },
        { "CLEAR TAKE", [&] { processor->clearTake(); } },
        { "a take set", [&] { processor->setTake (shortTake()); } },
        { "a card moved", [&] { processor->parameters.beginTransaction ("Effect order");
                                // The transaction makes the move its own undo step, which the next
                                // two cases undo and redo.
                                processor->setModuleOrder (parseModuleOrder ("gate,trem")); } },
        { "the move undone", [&] { EXPECT_TRUE (processor->parameters.undo()); } },
        { "the move redone", [&] { EXPECT_TRUE (processor->parameters.redo()); } },
        { "+ PHRASE", [&] { processor->setDragMode (true); } },
        { "LOOP", [&] { processor->setPreviewLoop (true); } },
        { "slot B", [&] { processor->switchToSlot (1); } },
        { "slot B again", [&] { processor->switchToSlot (1); } },
        { "COPY", [&] { processor->copyToOtherSlot(); } },
        { "slot A reset", [&] { processor->resetSlot (0); } },
        { "a factory preset", [&] { presets().loadFactoryPreset (4); } },
        { "the same preset again", [&] { presets().loadFactoryPreset (4); } },
        { "a preset saved", [&] { EXPECT_TRUE (presets().saveUserPreset ("Mine")); } },
        { "ROLL", [&] { presets().randomise(); } },
        { "the saved preset loaded", [&] { EXPECT_TRUE (presets().loadUserPreset ("Mine")); } },
        { "the next preset", [&] { presets().loadNext(); } },
        // The host may not automate "Capture", and need not count its edits.
        { "CAPTURE switched off", [&] { clickCapture (0.0f); } },
        { "the switch undone", [&] { EXPECT_TRUE (processor->parameters.undo()); } },
        { "the switch redone", [&] { EXPECT_TRUE (processor->parameters.redo()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // ASSERT stops the loop at a stray notice, so it cannot be counted against the next case.
        ASSERT_EQ (noticesAfterTicks(), 0) << "nothing changed before";
        c.change();
        // Exactly one: a change must be told, and told once however many ticks follow.
        EXPECT_EQ (noticesAfterTicks(), 1);
    }

    EXPECT_EQ (notices.offMessageThread, 0);
    EXPECT_NE (processor->getTake(), nullptr) << "the capture and the load each set a take";
}

TEST_F (StateNotice, HostCallsAndWritesThatChangeNothingTellNothing)
{
    processor->setTake (shortTake());
    processor->setModuleOrder (parseModuleOrder ("sat"));
    processor->setDragMode (true);
    processor->setPreviewLoop (true);
    const auto withTake = stateOf();
    processor->clearTake();
    const auto withoutTake = stateOf();
    // Four changes and a clear, made before any tick, give a single notice, so changes made
    // between ticks are told together.
    ASSERT_EQ (noticesAfterTicks(), 1) << "the changes made here";

    struct Case
    {
        const char* what;
        std::function<void()> call;
    };

    // Each case expects no notice: calls the host makes (loads, programs, saves, preparing,
    // automation) and writes of the value already held.
    const Case cases[] {
        { "ticks alone", [] {} },
        { "a state loaded with a take", [&] { load (withTake); } },
        { "a state loaded without one", [&] { load (withoutTake); } },
        { "a program chosen", [&] { processor->setCurrentProgram (6); } },
        { "the state saved", [&] { stateOf(); } },
        { "playback prepared", [&] { processor->prepareToPlay (44100.0, 256); } },
        { "a parameter automated", [&] { set (row::shape, 44.0f); } },
        { "Capture set by the host", [&] { set (row::captureOn, 0.0f); } },
        { "CAPTURE set to the value it has", [&] { clickCapture (0.0f); } },
        { "the order it has", [&] { processor->setModuleOrder (processor->getModuleOrder()); } },
        { "the drag mode it has", [&] { processor->setDragMode (processor->dragsSwellAndPhrase()); } },
        { "the loop it has", [&] { processor->setPreviewLoop (processor->previewLoop.load()); } },
        { "CLEAR TAKE without a take", [&] { processor->clearTake(); } },
        { "slot 2", [&] { processor->switchToSlot (2); processor->resetSlot (-1); } },
        { "a change the host's load then replaced", [&] { processor->setDragMode (false); load (withTake); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.call();
        EXPECT_EQ (noticesAfterTicks(), 0);
    }
}

} // namespace
} // namespace vesperon::test
