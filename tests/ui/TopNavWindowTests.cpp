// The top bar driven through the real editor in a real window with X pointer and key
// events (xdotool); main() of the program with all the top bar's tests.
#include "EditorTestSupport.h"
#include "FactoryPresets.h"
#include "MessageLoop.h"
#include "Pictures.h"
#include "Skins.h"
#include "PresetManager.h"
#include "UserPresetFiles.h"
#include "VesperonEditor.h"
#include "TestApplication.h"
#include "XWindowTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vesperon;

namespace
{
namespace x11 = test::x11;

// Screen grabs taken during the test are written into this folder, which comes from a build-time
// macro.
const juce::File pictureFolder { VESPERON_TOPBAR_PICTURES_DIR };

void settle (int ms)
{
    // A condition that is never true makes pumpUntil run for the whole ms, so pointer moves,
    // repaints and timers get handled meanwhile.
    test::pumpUntil ([] { return false; }, ms);
}

// The open popup menu windows, the top level first and its open sub-menu after it.
std::vector<juce::Component*> menuWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->isVisible() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            windows.push_back (c);

    return windows;
}

// The screen centre of entry k of a menu window (separators count).
juce::Point<int> entryCentre (juce::Component& menu, int k)
{
    // Entries are the menu window's direct children, so k must be below its child count.
    return menu.getChildComponent (k)->getScreenBounds().getCentre();
}

// A menu takes a click only once it has seen the pointer over the entry for a moment.
bool clickEntry (juce::Component& menu, int k)
{
    const auto where = entryCentre (menu, k);

    // If the pointer cannot be moved, no click is sent and false reaches the caller's ASSERT.
    if (! x11::movePointer (where))
        return false;

    settle (250);

    // Clicked where it stands: a second "mousemove --sync" to the same place would wait
    // for a motion that never comes.
    return x11::xdotool ({ "click", "1" });
}

juce::AlertWindow* openAlert (const juce::String& title)
{
    // Only the topmost modal component is looked at.
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    auto* alert = dynamic_cast<juce::AlertWindow*> (modal);
    // Returns nullptr unless that component is an AlertWindow with exactly this title and is on
    // screen, so pumpUntil can wait both for it to appear and for it to go away.
    return alert != nullptr && alert->getName() == title && alert->isShowing() ? alert : nullptr;
}

juce::TextButton* buttonOf (juce::Component& window, const juce::String& text)
{
    // Only direct children are searched, and the first TextButton whose text matches exactly is
    // returned.
    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;

    return nullptr;
}

// Counts each parameter change the processor reports, to show that a preset load reaches the host.
struct ParameterChanges : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int count = 0;
};

// The editor at scale 1 in a top-level window at (40, 30).
struct EditorWindow
{
    explicit EditorWindow (VesperonProcessor& processor)
    {
        // The scale is stored before the editor is created, which is why the test can expect a
        // width of 1000 in design pixels.
        processor.editorScale.store (1.0f);
        editor.reset (dynamic_cast<VesperonEditor*> (processor.createEditorIfNeeded()));
        holder.setSize (editor->getWidth(), editor->getHeight());
        holder.addAndMakeVisible (*editor);
        holder.setTopLeftPosition (40, 30);
        // The holder, not the editor, becomes the native temporary window; the editor is only its
        // child.
        holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        holder.setVisible (true);
    }

    ~EditorWindow()
    {
        // The holder leaves the desktop before the editor is deleted.
        holder.removeFromDesktop();
        editor.reset();
    }

    // Design coordinates map to the screen by adding the holder's position; this holds only at
    // scale 1.
    juce::Point<int> at (int designX, int designY) const { return holder.getScreenPosition() + juce::Point<int> (designX, designY); }
    // The native handle as an integer, which grabWhen uses to capture this window.
    juce::uint64 windowId() const { return (juce::uint64) (juce::pointer_sized_uint) holder.getWindowHandle(); }

    std::unique_ptr<VesperonEditor> editor;
    juce::Component holder;
};

struct TopBarWindow : ::testing::Test
{
    // Declared before the processor, so the scratch folders exist when it is built and outlive it.
    test::ScratchUserFolders folders;
    VesperonProcessor processor;

    PresetManager& presets() { return *processor.presetManager; }
    // User presets are files named name + ".reverb" in the presets folder.
    juce::File presetFile (const juce::String& name) const { return getPresetsFolder().getChildFile (name + ".reverb"); }
};

