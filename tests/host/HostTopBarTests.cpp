// The top bar of the built bundle's editor, opened by JUCE's VST 3 hosting in a real
// window under Xvfb and driven with xdotool's pointer and keys: the preset browser,
// the save dialog and the delete question, the skin and "OPEN RENDERS FOLDER" from the
// main menu. What the plug-in did is read back through the hosted instance and from
// the files it wrote.
#include "HostedEditor.h"
#include "PluginWindows.h"
#include "WindowManager.h"

using namespace vesperon;
using namespace vesperon::hosttest;
using namespace vesperon::hosttest::editorPoints;

namespace
{
namespace x11 = test::x11;

const juce::File pictureFolder { VESPERON_HOST_PICTURES_DIR };

struct ParameterChanges : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int count = 0;
};

int programNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        if (instance.getProgramName (i) == name)
            return i;

    return -1;
}

using HostTopBar = HostedEditorTest;
}

// The browser opens at the preset button with a sub-menu per category; the first
// preset of VOCALS, clicked, becomes the host's program, and the hosted parameters are
// those the host gets by choosing that program itself.
TEST_F (HostTopBar, FactoryPresetPickedInTheBrowserReachesTheHost)
{
    ParameterChanges changes;
    instance->addListener (&changes);
    openEditor();

    const auto menu = openMenu (window->at (presetButton), pictureFolder.getChildFile ("host-preset-menu.png"));
    ASSERT_TRUE (menu.has_value());
    ASSERT_EQ (menu->rows.size(), 6u) << "four categories, a separator and SAVE AS...: no YOURS, no DELETE";
    const auto vocals = openSubMenu (*menu, 1, pictureFolder.getChildFile ("host-preset-menu-vocals.png"));
    ASSERT_TRUE (vocals.has_value());
    EXPECT_EQ (vocals->rows.size(), 3u);
    x11::grabScreenArea (window->getScreenBounds().getUnion (menu->bounds).getUnion (vocals->bounds),
                         pictureFolder.getChildFile ("host-editor-preset-browser-open.png"));

    const int ghostVocal = programNamed (*instance, "Ghost Vocal");
    ASSERT_GT (ghostVocal, 0);
    ASSERT_EQ (instance->getCurrentProgram(), 0);
    ASSERT_TRUE (clickMenuEntry (vocals->rowCentre (0)));
    EXPECT_TRUE (pumpUntil ([&] { return instance->getCurrentProgram() == ghostVocal; }, 10000))
        << "the host's program is still " << instance->getCurrentProgram();
    EXPECT_TRUE (pumpUntil ([] { return menuWindows().isEmpty(); }, 10000));
    instance->removeListener (&changes);
    EXPECT_GT (changes.count, 0) << "the host hears the parameters change";

    auto reference = load();
    ASSERT_NE (reference, nullptr);
    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    reference->setCurrentProgram (ghostVocal);
    int differFromDefaults = 0;

    for (int i = 0; i < 36; ++i)   // the table's parameters, before Bypass and Program
    {
        const auto* ours = instance->getParameters()[i];
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (ours->getValue() - reference->getParameters()[i]->getValue()) < 1.0e-5f; }, 5000))
            << ours->getName (64) << ": " << ours->getValue() << " vs " << reference->getParameters()[i]->getValue();
        differFromDefaults += std::abs (ours->getValue() - fresh->getParameters()[i]->getValue()) > 1.0e-5f ? 1 : 0;
    }

    EXPECT_GT (differFromDefaults, 0);
}

