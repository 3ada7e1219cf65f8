#pragma once

#include "Animation.h"
#include "EditorView.h"
#include "GlassButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesperon
{
class VesperonProcessor;
}

namespace vesperon::ui
{
struct UIContext;

// The strip across the top of the editor: the brand block, undo and redo, preset
// stepping, the preset browser, compare slots A and B, COPY, ROLL and the main menu.
// Message thread only.
//
// It shows the processor through the editor's view (EditorView.h), never through a
// field a host thread writes: the editor's poll calls refreshFromView on every frame,
// which updates the preset name and the A/B lights when the view changed. After an
// action of its own it asks the processor for a fresh view, so the click shows at once.
//
// Menus and dialogs are asynchronous. Each callback holds a SafePointer to the top bar
// and does nothing once the top bar is gone (the editor closed), except that the save
// dialog's callback still deletes its window.
class TopNav : public AnimatedComponent,
               public juce::ChangeListener
{
public:
    TopNav (UIContext& context, VesperonProcessor& processor);
    ~TopNav() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool animationTick (double dt) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Hooks the editor installs; every use checks them first.
    std::function<void()> onLoadAudioFile;
    juce::StringArray skinNames;
    std::function<int()> getCurrentSkin;
    std::function<void (int)> onSkinChosen;

    // What the buttons show.
    void refreshPresetName();
    void refreshSlotButtons();
    void refreshUndoRedo();

    // The editor's per-frame poll: the name and lights follow the view when it moved on.
    void refreshFromView (const EditorView& view);

    // Button actions.
    void onUndoClicked();
    void onRedoClicked();
    void onPreviousPresetClicked();
    void onNextPresetClicked();
    void onPresetButtonClicked() { showPresetMenu(); }
    void onSlotAClicked() { switchSlot (0); }
    void onSlotBClicked() { switchSlot (1); }
    void onSlotADoubleClicked() { resetSlot (0); }
    void onSlotBDoubleClicked() { resetSlot (1); }
    void onCopyClicked();
    void onRollClicked();
    void onMenuClicked() { showMainMenu(); }

    //==============================================================================
    // Preset browser: ids of its items.
    static constexpr int saveAsId = 10001;
    static constexpr int deleteId = 10002;

    // The preset menu as it would open now, and showing it at the preset button.
    juce::PopupMenu buildPresetMenu() const;
    void showPresetMenu();
    void promptToSavePreset();
    void promptToDeletePreset();

    // The name DELETE THIS PRESET would delete as things stand in the view, or empty
    // when the entry is not offered.
    static juce::String deletablePresetName (const EditorView& view);

    // factoryCount is F as it was when the menu was built.
    void onPresetMenuResult (int id, int factoryCount);

    // The save dialog's SAVE with the text typed (trimmed here).
    void onSavePresetDialogClosed (int result, const juce::String& typedName);

    // The delete question's answer, for the name it asked about.
    void onDeletePresetConfirmed (int result, const juce::String& name);

    // The name rule of the save dialog: the preset manager's own (isUsablePresetName)
    // and none of the nine characters \ / : * ? " < > | that other systems refuse.
    static bool isAcceptedPresetName (const juce::String& trimmedName);

    //==============================================================================
    // Main menu: ids of its items (skins are skinIdBase + index).
    static constexpr int randomizeId = 1;
    static constexpr int openRendersFolderId = 2;
    static constexpr int productLineId = 3;   // disabled: shown, never chosen
    static constexpr int loadAudioFileId = 4;
    static constexpr int clearTakeId = 5;
    static constexpr int skinIdBase = 100;

    juce::PopupMenu buildMainMenu() const;
    void showMainMenu();
    void onMainMenuResult (int id);

    // Shows the renders folder in the desktop's file browser, or says why it cannot.
    void openRendersFolder();

    //==============================================================================
    UIContext& context;
    VesperonProcessor& processor;

    GlassButton undoButton, redoButton, previousButton, nextButton, presetButton,
                slotAButton, slotBButton, copyButton, rollButton, menuButton;

private:
    void switchSlot (int index);
    void resetSlot (int index);
    void stepPreset (int direction);
    void beginPresetLoad();

    // A fresh view after an action of the top bar's own (the last one when a host
    // call holds the state just now).
    std::shared_ptr<const EditorView> freshView() const;

    void showWarning (const juce::String& title, const juce::String& message);

    juce::uint64 shownSerial = 0;
    bool undoStateStale = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopNav)
};

} // namespace vesperon::ui
