// Where the keyboard focus goes when the editor's window loses it and gets it back
// around a click, in a real window: the window's own focus-loss and focus-gain
// handling is called as the X events that a window manager causes would call it.
#include "EditorTestSupport.h"
#include "GlassButton.h"
#include "MessageLoop.h"
#include "TopNav.h"
#include "VesperonEditor.h"
#include "v2/SpacePanel.h"

#include <gtest/gtest.h>

using namespace vesperon;

namespace
{
struct FocusWindow : ::testing::Test
{
    test::ScratchUserFolders folders;
    VesperonProcessor processor;
    std::unique_ptr<VesperonEditor> editor;
    juce::Component holder;

    void SetUp() override
    {
        processor.editorScale.store (1.0f);
        editor.reset (dynamic_cast<VesperonEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        holder.setSize (editor->getWidth(), editor->getHeight());
        holder.addAndMakeVisible (*editor);
        holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        holder.setVisible (true);

        // The window has the focus once the server shows it.
        ASSERT_TRUE (test::pumpUntil ([this]
        {
            editor->grabKeyboardFocus();
            return editor->hasKeyboardFocus (false);
        }, 10000));
    }

    void TearDown() override
    {
        holder.removeFromDesktop();
        editor.reset();
    }
};
}

// The window loses the focus (a window manager focuses the host's window as a click
// begins), the click gives it to another control, the window gets it back: the
// clicked one keeps it, and the one before shows no focus mark.
TEST_F (FocusWindow, ClickWhileTheWindowIsUnfocusedKeepsTheFocus)
{
    auto& top = *editor->getTopNav();
    auto& level = editor->getSpacePanel()->levelKnob;

    struct Case
    {
        const char* name;
        juce::Component& before;
        juce::Component& clicked;
    };

    const Case cases[] {
        { "undo, then A", top.undoButton, top.slotAButton },
        { "A, then LOOP", top.slotAButton, *editor->getLoopButton() },
        { "a knob, then ROLL", level, top.rollButton },
        { "ROLL, then a knob", top.rollButton, level },
        { "the menu, then the background", top.menuButton, *editor },
        { "the background, then the menu", *editor, top.menuButton },
    };

    juce::Array<ui::GlassButton*> buttons { &top.undoButton, &top.slotAButton, &top.rollButton, &top.menuButton,
                                            editor->getLoopButton() };
    auto* peer = holder.getPeer();
    ASSERT_NE (peer, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.before.grabKeyboardFocus();
        ASSERT_TRUE (c.before.hasKeyboardFocus (false));

        peer->handleFocusLoss();
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
        c.clicked.grabKeyboardFocus();
        peer->handleFocusGain();

        EXPECT_TRUE (c.clicked.hasKeyboardFocus (false)) << "the keys go to the control clicked";

        for (auto* b : buttons)
            EXPECT_EQ (b->focus.target, b == &c.clicked ? 1.0f : 0.0f) << b->getTooltip();
    }
}