// SAVE AS... opens the dialog; a name typed over the suggested one and Return save the
// preset file. The browser then offers YOURS and DELETE THIS PRESET, and DELETE in the
// question removes the file.
TEST_F (HostTopBar, PresetSavedThroughTheDialogAndDeletedAfterTheQuestion)
{
    openEditor();

    ASSERT_NO_FATAL_FAILURE (saveThroughTheDialog (window->at (presetButton), "Night Swell", pictureFolder));
    ASSERT_TRUE (pumpUntil ([] { return presetFile ("Night Swell").existsAsFile(); }, 10000));
    EXPECT_TRUE (pumpUntil ([] { return x11::findWindows ("^SAVE PRESET$").isEmpty(); }, 10000));

    // YOURS and DELETE join the browser for the user preset.
    test::pumpFor (200);
    const auto menu = openMenu (window->at (presetButton), pictureFolder.getChildFile ("host-preset-menu-with-yours.png"));
    ASSERT_TRUE (menu.has_value());
    ASSERT_EQ (menu->rows.size(), 8u);
    ASSERT_TRUE (clickMenuEntry (menu->rowCentre (7)));

    // The question's rows: its icon beside the title and message, then the buttons,
    // DELETE first.
    const auto question = waitForNewWindow ("^DELETE PRESET$", {}, pictureFolder.getChildFile ("host-delete-question.png"));
    ASSERT_TRUE (question.has_value());
    ASSERT_EQ (question->rows.size(), 2u);
    ASSERT_EQ (question->columnsOfRow (1).size(), 2u) << "DELETE and CANCEL";
    ASSERT_TRUE (x11::click (question->columnCentre (1, 0)));
    ASSERT_TRUE (pumpUntil ([] { return ! presetFile ("Night Swell").exists(); }, 10000));
    EXPECT_TRUE (pumpUntil ([] { return x11::findWindows ("^DELETE PRESET$").isEmpty(); }, 10000));
}

// A knob turned, then the next preset: Ctrl+Z typed into the window takes back the
// preset alone, leaving the knob where the user turned it; a second Ctrl+Z the knob.
TEST_F (HostTopBar, CtrlZTakesBackAPresetLoadAloneThenTheEditBeforeIt)
{
    openEditor();
    const auto values = [this]
    {
        std::vector<float> v;

        for (int i = 0; i < 36; ++i)   // the table's parameters, before Bypass and Program
            v.push_back (instance->getParameters()[i]->getValue());

        return v;
    };
    const auto showing = [&values] (const std::vector<float>& expected)
    {
        const auto now = values();

        for (size_t i = 0; i < now.size(); ++i)
            if (std::abs (now[i] - expected[i]) > 1.0e-5f)
                return false;

        return true;
    };

    auto* level = instance->getParameters()[7];
    ASSERT_EQ (level->getName (64), "Level");
    const auto start = values();
    const auto knob = window->at (levelKnob);
    ASSERT_TRUE (x11::drag (knob, knob - juce::Point<int> (0, 44), 11));
    ASSERT_TRUE (pumpUntil ([&] { return level->getValue() != start[7]; }, 10000));
    test::pumpFor (300);
    const auto edited = values();

    ASSERT_TRUE (x11::click (window->at (nextPresetButton)));
    ASSERT_TRUE (pumpUntil ([&] { return instance->getCurrentProgram() == 1; }, 10000)) << "Short Room Suck, after Init";
    test::pumpFor (300);
    ASSERT_FALSE (showing (edited));

    ASSERT_TRUE (x11::click (window->at (bareBackground)));
    test::pumpFor (200);
    ASSERT_TRUE (x11::key ("ctrl+z"));
    EXPECT_TRUE (pumpUntil ([&] { return showing (edited); }, 10000)) << "LEVEL is " << level->getValue() << ", turned to " << edited[7];
    test::pumpFor (200);
    EXPECT_TRUE (showing (edited)) << "one Ctrl+Z, one step";

    ASSERT_TRUE (x11::key ("ctrl+z"));
    EXPECT_TRUE (pumpUntil ([&] { return showing (start); }, 10000)) << "LEVEL is " << level->getValue();
}