TEST_F (TopBarWindow, PresetBrowserSaveDeleteAndSkinThroughThePointerAndKeys)
{
    ParameterChanges changes;
    processor.addListener (&changes);
    auto window = std::make_unique<EditorWindow> (processor);
    ASSERT_EQ (window->editor->getWidth(), 1000);
    settle (300);

    // The preset button opens the browser; the pointer opens a category and picks its
    // first preset.
    const auto& table = getFactoryPresets();
    // The second category is used; picked becomes the index of the first table row in it, and the
    // loop stops there. If none matches, picked stays -1 and the later wait times out.
    const auto category = getFactoryPresetCategories()[1];
    int picked = -1;

    for (size_t i = 0; i < table.size() && picked < 0; ++i)
        if (table[i].category == category)
            picked = (int) i;

    // (520, 29) is the design point the preset button is clicked at.
    ASSERT_TRUE (x11::click (window->at (520, 29)));
    ASSERT_TRUE (test::pumpUntil ([] { return menuWindows().size() == 1; }, 10000));
    // Hovering entry 1 of the top menu is expected to open the submenu that holds the picked
    // preset.
    ASSERT_TRUE (x11::movePointer (entryCentre (*menuWindows()[0], 1)));
    ASSERT_TRUE (test::pumpUntil ([] { return menuWindows().size() == 2; }, 10000)) << "the category opens";
    settle (200);
    // Both menu windows together, grown by 4 pixels, make up the grabbed picture.
    const auto menuArea = menuWindows()[0]->getScreenBounds().getUnion (menuWindows()[1]->getScreenBounds());
    x11::grabScreenArea (menuArea.expanded (4), pictureFolder.getChildFile ("preset-browser-open.png"));

    ASSERT_TRUE (clickEntry (*menuWindows()[1], 0));
    // Waits until the preset manager has loaded the picked row.
    ASSERT_TRUE (test::pumpUntil ([&] { return presets().currentIndex == picked; }, 10000));
    EXPECT_EQ (presets().currentName, table[(size_t) picked].name);
    EXPECT_GT (changes.count, 0) << "the host hears the parameters change";
    EXPECT_TRUE (test::pumpUntil ([&] { return window->editor->getTopNav()->presetButton.getText() == table[(size_t) picked].name; }));

    for (const auto& setting : table[(size_t) picked].settings)
    {
        auto* parameter = processor.parameters.getParameter (getParameterSpec (setting.parameterIndex).id);
        // Each stored setting is checked in plain units, converting the normalised value back,
        // within 1e-3.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), setting.value, 1.0e-3f) << setting.parameterIndex;
    }

    // SAVE AS..., a name typed over the suggested one, Return.
    ASSERT_TRUE (x11::click (window->at (520, 29)));
    ASSERT_TRUE (test::pumpUntil ([] { return menuWindows().size() == 1; }, 10000));
    auto* menu = menuWindows()[0];
    // Children include separators; with a factory preset loaded there are 6, and the last is SAVE
    // AS....
    ASSERT_EQ (menu->getNumChildComponents(), 6) << "no DELETE for a factory preset";
    ASSERT_TRUE (clickEntry (*menu, menu->getNumChildComponents() - 1));
    ASSERT_TRUE (test::pumpUntil ([] { return openAlert ("SAVE PRESET") != nullptr; }, 10000));
    settle (300);
    // The name field is clicked first so that it has focus when ctrl+a selects the suggested name.
    ASSERT_TRUE (x11::click (openAlert ("SAVE PRESET")->getTextEditor ("name")->getScreenBounds().getCentre()));
    settle (100);
    ASSERT_TRUE (x11::key ("ctrl+a"));
    ASSERT_TRUE (x11::xdotool ({ "type", "--delay", "30", "Night Swell" }));
    settle (200);
    EXPECT_EQ (openAlert ("SAVE PRESET")->getTextEditorContents ("name"), "Night Swell");
    ASSERT_TRUE (x11::key ("Return"));
    // Return confirms the dialog; the file appearing on disk is the sign the save happened.
    ASSERT_TRUE (test::pumpUntil ([&] { return presetFile ("Night Swell").existsAsFile(); }, 10000));
    EXPECT_TRUE (test::pumpUntil ([] { return openAlert ("SAVE PRESET") == nullptr; }));
    EXPECT_EQ (presets().currentName, "Night Swell");

    // DELETE THIS PRESET, then DELETE in the question.
    settle (200);
    ASSERT_TRUE (x11::click (window->at (520, 29)));
    ASSERT_TRUE (test::pumpUntil ([] { return menuWindows().size() == 1; }, 10000));
    menu = menuWindows()[0];
    // With the user preset loaded the menu grows to 8 children, and its last entry is DELETE THIS
    // PRESET.
    ASSERT_EQ (menu->getNumChildComponents(), 8) << "YOURS and DELETE for the user preset";
    ASSERT_TRUE (clickEntry (*menu, menu->getNumChildComponents() - 1));
    ASSERT_TRUE (test::pumpUntil ([] { return openAlert ("DELETE PRESET") != nullptr; }, 10000));
    settle (300);
    auto* question = openAlert ("DELETE PRESET");
    x11::grabScreenArea (question->getScreenBounds(), pictureFolder.getChildFile ("delete-question-on-screen.png"));
    ASSERT_NE (buttonOf (*question, "DELETE"), nullptr);
    ASSERT_TRUE (x11::click (buttonOf (*question, "DELETE")->getScreenBounds().getCentre()));
    ASSERT_TRUE (test::pumpUntil ([&] { return ! presetFile ("Night Swell").exists(); }, 10000));
    // After the delete the manager is expected to load "Classic Plate".
    EXPECT_EQ (presets().currentName, "Classic Plate");

    // The main menu's SKIN, then "DAYLIGHT (LIGHT)": the window shows the light skin.
    settle (200);
    // (962, 29) is the design point the main menu button is clicked at.
    ASSERT_TRUE (x11::click (window->at (962, 29)));
    ASSERT_TRUE (test::pumpUntil ([] { return menuWindows().size() == 1; }, 10000));
    ASSERT_TRUE (x11::movePointer (entryCentre (*menuWindows()[0], 5)));
    ASSERT_TRUE (test::pumpUntil ([] { return menuWindows().size() == 2; }, 10000)) << "SKIN opens";
    settle (200);
    x11::grabScreenArea (menuWindows()[0]->getScreenBounds().getUnion (menuWindows()[1]->getScreenBounds()).expanded (4),
                         pictureFolder.getChildFile ("main-menu-open.png"));
    // Entry 7 of the SKIN submenu is expected to set ui::currentSkin to 6; separators are counted
    // in the index.
    ASSERT_TRUE (clickEntry (*menuWindows()[1], 7));
    ASSERT_TRUE (test::pumpUntil ([] { return ui::currentSkin == 6; }, 10000));
    const auto daylight = ui::skinPalette (6).canvas;
    const auto image = x11::grabWhen (window->windowId(), pictureFolder.getChildFile ("editor-after-skin-choice.png"),
                                      [daylight] (const juce::Image& picture)
                                      {
                                          // The grab is retried until the pixel at (8, 500) is
                                          // within colour distance 24 of the light skin's canvas,
                                          // so the picture shows the repainted window.
                                          return test::colourDistance (picture.getPixelAt (8, 500), daylight) <= 24;
                                      });
    ASSERT_TRUE (image.isValid());
    EXPECT_LE (test::colourDistance (image.getPixelAt (8, 500), daylight), 24) << image.getPixelAt (8, 500).toDisplayString (true);

    // The next editor opens in it.
    window.reset();
    settle (200);
    // The global is reset before the new editor opens, so the check below shows the editor
    // restores skin 6 itself.
    ui::currentSkin = 0;
    window = std::make_unique<EditorWindow> (processor);
    EXPECT_EQ (ui::currentSkin, 6);
    // Choosing skinIdBase + 0 through the main-menu result handler switches the skin back before
    // the window closes.
    window->editor->getTopNav()->onMainMenuResult (ui::TopNav::skinIdBase + 0);
    window.reset();
    // The listener is a local, so it is removed before it goes out of scope while the fixture's
    // processor lives on.
    processor.removeListener (&changes);
}

} // namespace

int main (int argc, char* argv[])
{
    ::testing::InitGoogleTest (&argc, argv);
    // Google Test flags are stripped first; the tests then run inside a JUCE application, so the
    // message loop and desktop are available, and the program returns what that call returns.
    return test::runAsJuceApplication (argc, argv, [] (const juce::StringArray&) { return RUN_ALL_TESTS(); });
}
