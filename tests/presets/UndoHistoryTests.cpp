// The undo history holds the user's own edits, never the host's values, however long
// the host automates.
#include "PresetTestSupport.h"

#include "MessageLoop.h"

#include <UIContext.h>

#include <array>
#include <functional>

namespace vesperon::test
{
namespace
{

// Fixture that builds a new processor and a UI context over it for each test, so no test sees
// another's undo history.
class UndoHistory : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        fresh();
    }

    void TearDown() override
    {
        // The context goes first, for the same reason as in fresh(): it was built over the
        // processor the base teardown may release.
        context.reset();
        ProcessorTest::TearDown();
    }

    void fresh()
    {
        // The context was made from the current processor, so it is released before that processor
        // is replaced.
        context.reset();
        processor = std::make_unique<VesperonProcessor>();
        context = std::make_unique<ui::UIContext> (ui::makeUIContext (*processor, animation));
    }

    // Looks the parameter up by the id of spec row r and dereferences the result unchecked, so r
    // must be a row whose id the processor registered.
    juce::RangedAudioParameter& parameterAt (int r) const
    {
        return *processor->parameters.getParameter (getParameterSpec (r).id);
    }

    // A snapshot of every row's value, so whole states before and after a change can be compared
    // as one array.
    std::array<float, numParameterSpecs> values() const
    {
        std::array<float, numParameterSpecs> v {};

        for (int r = 0; r < numParameterSpecs; ++r)
            v[(size_t) r] = value (r);

        return v;
    }

    // One tick of the wrapper's message thread: our timer, then whatever messages wait.
    void tick() const
    {
        processor->timerCallback();

        // Passing true makes the call return false once no message waits, so the loop drains the
        // queue and then stops.
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    }

    juce::UndoManager& history() const { return processor->undoManager; }

    ui::AnimationManager animation;
    std::unique_ptr<ui::UIContext> context;
};

TEST_F (UndoHistory, LongAutomationLeavesTheHistoryAsTheUserLeftIt)
{
    // Two user edits in order, so the history holds two steps with the reverb type on top once the
    // tick has let them land.
    context->setParameter (row::shape, 70.0f);
    context->setParameter (row::reverbType, 6.0f);
    tick();
    ASSERT_EQ (history().getUndoDescription(), "Reverb Type");
    // The baseline size: any step stored for the automation below would raise it.
    const auto units = history().getNumberOfUnitsTakenUpByStoredCommands();

    // Every automatable parameter moves on every tick: about five minutes of a host's
    // automation at the 33 ms tick.
    juce::Random random (13);

    for (int i = 0; i < 10000; ++i)
    {
        // Every row from lengthMode to the last is moved to a random normalised value in 0 to 1.
        for (int r = row::lengthMode; r < numParameterSpecs; ++r)
            parameterAt (r).setValueNotifyingHost (random.nextFloat());

        tick();
        ASSERT_EQ (history().getNumberOfUnitsTakenUpByStoredCommands(), units) << "tick " << i;
    }

    EXPECT_EQ (history().getUndoDescription(), "Reverb Type");
    ASSERT_TRUE (processor->parameters.undo());
    // Undo restores the values the user left, 3 and then 50, not whatever the automation set last,
    // and after two undos nothing remains.
    EXPECT_EQ (value (row::reverbType), 3.0f);
    EXPECT_EQ (history().getUndoDescription(), "Shape");
    ASSERT_TRUE (processor->parameters.undo());
    EXPECT_FLOAT_EQ (value (row::shape), 50.0f);
    EXPECT_FALSE (history().canUndo());

    ASSERT_TRUE (processor->parameters.redo());
    EXPECT_FLOAT_EQ (value (row::shape), 70.0f);
}

TEST_F (UndoHistory, OnlyTheUsersChangesBecomeSteps)
{
    // Each case names a change, an optional setup run before the history is cleared, and whether
    // the change must leave exactly one undo step.
    struct Case
    {
        const char* what;
        std::function<void()> prepare, change;
        bool undoable;
    };

    const auto nothing = [] {};

    const Case cases[] {
        { "a control's gesture", nothing, [&] { context->setParameter (row::width, 150.0f); }, true },
        { "a drag over many ticks",
          nothing,
          [&]
          {
              // The attachment drives level through a begin, twenty moves and an end, as a
              // control's drag would, with a tick after each move; the twenty values must still be
              // one step.
              juce::ParameterAttachment attachment (parameterAt (row::level), [] (float) {});
              context->beginUndoTransaction (row::level);
              attachment.beginGesture();

              for (int i = 1; i <= 20; ++i)
              {
                  attachment.setValueAsPartOfGesture (-(float) i);
                  tick();
              }

              attachment.endGesture();
          },
          true },
        { "ROLL", nothing, [&] { history().beginNewTransaction ("Randomize"); presets().randomise(); }, true },
        { "a preset the user picks", nothing, [&] { presets().loadFactoryPreset (6); }, true },
        { "a compare-slot reset", [&] { presets().loadFactoryPreset (6); }, [&] { processor->resetSlot (0); }, true },
        { "host automation", nothing, [&] { parameterAt (row::width).setValueNotifyingHost (0.9f); }, false },
        { "a host program change", nothing, [&] { processor->setCurrentProgram (6); }, false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a new processor; the setup is ticked and then the history cleared,
        // so only the change itself can add a step.
        fresh();
        c.prepare();
        tick();
        history().clearUndoHistory();
        history().beginNewTransaction ("Before");
        const auto before = values();

        c.change();
        tick();
        const auto after = values();
        // A change that moved nothing would pass the undoable false cases trivially, so each must
        // move some value.
        EXPECT_NE (after, before) << c.what << " changed nothing";
        EXPECT_EQ (history().canUndo(), c.undoable) << c.what;

        if (! c.undoable)
            continue;

        // One step back, and forward again.
        ASSERT_TRUE (processor->parameters.undo()) << c.what;
        // After one undo nothing is left, so the change made exactly one step.
        EXPECT_FALSE (history().canUndo()) << c.what;

        for (int r = 0; r < numParameterSpecs; ++r)
            EXPECT_FLOAT_EQ (value (r), before[(size_t) r]) << c.what << ", undo: " << getParameterSpec (r).id;

        ASSERT_TRUE (processor->parameters.redo()) << c.what;

        for (int r = 0; r < numParameterSpecs; ++r)
            EXPECT_FLOAT_EQ (value (r), after[(size_t) r]) << c.what << ", redo: " << getParameterSpec (r).id;
    }
}

} // namespace
} // namespace vesperon::test
