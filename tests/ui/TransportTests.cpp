// The transport row and the editor's poll, on a real processor with the user folders
// in a scratch place: where each control sits in both length modes and drag modes,
// that the poll touches the row only when what it shows changes, and the buttons'
// callbacks.
#include "EditorTestSupport.h"
#include "VesperonEditor.h"

#include <gtest/gtest.h>

using namespace vesperon;

namespace
{
// Counts every repaint that reaches the editor: a repaint of any child travels up to
// it, and a component with a cached image asks the image first.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

    int count = 0;
};

// A finished render with a tail of its own (or none), handed to the processor as the
// worker would.
std::shared_ptr<dsp::RenderResult> renderWithTail (int tailSamples)
{
    auto result = std::make_shared<dsp::RenderResult>();
    result->swell.setSize (2, 4800);
    result->swell.clear();
    result->tail.setSize (2, tailSamples);
    result->tail.clear();
    result->phrase.setSize (2, 4800);
    result->phrase.clear();
    return result;
}

struct Transport : ::testing::Test
{
    test::ScratchUserFolders folders;
    std::unique_ptr<VesperonProcessor> processor = std::make_unique<VesperonProcessor>();
    std::unique_ptr<VesperonEditor> editor { static_cast<VesperonEditor*> (processor->createEditorIfNeeded()) };
    RepaintCounter* repaints = nullptr;

    void SetUp() override
    {
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        auto counter = std::make_unique<RepaintCounter>();
        repaints = counter.get();
        editor->setCachedComponentImage (counter.release());
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->setCachedComponentImage (nullptr);
    }

