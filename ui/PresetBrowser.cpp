// The top bar's preset browser: the menu of factory and user presets, the save
// dialog and the delete question.
#include "TopNav.h"

#include "FactoryPresets.h"
#include "PresetManager.h"
#include "UserPresetFiles.h"
#include "VesperonProcessor.h"

namespace vesperon::ui
{

namespace
{
    const juce::String forbiddenNameCharacters ("\\/:*?\"<>|");
}

bool TopNav::isAcceptedPresetName (const juce::String& name)
{
    return isUsablePresetName (name) && ! name.containsAnyOf (forbiddenNameCharacters);
}

juce::String TopNav::deletablePresetName (const EditorView& view)
{
    // Only while a user preset is current, and only a name the user list holds, spelt
    // exactly so. A factory preset may share its name with a user's file ("Classic
    // Plate" saved as a user preset), and after ROLL from a user preset the name is
    // "Random": neither may delete a file in its place.
    if (view.presetIndex < getNumFactoryPresets() || ! view.userPresetNames.contains (view.presetName, false))
        return {};

    return view.presetName;
}

juce::PopupMenu TopNav::buildPresetMenu() const
{
    const auto view = processor.getEditorView();
    const auto& presets = getFactoryPresets();
    const int factoryCount = static_cast<int> (presets.size());

    juce::PopupMenu menu;

    for (const auto& category : getFactoryPresetCategories())
    {
        juce::PopupMenu sub;

        for (int i = 0; i < factoryCount; ++i)
            if (presets[static_cast<size_t> (i)].category == category)
                sub.addItem (i + 1, presets[static_cast<size_t> (i)].name.toUpperCase(), true, view->presetIndex == i);

        menu.addSubMenu (category.toUpperCase(), sub, true);
    }

    if (! view->userPresetNames.isEmpty())
    {
        juce::PopupMenu yours;

        for (int k = 0; k < view->userPresetNames.size(); ++k)
            yours.addItem (factoryCount + k + 1, view->userPresetNames[k].toUpperCase(), true, view->presetIndex == factoryCount + k);

        menu.addSubMenu ("YOURS", yours, true);
    }

    menu.addSeparator();
    menu.addItem (saveAsId, "SAVE AS...", true, false);

    if (deletablePresetName (*view).isNotEmpty())
        menu.addItem (deleteId, "DELETE THIS PRESET", true, false);

    return menu;
}

void TopNav::showPresetMenu()
{
    const int factoryCount = getNumFactoryPresets();
    auto menu = buildPresetMenu();
    menu.setLookAndFeel (&getLookAndFeel());

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetButton),
                        [safe = juce::Component::SafePointer<TopNav> (this), factoryCount] (int id)
                        {
                            if (safe != nullptr)
                                safe->onPresetMenuResult (id, factoryCount);
                        });
}

void TopNav::onPresetMenuResult (int id, int factoryCount)
{
    if (id <= 0)
        return;

    if (id == saveAsId)
    {
        promptToSavePreset();
        return;
    }

    if (id == deleteId)
    {
        promptToDeletePreset();
        return;
    }

    auto& presets = *processor.presetManager;
    beginPresetLoad();

    if (id - 1 < factoryCount)
    {
        presets.loadFactoryPreset (id - 1);
    }
    else
    {
        // The list may have become shorter since the menu was built: an empty name
        // loads nothing.
        const auto names = freshView()->userPresetNames;
        presets.loadUserPreset (names[id - factoryCount - 1]);
    }

    processor.reportFactoryPresetAsProgram();
    refreshPresetName();
}

//==============================================================================
void TopNav::promptToSavePreset()
{
    // Owned by the dialog's callback from here until it runs.
    auto* window = new juce::AlertWindow ("SAVE PRESET", "Name it. Saving over an existing name replaces it.",
                                          juce::MessageBoxIconType::NoIcon, nullptr);
    window->setLookAndFeel (&getLookAndFeel());
    window->addTextEditor ("name", freshView()->presetName, {}, false);

    // The box hands the keyboard focus to its first control in focus order, and the
    // framework puts its buttons first: SAVE took the keys, and Return saved under the
    // suggested name. Ahead of them, the name takes it, whether the box's window has
    // the focus as it opens or gets it from the window manager a moment later.
    if (auto* name = window->getTextEditor ("name"))
        name->setExplicitFocusOrder (1);

    window->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    window->enterModalState (true, juce::ModalCallbackFunction::create (
                                 [window, safe = juce::Component::SafePointer<TopNav> (this)] (int result)
                                 {
                                     std::unique_ptr<juce::AlertWindow> owned (window);
                                     const auto* editor = owned->getTextEditor ("name");
                                     const auto typed = editor != nullptr ? editor->getText() : juce::String();
                                     owned.reset();

                                     if (safe != nullptr)
                                         safe->onSavePresetDialogClosed (result, typed);
                                 }),
                             false);
}

void TopNav::onSavePresetDialogClosed (int result, const juce::String& typedName)
{
    if (result != 1)
        return;

    const auto name = typedName.trim();

    if (name.isEmpty())
        return;

    if (! isAcceptedPresetName (name))
    {
        // A name too long, and free of the forbidden characters, is told its length:
        // the limit counts a file name's UTF-8 bytes, two or more for a letter beyond
        // plain ASCII.
        const bool tooLong = (int) name.getNumBytesAsUTF8() > maxPresetNameBytes && ! name.containsAnyOf (forbiddenNameCharacters);
        showWarning ("THAT NAME WILL NOT WORK",
                     tooLong ? "A preset name cannot be longer than " + juce::String (maxPresetNameBytes)
                                   + " characters, and accented or non-Latin ones count as two or more."
                             : "A preset name cannot contain \\ / : * ? \" < > or |.");
        return;
    }

    if (processor.presetManager->saveUserPreset (name))
    {
        refreshPresetName();
        return;
    }

    // The name passed the dialog's rule, so only the file can have failed; a preset
    // of that name saved before is left as it was.
    showWarning ("PRESET NOT SAVED",
                 "The Vesperon could not write to its presets folder " + getPresetsFolder().getFullPathName()
                     + ", which may be read-only or full.");
}

//==============================================================================
void TopNav::promptToDeletePreset()
{
    // Asked again: a host's program change may have made a factory preset current
    // while the menu was open.
    const auto name = deletablePresetName (*freshView());

    if (name.isEmpty())
        return;

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("DELETE PRESET")
                                      .withMessage ("Delete \"" + name + "\"? This cannot be undone.")
                                      .withButton ("DELETE")
                                      .withButton ("CANCEL")
                                      .withAssociatedComponent (this),
                                  [safe = juce::Component::SafePointer<TopNav> (this), name] (int result)
                                  {
                                      if (safe != nullptr)
                                          safe->onDeletePresetConfirmed (result, name);
                                  });
}

void TopNav::onDeletePresetConfirmed (int result, const juce::String& name)
{
    if (result != 1)
        return;

    // Exactly the preset the question named; the manager refuses a name its list
    // does not hold.
    if (! processor.presetManager->deleteUserPreset (name))
        return;

    beginPresetLoad();
    processor.presetManager->loadFactoryPreset (0);
    processor.reportFactoryPresetAsProgram();
    refreshPresetName();
}

void TopNav::showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}

} // namespace vesperon::ui
