// The editor's snapshot of the processor: what it holds, when it moves on, and that a
// reader never waits for (nor races) a host thread that holds the state guard.
#include "EditorTestSupport.h"
#include "PresetManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vesperon;

namespace
{
struct EditorViewTest : ::testing::Test
{
    test::ScratchUserFolders folders;
    std::unique_ptr<VesperonProcessor> processor = std::make_unique<VesperonProcessor>();
};
}

TEST_F (EditorViewTest, FollowsTheStateAndMovesOnOnlyWhenSomethingShownChanges)
{
    auto& p = *processor;
    ASSERT_TRUE (p.refreshEditorView());
    const auto first = p.getEditorView();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->presetName, "Init");
    EXPECT_FALSE (first->hasTake);
    EXPECT_EQ (first->result, nullptr);
    EXPECT_EQ (first->moduleOrder, defaultModuleOrder());

    // Idle ticks publish nothing new: the same object, the same serial.
    for (int i = 0; i < 3; ++i)
        p.timerCallback();

    EXPECT_EQ (p.getEditorView(), first);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::function<bool (const EditorView&)> shows;
    };

    ModuleOrder reversed {};

    for (int i = 0; i < numRenderModules; ++i)
        reversed[static_cast<size_t> (i)] = numRenderModules - 1 - i;

    const Case cases[] {
        { "program", [&] { p.setCurrentProgram (3); },
          [&] (const EditorView& v) { return v.currentProgram == 3 && v.presetIndex == 3 && v.presetName == p.getProgramName (3); } },
        { "preset edited", [&] { p.presetManager->restoreCurrentPreset (3, "Edited", true); },
          [] (const EditorView& v) { return v.presetModified && v.presetName == "Edited"; } },
        { "user preset", [&] { p.presetManager->saveUserPreset ("Mine"); },
          [] (const EditorView& v) { return v.userPresetNames.contains ("Mine"); } },
        { "slot", [&] { p.switchToSlot (1); }, [] (const EditorView& v) { return v.activeSlot == 1; } },
        { "module order", [&] { p.setModuleOrder (reversed); },
          [&] (const EditorView& v) { return v.moduleOrder == reversed; } },
        { "drag mode", [&] { p.setDragMode (true); }, [] (const EditorView& v) { return v.swellAndPhrase; } },
        { "selected effect", [&] { const juce::ScopedLock l (p.getMessageStateLock()); p.selectedEffect = 2; },
          [] (const EditorView& v) { return v.selectedEffect == 2; } },
        { "take", [&] { p.setTake (test::pluckedPhrase()); }, [] (const EditorView& v) { return v.hasTake; } },
    };

    for (const auto& c : cases)
    {
        const auto before = p.getEditorView();
        c.change();
        p.timerCallback();
        const auto after = p.getEditorView();
        EXPECT_TRUE (c.shows (*after)) << c.what;
        EXPECT_EQ (after->serial, before->serial + 1) << c.what;
    }

    // A render arrives through the timer and shows up in the view.
    ASSERT_TRUE (test::renderPhrase (p));
    ASSERT_NE (p.getEditorView()->result, nullptr);
    EXPECT_EQ (p.getEditorView()->result, p.getCurrentResult());

    p.clearTake();
    p.timerCallback();
    EXPECT_EQ (p.getEditorView()->result, nullptr);
    EXPECT_FALSE (p.getEditorView()->hasTake);
}

// A host thread holding the guard (a long state load) never holds up a reader: the
// view is read at once and a refresh gives up instead of waiting.
TEST_F (EditorViewTest, ReadingNeverWaitsForAHostCallThatHoldsTheGuard)
{
    auto& p = *processor;
    p.refreshEditorView();
    std::atomic<bool> held { false }, release { false };

    std::thread host ([&]
    {
        const juce::ScopedLock lock (p.getMessageStateLock());
        held = true;

        while (! release)
            std::this_thread::yield();
    });

    while (! held)
        std::this_thread::yield();

    const auto view = p.getEditorView();
    const bool refreshed = p.refreshEditorView();
    release = true;
    host.join();

    EXPECT_NE (view, nullptr);
    EXPECT_FALSE (refreshed);
    EXPECT_TRUE (p.refreshEditorView());
}

// The editor's scale is written on the message thread while a host saves the state.
TEST_F (EditorViewTest, ScaleWrittenWhileAHostSavesTheState)
{
    auto& p = *processor;
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        for (int i = 0; i < 50; ++i)
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
        }

        done = true;
    });

    for (int i = 0; ! done; ++i)
        p.editorScale = 0.7f + 0.01f * static_cast<float> (i % 100);

    host.join();
    p.editorScale = 1.25f;
    juce::MemoryBlock block;
    p.getStateInformation (block);

    VesperonProcessor other;
    other.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (other.editorScale.load(), 1.25f);
}