// SKIN in the main menu, then DAYLIGHT (LIGHT): the editor repaints in the light skin,
// the choice is written to the settings file, and the next editor opens in it.
TEST_F (HostTopBar, SkinChosenInTheMainMenuRepaintsAndTheNextEditorOpensInIt)
{
    openEditor();
    const auto canvasIn = [this] (const juce::String& picture)
    {
        const auto png = pictureFolder.getChildFile (picture);
        return x11::grabWindow (window->windowId(), png) ? juce::ImageFileFormat::loadFrom (png).getPixelAt (canvasMargin.x, canvasMargin.y)
                                                          : juce::Colour();
    };

    EXPECT_LT (canvasIn ("host-editor-before-skin-choice.png").getBrightness(), 0.3f) << "a dark skin at first";

    // LOAD AUDIO FILE..., CLEAR TAKE, a separator, RANDOMIZE, OPEN RENDERS FOLDER, SKIN,
    // a separator and the product line; six dark skins, a separator, two light ones.
    const auto menu = openMenu (window->at (menuButton), pictureFolder.getChildFile ("host-main-menu.png"));
    ASSERT_TRUE (menu.has_value());
    ASSERT_EQ (menu->rows.size(), 8u);
    const auto skins = openSubMenu (*menu, 5, pictureFolder.getChildFile ("host-skin-menu.png"));
    ASSERT_TRUE (skins.has_value());
    ASSERT_EQ (skins->rows.size(), 9u);
    x11::grabScreenArea (menu->bounds.getUnion (skins->bounds).expanded (4), pictureFolder.getChildFile ("host-main-menu-open.png"));
    ASSERT_TRUE (clickMenuEntry (skins->rowCentre (7)));

    juce::Colour light;
    EXPECT_TRUE (pumpUntil ([&]
    {
        light = canvasIn ("host-editor-after-skin-choice.png");
        return light.getBrightness() > 0.7f;
    }, 10000)) << light.toDisplayString (true);

    const auto settings = juce::parseXML (home.getChildFile (".config/Ulvak Vazerivavur/The Vesperon/interface.xml"));
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getStringAttribute ("skin"), "daylight");

    closeEditor();
    test::pumpFor (200);
    openEditor();
    EXPECT_LE (test::colourDistance (canvasIn ("host-editor-reopened-after-skin-choice.png"), light), 2);
}

