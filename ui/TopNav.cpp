/*
 * Builds the editor's top strip from a table of button specs and wires each button to a handler
 * that acts on the processor. It keeps three displays current: the preset name, the A/B slot
 * lights and whether undo and redo are enabled. Its own actions refresh from a fresh editor view
 * at once, while refreshFromView picks up other changes and skips any view whose serial is already
 * shown. Undo and redo follow change messages from the processor's undo manager. When the
 * processor's state lock is busy, that state is marked stale and retried on the next animation
 * tick.
 */
#include "TopNav.h"

#include "AssetStore.h"
#include "FactoryPresets.h"
#include "PresetManager.h"
#include "TextStyles.h"
#include "UIContext.h"
#include "VesperonProcessor.h"

namespace vesperon::ui
{

namespace
{
    struct ButtonSpec
    {
        // These are in the top bar's own coordinates, and the buttons sit edge to edge: the preset
        // button spans x 388 to 652, between the previous button (344 + 44) and the next button at
        // 652.
        juce::Rectangle<int> bounds;
        int glassWidth, glassHeight;
        // When non-null, the icon replaces the text; otherwise the text is set even when it is
        // empty.
        const char* icon;
        const char* text;
        const char* tooltip;
    };

    // In the order of the button members.
    const ButtonSpec buttonSpecs[] {
        { { 236, 7, 44, 44 }, 32, 28, "undo.svg", "", "Undo the last change. Cmd/Ctrl+Z works too while the plugin has focus." },
        { { 280, 7, 44, 44 }, 32, 28, "redo.svg", "", "Redo. Cmd/Ctrl+Shift+Z works too." },
        { { 344, 7, 44, 44 }, 36, 28, nullptr, "<", "Previous preset." },
        { { 652, 7, 44, 44 }, 36, 28, nullptr, ">", "Next preset." },
        { { 388, 7, 264, 44 }, 244, 28, nullptr, "", "Browse presets, or save the current settings as your own." },
        { { 720, 7, 44, 44 }, 32, 28, nullptr, "A", "Recall slot A. Double-click to reset it to defaults." },
        { { 764, 7, 44, 44 }, 32, 28, nullptr, "B", "Recall slot B. Double-click to reset it to defaults." },
        { { 812, 7, 64, 44 }, 48, 28, nullptr, "COPY", "Copy the active slot to the other one." },
        { { 878, 7, 60, 44 }, 48, 28, nullptr, "ROLL", "A random swell within musical limits. Undo takes it back." },
        { { 940, 7, 44, 44 }, 32, 28, "menu.svg", "",
          "Load a phrase from a file, clear the take, roll a random sound, open the folder your dragged clips are saved in, or change the skin." },
    };

    // Origin of the brand block: the logo is drawn from (12, 4), and the title and subtitle start
    // 47 and 49 pixels to the right of brandX.
    constexpr int brandX = 16, brandY = 7;
}

TopNav::TopNav (UIContext& c, VesperonProcessor& p)
    : AnimatedComponent (c.animation),
      context (c),
      processor (p),
      undoButton (c.animation), redoButton (c.animation), previousButton (c.animation), nextButton (c.animation),
      presetButton (c.animation), slotAButton (c.animation), slotBButton (c.animation), copyButton (c.animation),
      rollButton (c.animation), menuButton (c.animation)
{
    // This must list the buttons in the order of buttonSpecs, since index i pairs each button with
    // its spec both here and in resized.
    GlassButton* buttons[] { &undoButton, &redoButton, &previousButton, &nextButton, &presetButton,
                             &slotAButton, &slotBButton, &copyButton, &rollButton, &menuButton };

    for (size_t i = 0; i < std::size (buttons); ++i)
    {
        auto& b = *buttons[i];
        const auto& spec = buttonSpecs[i];
        addAndMakeVisible (b);
        b.setShowToggleLight (&b == &slotAButton || &b == &slotBButton);
        b.setGlassSize (spec.glassWidth, spec.glassHeight);
        // Clicks never flip the toggle state themselves; the slot lights are set only by
        // refreshSlotButtons from the processor's active slot.
        b.setClickTogglesState (false);

        if (spec.icon != nullptr)
            b.setIcon (spec.icon);
        else
            b.setText (spec.text);

        b.setTooltip (spec.tooltip);
    }

    undoButton.onClick = [this] { onUndoClicked(); };
    redoButton.onClick = [this] { onRedoClicked(); };
    previousButton.onClick = [this] { onPreviousPresetClicked(); };
    nextButton.onClick = [this] { onNextPresetClicked(); };
    presetButton.onClick = [this] { onPresetButtonClicked(); };
    slotAButton.onClick = [this] { onSlotAClicked(); };
    slotBButton.onClick = [this] { onSlotBClicked(); };
    slotAButton.onDoubleClick = [this] { onSlotADoubleClicked(); };
    slotBButton.onDoubleClick = [this] { onSlotBDoubleClicked(); };
    copyButton.onClick = [this] { onCopyClicked(); };
    rollButton.onClick = [this] { onRollClicked(); };
    menuButton.onClick = [this] { onMenuClicked(); };

    // The preset name follows the editor's view (refreshFromView), not the preset
    // manager's callback, which a host's program change would run on its own thread.
    processor.undoManager.addChangeListener (this);

    refreshPresetName();
    refreshSlotButtons();
    refreshUndoRedo();
}

TopNav::~TopNav()
{
    // Removing the listener keeps the undo manager from calling back into a destroyed top bar.
    processor.undoManager.removeChangeListener (this);
}

//==============================================================================
std::shared_ptr<const EditorView> TopNav::freshView() const
{
    // The view is rebuilt first, so a change this top bar has just made is already in the view it
    // returns.
    processor.refreshEditorView();
    return processor.getEditorView();
}

void TopNav::refreshPresetName()
{
    const auto view = freshView();
    // Recording the serial lets the next per-frame refreshFromView skip this same view instead of
    // setting the text again. A trailing " *" marks a modified preset.
    shownSerial = view->serial;
    presetButton.setText (view->presetName + (view->presetModified ? " *" : ""));
}

void TopNav::refreshFromView (const EditorView& view)
{
    if (view.serial == shownSerial)
        return;

    shownSerial = view.serial;
    presetButton.setText (view.presetName + (view.presetModified ? " *" : ""));
}

void TopNav::refreshSlotButtons()
{
    const auto slot = freshView()->activeSlot;
    // Slot 0 or 1 lights exactly one button; any other slot index turns both off.
    slotAButton.setToggleStateViaParameter (slot == 0);
    slotBButton.setToggleStateViaParameter (slot == 1);
}

void TopNav::refreshUndoRedo()
{
    // A host thread loading a state clears the history under this lock; a frame never
    // waits for it, so a busy lock leaves the buttons for the next frame to update.
    const juce::ScopedTryLock lock (processor.getMessageStateLock());

    if (! lock.isLocked())
    {
        // animationTick sees this flag and retries on every tick until the lock is taken.
        undoStateStale = true;
        return;
    }

    undoStateStale = false;
    undoButton.setEnabled (processor.undoManager.canUndo());
    redoButton.setEnabled (processor.undoManager.canRedo());
}

void TopNav::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUndoRedo();
}