    void setPlain (int r, float plain)
    {
        auto* parameter = processor->parameters.getParameter (getParameterSpec (r).id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    void giveRender (int tailSamples)
    {
        processor->setTake (test::pluckedPhrase());
        processor->setRenderResult (renderWithTail (tailSamples));
        ASSERT_TRUE (processor->refreshEditorView());
    }

    // Polls as the watcher does and says whether the row was laid out again.
    bool pollLaysOut()
    {
        const auto before = repaints->count;
        editor->syncFromProcessor();
        return repaints->count != before;
    }
};
}

TEST_F (Transport, RowRectanglesInEveryMode)
{
    using namespace transportLayout;
    EXPECT_EQ (editor->getCaptureButton()->getBounds(), captureButton);
    EXPECT_EQ (editor->getPlayButton()->getBounds(), playButton);
    EXPECT_EQ (editor->getLoopButton()->getBounds(), loopButton);
    EXPECT_EQ (editor->getLengthSelector()->getBounds(), lengthSelector);
    EXPECT_EQ (editor->getLengthReadout()->getBounds(), lengthReadout);
    EXPECT_EQ (editor->getLengthModeSelector()->getBounds(), lengthModeSelector);
    EXPECT_EQ (editor->getDragButton()->getBounds(), dragButton);

    // The design rectangles, spelled out: the row is cut from the left.
    EXPECT_EQ (captureButton, juce::Rectangle<int> (16, 300, 110, 50));
    EXPECT_EQ (playButton, juce::Rectangle<int> (130, 300, 96, 50));
    EXPECT_EQ (loopButton, juce::Rectangle<int> (228, 300, 50, 50));
    EXPECT_EQ (lengthSelector, juce::Rectangle<int> (290, 308, 330, 34));
    EXPECT_EQ (lengthReadout, juce::Rectangle<int> (355, 309, 200, 32));
    EXPECT_EQ (lengthModeSelector, juce::Rectangle<int> (630, 308, 110, 34));
    EXPECT_EQ (dragButton, juce::Rectangle<int> (748, 300, 236, 50));
    EXPECT_EQ (dragSwellButton, juce::Rectangle<int> (748, 300, 118, 50));
    EXPECT_EQ (dragTailButton, juce::Rectangle<int> (866, 300, 118, 50));

    struct Case
    {
        const char* what;
        float lengthMode;    // 0 "BARS", 1 "SEC"
        int tailSamples;     // -1: no render at all
        bool swellAndPhrase;
        bool selectorShown, oneDragButton;
        ui::v2::ClipKind mainKind;
        const char* mainCaption;
    };

    const Case cases[] {
        { "bars, no render", 0.0f, -1, false, true, true, ui::v2::ClipKind::swell, "DRAG INTO DAW" },
        { "seconds, no render", 1.0f, -1, false, false, true, ui::v2::ClipKind::swell, "DRAG INTO DAW" },
        { "render without a tail", 0.0f, 0, false, true, true, ui::v2::ClipKind::swell, "DRAG INTO DAW" },
        { "render with a tail", 0.0f, 4800, false, true, false, ui::v2::ClipKind::swell, "DRAG INTO DAW" },
        { "seconds, render with a tail", 1.0f, 4800, false, false, false, ui::v2::ClipKind::swell, "DRAG INTO DAW" },
        { "+ PHRASE, render with a tail", 0.0f, 4800, true, true, true, ui::v2::ClipKind::swellAndPhrase, "DRAG + PHRASE" },
        { "+ PHRASE, render without a tail", 1.0f, 0, true, false, true, ui::v2::ClipKind::swellAndPhrase, "DRAG + PHRASE" },
        { "+ PHRASE off again", 0.0f, 4800, false, true, false, ui::v2::ClipKind::swell, "DRAG INTO DAW" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPlain (row::lengthMode, c.lengthMode);

        if (c.tailSamples >= 0)
            giveRender (c.tailSamples);

        processor->setDragMode (c.swellAndPhrase);
        ASSERT_TRUE (processor->refreshEditorView());
        editor->syncFromProcessor();

        EXPECT_EQ (editor->getLengthSelector()->isVisible(), c.selectorShown);
        EXPECT_EQ (editor->getLengthReadout()->isVisible(), ! c.selectorShown);
        EXPECT_EQ (editor->getLengthSelector()->getBounds(), lengthSelector);
        EXPECT_EQ (editor->getLengthReadout()->getBounds(), lengthReadout);
        EXPECT_EQ (editor->getDragButton()->isVisible(), c.oneDragButton);
        EXPECT_EQ (editor->getDragSwellButton()->isVisible(), ! c.oneDragButton);
        EXPECT_EQ (editor->getDragTailButton()->isVisible(), ! c.oneDragButton);
        EXPECT_EQ (editor->getPhraseToggle()->getToggleState(), c.swellAndPhrase);

        if (c.oneDragButton)
        {
            EXPECT_EQ (editor->getDragButton()->getBounds(), dragButton);
        }
        else
        {
            EXPECT_EQ (editor->getDragSwellButton()->getBounds(), dragSwellButton);
            EXPECT_EQ (editor->getDragTailButton()->getBounds(), dragTailButton);
        }

        EXPECT_EQ (editor->getDragButton()->kind, c.mainKind);
        EXPECT_EQ (editor->getDragButton()->label, c.mainCaption);
        EXPECT_EQ (editor->getDragButton()->getTooltip(),
                   c.swellAndPhrase ? "Drag onto a track and line its START up with where the swell should begin."
                                    : "Press and drag onto a track in your DAW. Line the end of the clip up with the start of the phrase.");

        // The row stays where it is whatever the mode.
        EXPECT_EQ (editor->getCaptureButton()->getBounds(), captureButton);
        EXPECT_EQ (editor->getLengthModeSelector()->getBounds(), lengthModeSelector);
    }

    EXPECT_EQ (editor->getDragSwellButton()->kind, ui::v2::ClipKind::swell);
    EXPECT_EQ (editor->getDragTailButton()->kind, ui::v2::ClipKind::tail);
    EXPECT_EQ (editor->getDragTailButton()->getProperties()["accent"].toString(), "second");
}

TEST_F (Transport, PollLaysOutOnlyWhenARowFlagChangesAndIsSilentWhileIdle)
{
    // Idle: a poll reads and compares, and touches nothing.
    for (int i = 0; i < 60; ++i)
        ASSERT_FALSE (pollLaysOut()) << "poll " << i;

    // Each of the three flags lays the row out once, then the poll is quiet again.
    setPlain (row::lengthMode, 1.0f);
    EXPECT_TRUE (pollLaysOut());
    EXPECT_FALSE (pollLaysOut());

    giveRender (4800);
    repaints->count = 0;
    EXPECT_TRUE (pollLaysOut());   // separate tail (the take also enables PLAY)
    EXPECT_TRUE (editor->getDragTailButton()->isVisible());
    EXPECT_FALSE (pollLaysOut());

    processor->setDragMode (true);
    ASSERT_TRUE (processor->refreshEditorView());
    EXPECT_TRUE (pollLaysOut());
    EXPECT_FALSE (pollLaysOut());

    // What the row does not show moves nothing: the length in seconds, a new render
    // of the same shape.
    setPlain (row::lengthMs, 2500.0f);
    EXPECT_FALSE (pollLaysOut());
    processor->setRenderResult (renderWithTail (9600));
    ASSERT_TRUE (processor->refreshEditorView());
    EXPECT_FALSE (pollLaysOut());

    for (int i = 0; i < 60; ++i)
        ASSERT_FALSE (pollLaysOut()) << "poll " << i;
}

TEST_F (Transport, PlayFollowsTheTakeAndTheAudioThread)
{
    // No take: PLAY is disabled from the first frame.
    EXPECT_FALSE (editor->getPlayButton()->isButtonEnabled());
    EXPECT_EQ (editor->getPlayButton()->getText(), "PLAY");

    // A take but no render yet: PLAY is enabled and asks for nothing.
    processor->setTake (test::pluckedPhrase());
    ASSERT_TRUE (processor->refreshEditorView());
    editor->syncFromProcessor();
    EXPECT_TRUE (editor->getPlayButton()->isButtonEnabled());
    editor->getPlayButton()->click();
    EXPECT_FALSE (processor->previewStartRequested.load());

    processor->setRenderResult (renderWithTail (0));
    editor->getPlayButton()->click();
    EXPECT_TRUE (processor->previewStartRequested.load());
    editor->syncFromProcessor();
    EXPECT_EQ (editor->getPlayButton()->getText(), "PLAY");   // not until the audio thread has taken it

    // The audio thread plays: the button reads STOP and lights; pressed, it asks to stop.
    processor->previewPlaying = true;
    editor->syncFromProcessor();
    EXPECT_EQ (editor->getPlayButton()->getText(), "STOP");
    EXPECT_TRUE (editor->getPlayButton()->getToggleState());
    editor->getPlayButton()->click();
    EXPECT_TRUE (processor->previewStopRequested.load());

    processor->previewPlaying = false;
    editor->syncFromProcessor();
    EXPECT_EQ (editor->getPlayButton()->getText(), "PLAY");
    EXPECT_FALSE (editor->getPlayButton()->getToggleState());

    // The loop button hands its new state to the audio thread.
    EXPECT_FALSE (processor->previewLoop.load());
    editor->getLoopButton()->click();
    EXPECT_TRUE (processor->previewLoop.load());
    editor->getLoopButton()->click();
    EXPECT_FALSE (processor->previewLoop.load());
}

// LOOP and "+ PHRASE" are saved with the state without being parameters: the host is
// told that its project changed, on the next tick.
TEST_F (Transport, LoopAndPhraseSwitchesTellTheHostItsProjectChanged)
{
    struct Notices : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { count += details.nonParameterStateChanged ? 1 : 0; }
        int count = 0;
    } notices;

    processor->addListener (&notices);
    processor->timerCallback();
    EXPECT_EQ (notices.count, 0);

    editor->getLoopButton()->click();
    processor->timerCallback();
    EXPECT_EQ (notices.count, 1) << "LOOP";

    editor->getPhraseToggle()->click();
    processor->timerCallback();
    EXPECT_EQ (notices.count, 2) << "+ PHRASE";

    processor->timerCallback();
    EXPECT_EQ (notices.count, 2);
    processor->removeListener (&notices);
}

TEST_F (Transport, PhraseToggleSwapsTheDragButtonsInTheSameFrame)
{
    giveRender (4800);
    editor->syncFromProcessor();
    ASSERT_TRUE (editor->getDragSwellButton()->isVisible());

    editor->getPhraseToggle()->click();
    EXPECT_TRUE (processor->dragsSwellAndPhrase());
    EXPECT_TRUE (editor->getDragButton()->isVisible());
    EXPECT_FALSE (editor->getDragSwellButton()->isVisible());
    EXPECT_EQ (editor->getDragButton()->label, "DRAG + PHRASE");

    editor->getPhraseToggle()->click();
    EXPECT_FALSE (processor->dragsSwellAndPhrase());
    EXPECT_FALSE (editor->getDragButton()->isVisible());
    EXPECT_TRUE (editor->getDragSwellButton()->isVisible());
    EXPECT_TRUE (editor->getDragTailButton()->isVisible());
}