// OPEN RENDERS FOLDER runs the first xdg-open on PATH with the folder as its one
// argument, straight, with no shell to split or expand it: the music folder is named
// (through the desktop's user-dirs file) with a quote, a dollar, a backquote and spaces.
TEST_F (HostTopBar, OpenRendersFolderHandsXdgOpenTheFolderAsItsOneArgument)
{
    const auto music = home.getChildFile ("it's $PATH & `id` music");
    ASSERT_TRUE (music.createDirectory());
    const auto userDirs = home.getChildFile (".config/user-dirs.dirs");
    ASSERT_TRUE (userDirs.getParentDirectory().createDirectory());
    ASSERT_TRUE (userDirs.replaceWithText ("XDG_MUSIC_DIR=\"" + music.getFullPathName() + "\"\n"));

    // The stand-in writes how many arguments it got, then each on its line.
    const auto bin = home.getChildFile ("bin");
    const auto log = home.getChildFile ("xdg-open.log");
    ASSERT_TRUE (bin.createDirectory());
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\n{ echo \"$#\"; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > '"
                                         + log.getFullPathName() + ".part' && mv '" + log.getFullPathName() + ".part' '"
                                         + log.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const juce::String path (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);

    openEditor();
    const auto menu = openMenu (window->at (menuButton), pictureFolder.getChildFile ("host-main-menu.png"));
    ASSERT_TRUE (menu.has_value());
    ASSERT_EQ (menu->rows.size(), 8u);
    ASSERT_TRUE (clickMenuEntry (menu->rowCentre (4)));
    ASSERT_TRUE (pumpUntil ([&] { return log.existsAsFile(); }, 10000)) << "xdg-open never ran";
    ::setenv ("PATH", path.toRawUTF8(), 1);

    const auto renders = music.getChildFile ("Ulvak Vazerivavur/The Vesperon/Renders");
    juce::StringArray expected { "1" };
    expected.add (renders.getFullPathName());
    EXPECT_EQ (juce::StringArray::fromLines (log.loadFileAsString().trimEnd()), expected);
    EXPECT_TRUE (renders.isDirectory());
}

namespace
{
// The glass bodies of the buttons clicked below, in design points (the editor opens at
// scale 1 at the window's origin): the focus brackets are drawn at their corners,
// 4 points outside them.
struct ClickedButton
{
    const char* name;
    juce::Rectangle<int> glass;
    bool opensMenu;
};

const ClickedButton focusButtons[] {
    { "undo", { 242, 15, 32, 28 }, false }, { "preset", { 398, 15, 244, 28 }, true }, { "A", { 726, 15, 32, 28 }, false },
    { "ROLL", { 884, 15, 48, 28 }, false }, { "menu", { 946, 15, 32, 28 }, true },    { "PLAY", { 134, 309, 88, 32 }, false },
    { "loop", { 233, 309, 40, 32 }, false },
};

// The four corners of the brackets around a glass body.
std::vector<juce::Rectangle<int>> bracketCorners (juce::Rectangle<int> glass)
{
    const auto outer = glass.expanded (4);
    return { { outer.getX(), outer.getY(), 6, 6 }, { outer.getRight() - 6, outer.getY(), 6, 6 },
             { outer.getX(), outer.getBottom() - 6, 6, 6 }, { outer.getRight() - 6, outer.getBottom() - 6, 6, 6 } };
}

// How far the bracket corners of a button are from their pixels in a picture without
// any: the largest channel difference of the least changed corner.
int bracketStrength (const juce::Image& now, const juce::Image& before, juce::Rectangle<int> glass)
{
    int weakest = 255;

    for (const auto& corner : bracketCorners (glass))
    {
        int strongest = 0;

        for (int y = corner.getY(); y < corner.getBottom(); ++y)
            for (int x = corner.getX(); x < corner.getRight(); ++x)
                strongest = std::max (strongest, test::colourDistance (now.getPixelAt (x, y), before.getPixelAt (x, y)));

        weakest = std::min (weakest, strongest);
    }

    return weakest;
}
}

// Under a window manager every click first hands the keyboard focus to the host's
// window and then to the clicked button: the undo button, the preset name, A, ROLL,
// the menu, PLAY and the loop button clicked in turn leave brackets on one of them
// at most, the last. A take enables PLAY.
TEST_F (HostTopBar, FocusBracketsFollowTheClickedButtonUnderAWindowManager)
{
    test::WindowManager manager;
    ASSERT_TRUE (manager.isRunning());
    changeSession (*instance, [] (juce::ValueTree& session)
    {
        session.appendChild (takeTree (44100, 44100.0, [] (int i) { return 9000.0 * std::sin (0.02 * i); }), nullptr);
    });
    openEditor();

    const auto picture = [this] (const juce::String& name)
    {
        const auto png = pictureFolder.getChildFile (name);
        return x11::grabWindow (window->windowId(), png) ? juce::ImageFileFormat::loadFrom (png) : juce::Image();
    };

    // Two reverb types chosen give the undo button something to undo, as in use; then
    // the pointer rests on the canvas's bare margin, away from every button.
    for (const auto tile : { juce::Point<int> (60, 405), juce::Point<int> (201, 405) })
    {
        ASSERT_TRUE (x11::click (window->at (tile)));
        test::pumpFor (300);
    }

    ASSERT_TRUE (x11::movePointer (window->at (canvasMargin)));
    test::pumpFor (400);
    const auto before = picture ("host-focus-before.png");
    ASSERT_TRUE (before.isValid());

    for (const auto& button : focusButtons)
    {
        SCOPED_TRACE (button.name);
        ASSERT_TRUE (x11::click (window->at (button.glass.getCentre())));
        test::pumpFor (300);

        // The menu the click opened goes again before the next click.
        if (button.opensMenu)
        {
            ASSERT_TRUE (pumpUntil ([] { return ! menuWindows().isEmpty(); }, 10000));
            ASSERT_TRUE (x11::key ("Escape"));
            ASSERT_TRUE (pumpUntil ([] { return menuWindows().isEmpty(); }, 10000));
        }
    }

    ASSERT_TRUE (x11::movePointer (window->at (canvasMargin)));

    // A bracket corner drawn differs from the bare one by about 200 in a channel. The
    // fades last well under a second; a busy machine may show their end late.
    const auto litOn = [&] (const juce::Image& after)
    {
        juce::StringArray lit;

        for (const auto& button : focusButtons)
            if (bracketStrength (after, before, button.glass) > 60)
                lit.add (button.name);

        return lit;
    };
    const auto settled = [&] (const juce::Image& after) { return litOn (after).isEmpty() || litOn (after) == juce::StringArray { "loop" }; };
    test::pumpFor (600);
    const auto after = x11::grabWhen (window->windowId(), pictureFolder.getChildFile ("host-focus-after-seven-clicks.png"), settled, 5000);
    ASSERT_TRUE (after.isValid());
    const auto lit = litOn (after);
    EXPECT_TRUE (lit.isEmpty() || lit == juce::StringArray { "loop" }) << "brackets on " << lit.joinIntoString (", ");
}

namespace
{
// The plug-in asks `which` for the desktop's native choosers: every folder on PATH that
// holds one is replaced by a folder of links to everything else in it.
void hideNativeChoosersFromPath (const juce::File& scratch)
{
    juce::StringArray folders;

    for (const auto& folder : juce::StringArray::fromTokens (juce::String (std::getenv ("PATH")), ":", {}))
    {
        const juce::File dir (folder);

        if (! dir.getChildFile ("zenity").exists() && ! dir.getChildFile ("kdialog").exists())
        {
            folders.add (folder);
            continue;
        }

        const auto copy = scratch.getChildFile ("path" + juce::String (folders.size()));
        copy.createDirectory();

        for (const auto& entry : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
            if (entry.getFileName() != "zenity" && entry.getFileName() != "kdialog")
                entry.createSymbolicLink (copy.getChildFile (entry.getFileName()), false);

        folders.add (copy.getFullPathName());
    }

    ::setenv ("PATH", folders.joinIntoString (":").toRawUTF8(), 1);
}

// The framework's own file browser at its default size: its list of files and folders,
// in points of the box, one row every 22 points.
const juce::Rectangle<int> browserList { 22, 83, 556, 330 };

juce::Point<int> browserRow (const ShownWindow& box, int k)
{
    return box.bounds.getPosition() + juce::Point<int> (browserList.getX() + 120, browserList.getY() + 22 * k + 11);
}

// Two clicks with the message loop running between them, as a user's double-click
// reaches a window: what the first one does has shown before the second lands.
bool doubleClickAsAUser (juce::Point<int> where)
{
    if (! x11::movePointer (where) || ! x11::xdotool ({ "click", "1" }))
        return false;

    test::pumpFor (120);
    return x11::xdotool ({ "click", "1" });
}

// How many rows the browser's list shows now (-1: the box is not on the screen).
int browserRows (const ShownWindow& box, const juce::File& png)
{
    if (! x11::grabWindow (box.id, png))
        return -1;

    const auto picture = juce::ImageFileFormat::loadFrom (png);
    const auto list = browserList.reduced (2);

    if (! picture.isValid() || ! picture.getBounds().contains (list))
        return -1;

    return (int) test::contentRuns (picture, list, true, test::dominantColour (picture, list)).size();
}

// The rows once two looks half a second apart agree: whatever the clicks before set
// off has shown.
int settledBrowserRows (const ShownWindow& box, const juce::File& png)
{
    int rows = browserRows (box, png);

    for (int look = 0; look < 20; ++look)
    {
        test::pumpFor (500);
        const int again = browserRows (box, png);

        if (again == rows)
            break;

        rows = again;
    }

    return rows;
}
}

// With no native chooser on the desktop, LOAD AUDIO FILE... opens the framework's own
// browser. A double-click on a folder opens it, and a second one on the folder that
// comes up under the pointer opens that one: the framework counts its first press as
// the third of the click before, on whatever the new listing put under the pointer.
// Neither loads anything; a double-click on a file then loads that file.
TEST_F (HostTopBar, DoubleClickedFoldersInTheOwnFileBrowserOpenAndLoadNothing)
{
    hideNativeChoosersFromPath (home);
    test::WindowManager manager;
    ASSERT_TRUE (manager.isRunning());

    const auto sox = [] (const juce::File& file, const char* seconds)
    {
        return x11::runTool ({ "sox", "-n", "-r", "44100", "-b", "16", file.getFullPathName(),
                               "synth", seconds, "pluck", "330", "fade", "0", seconds, "0.1" }).ok
            && file.existsAsFile();
    };

    // The browser opens in the working folder: "a folder" and a WAV; in "a folder" only
    // "b folder", the top row as its parent's was; in that three WAVs.
    const auto start = home.getChildFile ("phrases");
    const auto inner = start.getChildFile ("a folder/b folder");
    ASSERT_TRUE (inner.createDirectory());
    ASSERT_TRUE (sox (start.getChildFile ("z.wav"), "0.2"));
    ASSERT_TRUE (sox (inner.getChildFile ("1.wav"), "0.3"));
    ASSERT_TRUE (sox (inner.getChildFile ("2.wav"), "0.5"));
    ASSERT_TRUE (sox (inner.getChildFile ("3.wav"), "0.7"));
    ASSERT_TRUE (start.setAsCurrentWorkingDirectory());

    changeSession (*instance, [] (juce::ValueTree& session)
    {
        session.appendChild (takeTree (44100, 44100.0, [] (int i) { return 9000.0 * std::sin (0.02 * i); }), nullptr);
    });
    const auto take = [this] { return sessionOf (stateOf (*instance)).getChildWithName ("TAKE"); };
    const auto before = take().createCopy();
    ASSERT_TRUE (before.isValid());
    openEditor();

    const auto menu = openMenu (window->at (menuButton), pictureFolder.getChildFile ("host-main-menu.png"));
    ASSERT_TRUE (menu.has_value());
    ASSERT_TRUE (clickMenuEntry (menu->rowCentre (0)));
    const auto box = waitForNewWindow ("^Load a phrase$", {}, pictureFolder.getChildFile ("host-file-browser.png"));
    ASSERT_TRUE (box.has_value());
    const auto listing = pictureFolder.getChildFile ("host-file-browser-listing.png");
    ASSERT_TRUE (pumpUntil ([&] { return browserRows (*box, listing) == 2; }, 10000)) << "the working folder's two rows";

    // "a folder", then, once its listing is in, "b folder" in the same place.
    ASSERT_TRUE (doubleClickAsAUser (browserRow (*box, 0)));
    test::pumpFor (150);
    ASSERT_TRUE (doubleClickAsAUser (browserRow (*box, 0)));

    // A listing slow to come in can take the second double-click's first press, and
    // "b folder" stays closed: a double-click a moment later starts afresh.
    const auto b = pictureFolder.getChildFile ("host-file-browser-b-folder.png");

    for (int attempt = 0; attempt < 3 && settledBrowserRows (*box, b) == 1; ++attempt)
        ASSERT_TRUE (doubleClickAsAUser (browserRow (*box, 0)));

    EXPECT_EQ (settledBrowserRows (*box, b), 3) << "b folder's three WAVs";
    EXPECT_FALSE (x11::findWindows ("^Load a phrase$").isEmpty()) << "the browser closed";
    EXPECT_TRUE (take().isEquivalentTo (before)) << "a file was loaded: " << take()["length"].toString() << " frames";

    // A double-click on 2.wav loads it and closes the browser.
    ASSERT_TRUE (doubleClickAsAUser (browserRow (*box, 1)));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs ((int) take()["length"] - 22050) <= 64; }, 10000)) << take()["length"].toString();
    EXPECT_TRUE (pumpUntil ([] { return x11::findWindows ("^Load a phrase$").isEmpty(); }, 10000));
}