bool TopNav::animationTick (double)
{
    if (undoStateStale)
        refreshUndoRedo();

    return false;
}

//==============================================================================
void TopNav::onUndoClicked()
{
    processor.parameters.undo();
}

void TopNav::onRedoClicked()
{
    processor.parameters.redo();
}

void TopNav::onPreviousPresetClicked()
{
    stepPreset (-1);
}

void TopNav::onNextPresetClicked()
{
    stepPreset (1);
}

void TopNav::stepPreset (int direction)
{
    // The manager's own stepping: the same wrap over factory and user presets, and a
    // user file that has gone since the last scan is stepped over.
    beginPresetLoad();

    // Only the sign matters, so a direction of 0 steps to the next preset.
    if (direction < 0)
        processor.presetManager->loadPrevious();
    else
        processor.presetManager->loadNext();

    processor.reportFactoryPresetAsProgram();
    refreshPresetName();
}

void TopNav::beginPresetLoad()
{
    // A preset the user loads is one step of its own: without a name of its own, its
    // changes would join the edit before it, and one undo would take back both.
    processor.parameters.beginTransaction ("Preset");
}

void TopNav::switchSlot (int index)
{
    processor.switchToSlot (index);
    // The lights and the name are both refreshed from a fresh view, since a slot switch may change
    // either.
    refreshSlotButtons();
    refreshPresetName();
}

void TopNav::resetSlot (int index)
{
    processor.resetSlot (index);
    refreshSlotButtons();
    refreshPresetName();
}

void TopNav::onCopyClicked()
{
    processor.copyToOtherSlot();
}

void TopNav::onRollClicked()
{
    // Named like beginPresetLoad, so one undo takes back the whole roll without reaching into the
    // edit before it.
    processor.parameters.beginTransaction ("Randomize");

    processor.presetManager->randomise();
    refreshPresetName();
}

//==============================================================================
void TopNav::resized()
{
    GlassButton* buttons[] { &undoButton, &redoButton, &previousButton, &nextButton, &presetButton,
                             &slotAButton, &slotBButton, &copyButton, &rollButton, &menuButton };

    for (size_t i = 0; i < std::size (buttons); ++i)
        buttons[i]->setBounds (buttonSpecs[i].bounds);
}

void TopNav::paint (juce::Graphics& g)
{
    const auto& theme = ThemeManager::instance();
    const auto& logo = AssetStore::instance().getImage ("ulvak-hex-bolt.png");

    if (logo.isValid())
    {
        // The state is saved so the colour change is undone before the text sets its own; a
        // missing logo just leaves the space empty.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setColour (juce::Colours::white);
        // The whole image is scaled into a 50 by 50 square at (12, 4), which is four pixels left
        // of and three up from the brand origin.
        g.drawImage (logo, brandX - 4, brandY - 3, 50, 50, 0, 0, logo.getWidth(), logo.getHeight());
    }

    g.setFont (withBold (themeFont (TextStyleId::preset).withHeight (19.0f)));
    g.setColour (theme.colour (ColourToken::textPrimary));
    g.drawFittedText ("THE VESPERON", brandX + 47, brandY, 150, 25, juce::Justification::centredLeft, 1, 0.94f);

    g.setColour (theme.colour (ColourToken::textTertiary));
    drawTrackedText (g, "ULVAK VAZERIVAVUR", { static_cast<float> (brandX + 49), static_cast<float> (brandY + 27), 128.0f, 12.0f },
                     TextStyleId::micro, juce::Justification::centredLeft);
}

} // namespace vesperon::ui
