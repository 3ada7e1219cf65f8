// The top bar's main menu: load or clear the phrase, a random sound, the renders
// folder, the skin, and the product line.
#include "TopNav.h"

#include "FolderOpener.h"
#include "VesperonProcessor.h"

namespace vesperon::ui
{

namespace
{
    // The dark skins stand above this entry's separator, the light ones below.
    constexpr int firstLightSkinEntry = 6;
}

// A new menu is built on every opening, so its enabled and ticked states match the processor and
// callbacks at that moment.
juce::PopupMenu TopNav::buildMainMenu() const
{
    juce::PopupMenu menu;
    // Loading is offered only when a handler is set, and clearing only while the editor view
    // reports a take.
    menu.addItem (loadAudioFileId, "LOAD AUDIO FILE...", onLoadAudioFile != nullptr, false);
    menu.addItem (clearTakeId, "CLEAR TAKE", processor.getEditorView()->hasTake, false);
    menu.addSeparator();
    menu.addItem (randomizeId, "RANDOMIZE", true, false);
    menu.addItem (openRendersFolderId, "OPEN RENDERS FOLDER", true, false);

    // The skin submenu needs names to list and a handler to take the choice; without either it is
    // left out.
    if (! skinNames.isEmpty() && onSkinChosen != nullptr)
    {
        // -1 ticks no entry when there is no way to ask for the current skin.
        const int current = getCurrentSkin != nullptr ? getCurrentSkin() : -1;
        juce::PopupMenu skins;

        for (int i = 0; i < skinNames.size(); ++i)
        {
            // Indices from firstLightSkinEntry on follow a separator; a list of six names or fewer
            // gets none.
            if (i == firstLightSkinEntry)
                skins.addSeparator();

            // An entry's id is skinIdBase plus its index, which onMainMenuResult subtracts again:
            // index 3 gives skinIdBase + 3 and reports skin 3.
            skins.addItem (skinIdBase + i, skinNames[i].toUpperCase(), true, i == current);
        }

        menu.addSubMenu ("SKIN", skins, true);
    }

    menu.addSeparator();

    // The product line is shown, never chosen.
    menu.addItem (productLineId, "THE VESPERON " VESPERON_VERSION_STRING " BY ULVAK VAZERIVAVUR", false, false);
    return menu;
}

void TopNav::showMainMenu()
{
    auto menu = buildMainMenu();
    // A menu shown on its own does not take the top bar's look, so it is set here.
    menu.setLookAndFeel (&getLookAndFeel());

    // The result arrives after the menu closes, when the top bar may already be gone; the safe
    // pointer then drops it.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton),
                        [safe = juce::Component::SafePointer<TopNav> (this)] (int id)
                        {
                            if (safe != nullptr)
                                safe->onMainMenuResult (id);
                        });
}

void TopNav::onMainMenuResult (int id)
{
    // 0 is a menu dismissed without a choice.
    if (id <= 0)
        return;

    // Every id from skinIdBase up counts as a skin, so all the fixed item ids must stay below it.
    if (id >= skinIdBase)
    {
        if (onSkinChosen != nullptr)
            onSkinChosen (id - skinIdBase);

        return;
    }

    switch (id)
    {
        case randomizeId:         onRollClicked(); break;
        case openRendersFolderId: openRendersFolder(); break;
        case loadAudioFileId:     if (onLoadAudioFile != nullptr) onLoadAudioFile(); break;
        case clearTakeId:         processor.clearTake(); break;
        // The product line is disabled and so never comes back; any other unknown id is ignored.
        default: break;
    }
}

void TopNav::openRendersFolder()
{
    const auto folder = VesperonProcessor::getRendersFolder();

    // A folder that cannot be created is not reported; it then is no folder below.
    if (folder != juce::File())
        folder.createDirectory();

    // A folder that opened, or a value that names no folder, shows nothing; the other two results
    // tell the user where the clips are kept.
    switch (platform::openFolderInFileBrowser (folder))
    {
        case platform::FolderOpenResult::noOpener:
            showWarning ("NO FILE BROWSER FOUND",
                         "Your clips are saved in " + folder.getFullPathName() + ". Install xdg-utils to open it from here.");
            break;

        case platform::FolderOpenResult::failedToStart:
            showWarning ("COULD NOT OPEN THE FOLDER",
                         "Your clips are saved in " + folder.getFullPathName() + ".");
            break;

        case platform::FolderOpenResult::started:
        case platform::FolderOpenResult::notAFolder:
            break;
    }
}

} // namespace vesperon::ui