// The SAVE PRESET box takes the keys as it comes up, on a bare X server (the box's
// window takes the focus itself) and under a window manager (which hands it the focus
// a moment later): a name typed at once, then Return, saves the preset under that
// name, not under the one the box suggested.
TEST_F (HostTopBar, SavePresetBoxTakesTheKeysAsItOpens)
{
    std::unique_ptr<test::WindowManager> manager;
    juce::StringArray typed;

    for (const juce::String name : { "Typed Bare", "Typed Managed" })
    {
        SCOPED_TRACE (name);

        if (name == "Typed Managed")
        {
            // A factory preset again, so SAVE AS... stays the browser's last entry.
            closeEditor();
            instance->setCurrentProgram (1);
            manager = std::make_unique<test::WindowManager>();
            ASSERT_TRUE (manager->isRunning());
        }

        openEditor();
        const auto menu = openMenu (window->at (presetButton), pictureFolder.getChildFile ("host-preset-menu.png"));
        ASSERT_TRUE (menu.has_value());
        ASSERT_TRUE (clickMenuEntry (menu->rowCentre (menu->rows.size() - 1)));
        juce::Array<juce::uint64> boxes;
        ASSERT_TRUE (pumpUntil ([&] { return ! (boxes = x11::findWindows ("^SAVE PRESET$")).isEmpty(); }, 15000));

        // Keys go to the window with the X server's focus.
        ASSERT_TRUE (pumpUntil ([&]
        {
            const auto focused = x11::runTool ({ "xdotool", "getwindowfocus" }).output.trim().getLargeIntValue();
            return boxes.contains ((juce::uint64) focused);
        }, 10000));

        ASSERT_TRUE (x11::xdotool ({ "type", "--delay", "30", name }));
        test::pumpFor (200);
        ASSERT_TRUE (x11::key ("Return"));
        EXPECT_TRUE (pumpUntil ([&] { return presetFile (name).existsAsFile(); }, 10000));
        EXPECT_TRUE (pumpUntil ([] { return x11::findWindows ("^SAVE PRESET$").isEmpty(); }, 10000));

        // Nothing saved under the suggested name.
        typed.add (name);
        juce::StringArray saved;

        for (const auto& file : presetFile (name).getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.reverb"))
            saved.add (file.getFileNameWithoutExtension());

        saved.sort (false);
        EXPECT_EQ (saved.joinIntoString (", "), typed.joinIntoString (", "));
    }
}
