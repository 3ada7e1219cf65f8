// The top bar in the real editor on a real processor: its menus' contents and ids,
// the preset dialogs and their name rule, preset stepping, the A/B lights after a
// host state load, what happens when a menu or dialog answers after the editor has
// closed, and "OPEN RENDERS FOLDER" through a stand-in xdg-open. Menus and dialogs
// open as real windows, so this program runs on a display (xvfb-run).
#include "EditorTestSupport.h"
#include "FactoryPresets.h"
#include "InterfaceSettings.h"
#include "MessageLoop.h"
#include "Pictures.h"
#include "PresetManager.h"
#include "Skins.h"
#include "ThemeManager.h"
#include "UserPresetFiles.h"
#include "VesperonEditor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>

#include <sys/resource.h>
#include <unistd.h>

using namespace vesperon;

namespace
{
// Snapshots written by the tests below go into this folder, whose path comes from a compile-time
// definition; `test::writePng` receives files inside it.
const juce::File pictureFolder { VESPERON_TOPBAR_PICTURES_DIR };

// A menu as lines: "id TEXT", with " [x]" when ticked, " (off)" when disabled, "---"
// for a separator, and "SUB>" before the lines of a sub-menu called SUB.
std::vector<std::string> lines (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    // Each returned line carries the full chain of sub-menu names before it. For example, an item
    // 100 "HARDSTYLE" inside a sub-menu "SKIN" yields first the header "SKIN>" and then "SKIN>100
    // HARDSTYLE". A separator inside that sub-menu becomes "SKIN>---".
    std::vector<std::string> out;

    // The iterator walks only this level of the menu; sub-menus are handled by the recursive call
    // below so their lines can get the growing prefix.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
        {
            out.push_back ((prefix + "---").toStdString());
            continue;
        }

        // For a nested sub-menu B inside A, the recursive call's prefix becomes "A>B>", so its
        // items read "A>B>id TEXT".
        if (item.subMenu != nullptr)
        {
            out.push_back ((prefix + item.text + ">").toStdString());

            for (auto& l : lines (*item.subMenu, prefix + item.text + ">"))
                out.push_back (l);

            continue;
        }

        // A ticked and disabled item would read "id TEXT [x] (off)": the tick mark always comes
        // before the disabled mark, which the expectations below rely on.
        out.push_back ((prefix + juce::String (item.itemID) + " " + item.text + (item.isTicked ? " [x]" : "")
                        + (item.isEnabled ? "" : " (off)")).toStdString());
    }

    return out;
}

// Only the lines directly in the menu, or only those under one sub-menu.
std::vector<std::string> topLevel (const std::vector<std::string>& all)
{
    // A line is kept when it has no '>' at all (a plain item or separator at this level) or when
    // its first '>' is its last character (a sub-menu header such as "YOURS>"). "YOURS>15 ALPHA"
    // and a nested header "A>B>" both fail the test and are dropped.
    std::vector<std::string> out;

    for (const auto& l : all)
        if (l.find ('>') == std::string::npos || l.find ('>') == l.size() - 1)
            out.push_back (l);

    return out;
}

std::vector<std::string> under (const std::vector<std::string>& all, const std::string& sub)
{
    // A line is kept only if it starts with "SUB>" and has something after it, so the header line
    // "SUB>" itself is dropped. The prefix is stripped, turning "YOURS>16 PADS [x]" into "16 PADS
    // [x]".
    std::vector<std::string> out;

    for (const auto& l : all)
        if (l.rfind (sub + ">", 0) == 0 && l.size() > sub.size() + 1)
            out.push_back (l.substr (sub.size() + 1));

    return out;
}

std::vector<std::string> ticked (const std::vector<std::string>& all)
{
    // Lines keep their sub-menu prefix, so a tick inside a sub-menu reads "YOURS>16 PADS [x]".
    // That lets one expectation say both which item is ticked and where it sits.
    std::vector<std::string> out;

    for (const auto& l : all)
        if (l.find (" [x]") != std::string::npos)
            out.push_back (l);

    return out;
}

// The captions of a window's buttons, in order.
juce::StringArray buttonTexts (juce::Component& window)
{
    // Only direct children that are `TextButton`s count, in child order. An `AlertWindow`'s
    // buttons therefore come out in the order they were added, e.g. { "SAVE", "CANCEL" }.
    juce::StringArray texts;

    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            texts.add (b->getButtonText());

    return texts;
}

juce::Component* topModal()
{
    // In JUCE's modal manager, index 0 is the most recently entered, topmost modal component. The
    // result is null when no modal window is open.
    return juce::ModalComponentManager::getInstance()->getModalComponent (0);
}

int modalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

// Closes every window left open by a test, delivering "dismissed" to each.
void dismissAll()
{
    // Each window receives result 0 through `exitModalState`, which these tests treat as a
    // dismissal. The pump then waits up to 5000 ms for that window to stop being the top one,
    // because modal callbacks and window deletion run later on the message loop.
    while (auto* c = topModal())
    {
        c->exitModalState (0);
        test::pumpUntil ([c] { return topModal() != c; }, 5000);
    }
}

struct TopBar : ::testing::Test
{
    // Member order matters. The folders are built first, then the processor, and only then the
    // editor, because `open()` needs the processor.
    test::ScratchUserFolders folders;
    std::unique_ptr<VesperonProcessor> processor = std::make_unique<VesperonProcessor>();
    std::unique_ptr<VesperonEditor> editor = open();

    // Windows are dismissed while the editor still exists, so their callbacks run first. The
    // editor is then destroyed before the processor and the folders.
    ~TopBar() override
    {
        dismissAll();
        editor.reset();
    }

    std::unique_ptr<VesperonEditor> open()
    {
        // `createEditorIfNeeded` hands back a raw pointer the caller owns. It is held as the base
        // type until the cast is checked, then re-wrapped as the derived type; a failed cast is
        // recorded by `EXPECT_NE` and a null pointer comes back.
        std::unique_ptr<juce::AudioProcessorEditor> made (processor->createEditorIfNeeded());
        auto* e = dynamic_cast<VesperonEditor*> (made.get());
        EXPECT_NE (e, nullptr);
        made.release();
        return std::unique_ptr<VesperonEditor> (e);
    }

    ui::TopNav& top() { return *editor->getTopNav(); }
    PresetManager& presets() { return *processor->presetManager; }
    juce::File presetsFolder() const { return getPresetsFolder(); }
    // Reads row r's current value from the processor's parameter cache with an atomic load. It
    // does not go through the editor's view.
    float plain (int r) const { return processor->parameterCache.values[static_cast<size_t> (r)]->load(); }

    // One frame of the editor: the processor's tick, then the editor's poll.
    void frame()
    {
        // The processor's tick comes first so that the editor's poll, which follows, sees whatever
        // the tick published in the same frame.
        processor->timerCallback();
        editor->syncFromProcessor();
    }

    // Presets are saved in the given order, but the menu lists them sorted. `ASSERT_TRUE` in a
    // void function returns from the function at the first failed save.
    void makeUserPresets (std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            ASSERT_TRUE (presets().saveUserPreset (n)) << n;

        // After saving, the current preset is put back to factory 0 under the name "Init", and one
        // frame runs so the shown name matches. Every case thus starts from the same state
        // whatever was saved.
        presets().loadFactoryPreset (0);
        presets().setCurrentPreset (0, "Init");
        frame();
    }

    juce::String shownName() { return top().presetButton.getText(); }
};
} // namespace

//==============================================================================
TEST_F (TopBar, FactoryPartOfThePresetMenuFollowsTheTable)
{
    // Factory items carry the id table index + 1, so table entry 0 is item 1. Only entry 0 is
    // ticked, because the fixture leaves preset 0 current. Each category becomes an upper-cased
    // sub-menu.
    const auto all = lines (top().buildPresetMenu());
    const auto& table = getFactoryPresets();
    size_t listed = 0;

    for (const auto& category : getFactoryPresetCategories())
    {
        std::vector<std::string> expected;

        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].category == category)
                expected.push_back ((juce::String ((int) i + 1) + " " + table[i].name.toUpperCase() + (i == 0 ? " [x]" : "")).toStdString());

        EXPECT_EQ (under (all, category.toUpperCase().toStdString()), expected) << category;
        listed += expected.size();
    }

    // Each category's list is matched exactly and the per-category counts add up to the table
    // size, so every factory preset appears under exactly one category.
    EXPECT_EQ (listed, table.size());
}

TEST_F (TopBar, PresetMenuDependsOnTheUserPresetsAndTheCurrentOne)
{
    struct Case
    {
        const char* what;
        std::function<void (TopBar&)> setUp;
        std::vector<std::string> top, yours, ticks;
    };

    // The four category sub-menu headers always lead the top level; `with` appends whatever the
    // case expects after them.
    const std::vector<std::string> categories { "START HERE>", "VOCALS>", "DRUMS AND FX>", "MOTION>" };
    const auto with = [&categories] (std::vector<std::string> rest)
    {
        auto all = categories;
        all.insert (all.end(), rest.begin(), rest.end());
        return all;
    };

    // User items start at id 15 and are sorted, so saving "Pads" then "Alpha" lists 15 ALPHA, 16
    // PADS. The tick follows the current index, even after a roll and even when the stored name
    // differs in case. DELETE appears only in the cases where a user preset is current under its
    // exact name, or after a roll when a user preset called Random exists. Save As always closes
    // the list.
    const Case cases[] {
        { "no user presets", [] (TopBar&) {},
          with ({ "---", "10001 SAVE AS..." }), {}, { "START HERE>1 CLASSIC PLATE [x]" } },
        { "user presets, a factory preset current", [] (TopBar& t) { t.makeUserPresets ({ "Pads", "Alpha" }); t.presets().loadFactoryPreset (5); },
          with ({ "YOURS>", "---", "10001 SAVE AS..." }), { "15 ALPHA", "16 PADS" },
          { (getFactoryPresetCategory (5).toUpperCase() + ">6 " + getFactoryPresetName (5).toUpperCase() + " [x]").toStdString() } },
        { "a user preset current", [] (TopBar& t) { t.makeUserPresets ({ "Pads", "Alpha" }); t.presets().loadUserPreset ("Pads"); },
          with ({ "YOURS>", "---", "10001 SAVE AS...", "10002 DELETE THIS PRESET" }), { "15 ALPHA", "16 PADS [x]" }, { "YOURS>16 PADS [x]" } },
        { "after ROLL from a user preset", [] (TopBar& t) { t.makeUserPresets ({ "Pads", "Alpha" }); t.presets().loadUserPreset ("Pads"); t.top().onRollClicked(); },
          with ({ "YOURS>", "---", "10001 SAVE AS..." }), { "15 ALPHA", "16 PADS [x]" }, { "YOURS>16 PADS [x]" } },
        { "after ROLL with a user preset called Random", [] (TopBar& t) { t.makeUserPresets ({ "Pads", "Random" }); t.presets().loadUserPreset ("Pads"); t.top().onRollClicked(); },
          with ({ "YOURS>", "---", "10001 SAVE AS...", "10002 DELETE THIS PRESET" }), { "15 PADS [x]", "16 RANDOM" }, { "YOURS>15 PADS [x]" } },
        { "a user name in another case", [] (TopBar& t) { t.makeUserPresets ({ "Pads" }); t.presets().setCurrentPreset (14, "PADS"); },
          with ({ "YOURS>", "---", "10001 SAVE AS..." }), { "15 PADS [x]" }, { "YOURS>15 PADS [x]" } },
        { "a factory preset named like a user preset", [] (TopBar& t) { t.makeUserPresets ({ "Classic Plate" }); t.presets().loadFactoryPreset (0); },
          with ({ "YOURS>", "---", "10001 SAVE AS..." }), { "15 CLASSIC PLATE" }, { "START HERE>1 CLASSIC PLATE [x]" } },
        { "the user preset named like a factory one", [] (TopBar& t) { t.makeUserPresets ({ "Classic Plate" }); t.presets().loadUserPreset ("Classic Plate"); },
          with ({ "YOURS>", "---", "10001 SAVE AS...", "10002 DELETE THIS PRESET" }), { "15 CLASSIC PLATE [x]" }, { "YOURS>15 CLASSIC PLATE [x]" } },
    };

    for (const auto& c : cases)
    {
        // Each case removes every saved preset file and rescans, then resets the current preset.
        // This keeps one case's user presets and current preset from leaking into the next.
        for (const auto& f : presetsFolder().findChildFiles (juce::File::findFiles, false, "*.reverb"))
            f.deleteFile();

        presets().rescanUserPresets();
        presets().setCurrentPreset (0, "Init");
        c.setUp (*this);
        frame();

        const auto all = lines (top().buildPresetMenu());
        EXPECT_EQ (topLevel (all), c.top) << c.what;
        EXPECT_EQ (under (all, "YOURS"), c.yours) << c.what;
        EXPECT_EQ (ticked (all), c.ticks) << c.what;
    }
}

TEST_F (TopBar, PresetMenuResultsLoadWhatWasChosen)
{
    makeUserPresets ({ "Alpha", "Beta" });

    // Id 4 loads factory index 3, because factory ids are index + 1. Loading it also makes 3 the
    // host's current program.
    top().onPresetMenuResult (4, 14);
    EXPECT_EQ (presets().currentIndex, 3);
    EXPECT_EQ (shownName(), getFactoryPresetName (3));
    EXPECT_EQ (processor->getCurrentProgram(), 3) << "a factory preset is the host's program";

    // With "Alpha" and "Beta" saved, id 16 is the second user preset in sorted order, Beta. The
    // host program stays 3 because a user preset has no program number.
    top().onPresetMenuResult (16, 14);
    EXPECT_EQ (presets().currentName, "Beta");
    EXPECT_EQ (shownName(), "Beta");
    EXPECT_EQ (processor->getCurrentProgram(), 3) << "a user preset is no program";

    // Dismissed: nothing, and the name is not refreshed.
    presets().currentName = "Beta";
    top().onPresetMenuResult (0, 14);
    EXPECT_EQ (presets().currentName, "Beta");

    // The list became shorter since the menu was built: nothing loads.
    ASSERT_TRUE (presets().deleteUserPreset ("Beta"));
    frame();
    top().onPresetMenuResult (16, 14);
    EXPECT_EQ (presets().currentName, "Beta");
}

TEST_F (TopBar, PreviousAndNextStepOverFactoryAndUserPresets)
{
    struct Case
    {
        std::initializer_list<const char*> users;
        int startIndex;
        bool next;
        const char* expected;
    };

    // Factory indexes run 0 to 13 and user presets follow from 14 in sorted order. Previous from 0
    // wraps to the last entry: factory 13 with no users, or Beta (index 15) with two users. Next
    // from 13 goes to the first user if there is one, or else wraps to Classic Plate at index 0.
    // Next from the last user wraps to index 0, and previous from 14 goes back to factory 13.
    const Case cases[] {
        { {}, 0, false, nullptr },                      // Init (index 0) back to factory 13
        { {}, 0, true, "Short Room Suck" },
        { {}, 13, true, "Classic Plate" },
        { { "Alpha", "Beta" }, 13, true, "Alpha" },
        { { "Alpha", "Beta" }, 15, true, "Classic Plate" },
        { { "Alpha", "Beta" }, 0, false, "Beta" },
        { { "Alpha", "Beta" }, 14, false, nullptr },    // factory 13
    };

    for (const auto& c : cases)
    {
        for (const auto& f : presetsFolder().findChildFiles (juce::File::findFiles, false, "*.reverb"))
            f.deleteFile();

        presets().rescanUserPresets();
        makeUserPresets (c.users);
        // Program 2 is set first so the check below can tell apart a step that lands on a factory
        // preset (program becomes its index) from one that lands on a user preset (program stays
        // 2).
        processor->setCurrentProgram (2);
        // The start index is forced directly with a dummy name, so stepping goes by the index
        // alone.
        presets().setCurrentPreset (c.startIndex, "start");
        frame();

        (c.next ? top().nextButton : top().previousButton).click();

        const juce::String expected = c.expected != nullptr ? juce::String (c.expected) : getFactoryPresetName (13);
        EXPECT_EQ (presets().currentName, expected) << c.startIndex << (c.next ? " next" : " previous");
        EXPECT_EQ (shownName(), expected);
        EXPECT_EQ (processor->getCurrentProgram(), presets().currentIndex < 14 ? presets().currentIndex : 2) << expected;
    }

    // A roll keeps the index, so the next preset continues from the one before it.
    presets().loadFactoryPreset (5);
    top().rollButton.click();
    EXPECT_EQ (shownName(), "Random *");
    top().nextButton.click();
    EXPECT_EQ (presets().currentIndex, 6);
}

TEST_F (TopBar, SlotLightsFollowAHostStateLoad)
{
    struct Case
    {
        int storedSlot;
        bool aLit, bLit;
    };

    // The stored slot goes 1, 0, 1, so each state load has to move the light in both directions.
    // After each load the undo button is off.
    for (const auto& c : { Case { 1, false, true }, Case { 0, true, false }, Case { 1, false, true } })
    {
        // A separate processor produces a state blob with the wanted slot active, which is then
        // loaded into the processor under test the way a host would do it.
        VesperonProcessor other;
        other.switchToSlot (c.storedSlot);
        juce::MemoryBlock state;
        other.getStateInformation (state);

        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        frame();

        EXPECT_EQ (top().slotAButton.getToggleState(), c.aLit) << c.storedSlot;
        EXPECT_EQ (top().slotBButton.getToggleState(), c.bLit) << c.storedSlot;
        EXPECT_FALSE (top().undoButton.isButtonEnabled());
    }

    // A host's program change reaches the name through the poll; the top bar never
    // hangs itself on the preset manager's callback.
    EXPECT_FALSE (presets().onPresetChanged);
    processor->setCurrentProgram (5);
    frame();
    EXPECT_EQ (shownName(), getFactoryPresetName (5));

    // A click on B, then a double-click on A: A is lit and the name is "Init".
    presets().loadFactoryPreset (4);
    top().slotBButton.click();
    top().onSlotADoubleClicked();
    EXPECT_TRUE (top().slotAButton.getToggleState());
    EXPECT_FALSE (top().slotBButton.getToggleState());
    EXPECT_EQ (shownName(), "Init");
}

TEST_F (TopBar, UndoAndRedoFollowTheHistory)
{
    EXPECT_FALSE (top().undoButton.isButtonEnabled());
    // Width is sampled before and after the roll so undo and redo can be checked against exact
    // values.
    const auto startWidth = plain (row::width);
    top().rollButton.click();
    // The undo button lights up only some time after the click, so the test pumps the message loop
    // until it does; the same goes for redo below.
    test::pumpUntil ([this] { return top().undoButton.isButtonEnabled(); });
    EXPECT_TRUE (top().undoButton.isButtonEnabled());
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Randomize");

    const auto rolledWidth = plain (row::width);
    top().undoButton.click();
    test::pumpUntil ([this] { return top().redoButton.isButtonEnabled(); });
    EXPECT_TRUE (top().redoButton.isButtonEnabled());
    EXPECT_FLOAT_EQ (plain (row::width), startWidth);
    // Undo brings the parameters back, but the top bar keeps showing the name the roll gave.
    EXPECT_EQ (shownName(), "Random *") << "undo never changes the shown name";

    top().redoButton.click();
    EXPECT_FLOAT_EQ (plain (row::width), rolledWidth);
}

// A preset loaded by the user, whichever way, is one undo step of its own: Ctrl+Z
// after an edit and a load takes back the load alone, the next one the edit.
TEST_F (TopBar, EachPresetLoadIsAnUndoStepOfItsOwn)
{
    struct Case
    {
        const char* what;
        std::function<void (TopBar&)> prepare, load;
    };

    const auto nothing = [] (TopBar&) {};
    // Each case is a different way of loading a preset. In the DELETE case, Pads is made current
    // first and the confirmed deletion then loads Classic Plate, which counts as the load. Id 15
    // is Pads, the only user preset.
    const Case cases[] {
        { "the next arrow", nothing, [] (TopBar& t) { t.top().nextButton.click(); } },
        { "the previous arrow", nothing, [] (TopBar& t) { t.top().previousButton.click(); } },
        { "a factory preset in the browser", nothing, [] (TopBar& t) { t.top().onPresetMenuResult (7, 14); } },
        { "a user preset in the browser", nothing, [] (TopBar& t) { t.top().onPresetMenuResult (15, 14); } },
        { "Classic Plate after DELETE", [] (TopBar& t) { t.presets().loadUserPreset ("Pads"); },
          [] (TopBar& t) { t.top().onDeletePresetConfirmed (1, "Pads"); } },
    };

    // Collects every parameter row's value so whole states can be compared exactly, float for
    // float.
    const auto all = [this]
    {
        std::vector<float> v;

        for (int r = 0; r < numParameterSpecs; ++r)
            v.push_back (plain (r));

        return v;
    };

    // `commandModifier` makes this the editor's Ctrl+Z on Linux. The result is whether the editor
    // handled the key, which turns false once nothing is left to undo.
    const auto ctrlZ = [this] { return editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Shape is set before Pads is saved, so Pads is stored with that shape value.
        presets().setParameterValue (row::shape, 30.0f);
        makeUserPresets ({ "Pads" });
        c.prepare (*this);
        frame();
        // The history is cleared after the preparation, so the only undo steps left are the width
        // edit and the load.
        processor->undoManager.clearUndoHistory();
        const auto start = all();

        editor->getContext().setParameter (row::width, 150.0f);
        frame();
        const auto edited = all();

        c.load (*this);
        frame();
        const auto loaded = all();
        ASSERT_NE (loaded, edited);

        ASSERT_TRUE (ctrlZ());
        EXPECT_EQ (all(), edited) << "the first Ctrl+Z takes back the load alone";
        ASSERT_TRUE (ctrlZ());
        EXPECT_EQ (all(), start);
        EXPECT_FALSE (ctrlZ());

        // Two redos must bring back both steps, ending on the loaded state.
        ASSERT_TRUE (processor->parameters.redo());
        ASSERT_TRUE (processor->parameters.redo());
        EXPECT_EQ (all(), loaded);
    }
}

//==============================================================================
TEST_F (TopBar, SaveDialogUsesTheManagersNameRule)
{
    // A name of exactly `maxPresetNameBytes` single-byte characters is still accepted; one byte
    // more is refused with the length message.
    const juce::String longest = juce::String::repeatedString ("n", maxPresetNameBytes);
    const juce::String characters = "A preset name cannot contain \\ / : * ? \" < > or |.";
    const juce::String length = "A preset name cannot be longer than 235 characters, and accented or non-Latin ones count as two or more.";

    struct Case
    {
        juce::String typed;
        juce::String savedAs;   // empty: nothing saved
        juce::String warning;   // empty: no box
    };

    // Surrounding spaces are trimmed, and empty or blank names save nothing and show no box. Names
    // that start with a dot but are not "." or ".." are accepted. A 300-character name ending in
    // '?' gets the character message, not the length one, so the character check wins when both
    // apply.
    const Case cases[] {
        { "Pads", "Pads", {} },
        { "  Wide Pad  ", "Wide Pad", {} },
        { "a.b", "a.b", {} },
        { "..x", "..x", {} },
        { "~lofi", "~lofi", {} },
        { longest, longest, {} },
        { "", "", {} },
        { "   ", "", {} },
        { ".", "", characters },
        { "..", "", characters },
        { "a/b", "", characters },
        { "tab\there", "", characters },
        { juce::String::charToString (0x7f) + "x", "", characters },
        { longest + "n", "", length },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), maxPresetNameBytes / 2 + 1), "", length },
        { juce::String::repeatedString ("n", 300) + "?", "", characters },
    };

    // Iterating the string literal also visits its terminating zero, which is skipped. Each
    // forbidden character X is tried as "aXb"; the one-element initializer list only names that
    // string.
    for (auto c : "\\/:*?\"<>|")
        if (c != 0)
            for (const auto& typed : { juce::String ("a") + juce::String::charToString ((juce::juce_wchar) c) + "b" })
            {
                // The static check and the dialog's answer must agree: the name is refused, and
                // the box shows the character message.
                EXPECT_FALSE (ui::TopNav::isAcceptedPresetName (typed)) << typed;
                top().onSavePresetDialogClosed (1, typed);
                ASSERT_TRUE (test::pumpUntil ([] { return topModal() != nullptr; }, 5000)) << typed;
                EXPECT_EQ (topModal()->getName(), "THAT NAME WILL NOT WORK");
                EXPECT_EQ (topModal()->getDescription(), "THAT NAME WILL NOT WORK. " + characters);
                dismissAll();
            }

    for (const auto& c : cases)
    {
        // Directories are counted too, so a refused name that created a folder would also be
        // caught.
        const auto before = presetsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories);
        top().onSavePresetDialogClosed (1, c.typed);
        // When a box is expected the loop waits up to 5000 ms; otherwise only 50 ms, just enough
        // for a wrongly opened box to show.
        test::pumpUntil ([] { return topModal() != nullptr; }, c.warning.isNotEmpty() ? 5000 : 50);

        const bool warned = topModal() != nullptr;
        EXPECT_EQ (warned, c.warning.isNotEmpty()) << c.typed;

        if (warned)
        {
            auto* box = dynamic_cast<juce::AlertWindow*> (topModal());
            ASSERT_NE (box, nullptr);
            EXPECT_EQ (box->getName(), "THAT NAME WILL NOT WORK");
            EXPECT_EQ (box->getDescription(), "THAT NAME WILL NOT WORK. " + c.warning) << c.typed;
            EXPECT_EQ (buttonTexts (*box), juce::StringArray ({ "OK" }));
            dismissAll();
        }

        // What the dialog accepts the manager saves; what it refuses leaves no file.
        if (c.savedAs.isNotEmpty())
        {
            EXPECT_TRUE (isUsablePresetName (c.savedAs)) << c.typed;
            // The expected file is the typed name after trimming, with the `.reverb` extension,
            // directly in the presets folder.
            EXPECT_TRUE (juce::File (presetsFolder().getFullPathName() + "/" + c.savedAs + ".reverb").existsAsFile()) << c.typed;
            EXPECT_EQ (presets().currentName, c.savedAs);
            EXPECT_EQ (shownName(), c.savedAs);
        }
        else
        {
            EXPECT_EQ (presetsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), before) << c.typed;
        }
    }

    // CANCEL (0) and a closed window save nothing.
    const auto before = presetsFolder().getNumberOfChildFiles (juce::File::findFiles);
    // Result 0 is CANCEL, and the file count uses the same files-only measure before and after.
    top().onSavePresetDialogClosed (0, "Cancelled");
    EXPECT_EQ (presetsFolder().getNumberOfChildFiles (juce::File::findFiles), before);
}

// A save that cannot write its file says so in a box, and the preset saved before
// under that name stays as it was.
TEST_F (TopBar, FailedSaveSaysSoAndKeepsTheOldFile)
{
    struct Case
    {
        const char* what;
        std::function<void()> breakIt, mendIt;
    };

    // The current file-size limits are kept so the full-disk case can restore them exactly.
    struct rlimit unlimited {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &unlimited), 0);
    const auto folder = presetsFolder();
    const auto movedAside = folder.getSiblingFile ("Presets aside");

    std::vector<Case> cases {
        // A regular file where the folder should be: fails for root too.
        { "a file in the folder's place",
          [&] { folder.moveFileTo (movedAside); folder.replaceWithText ("in the way"); },
          [&] { folder.deleteFile(); movedAside.moveFileTo (folder); } },
        // As on a full disk: the process may write no more than a few bytes, so the
        // file is cut off part way.
        { "a full disk",
          [] { struct rlimit small {}; getrlimit (RLIMIT_FSIZE, &small); small.rlim_cur = 64; setrlimit (RLIMIT_FSIZE, &small); },
          [&unlimited] { setrlimit (RLIMIT_FSIZE, &unlimited); } },
    };

    // Read-only permissions do not stop a process running as root, so this case is added only for
    // other users.
    if (geteuid() != 0)   // root writes into a read-only folder all the same
        cases.push_back ({ "a read-only folder",
                           [&] { folder.setReadOnly (true); }, [&] { folder.setReadOnly (false); } });

    makeUserPresets ({ "Pads" });
    const auto padsFile = folder.getChildFile ("Pads.reverb");
    const auto savedBefore = padsFile.loadFileAsString();
    ASSERT_TRUE (savedBefore.isNotEmpty());
    // SIGXFSZ terminates the process by default. While it is ignored, an oversized write fails
    // with an error instead, which is what the save has to report.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets().loadFactoryPreset (4);
        frame();

        c.breakIt();
        // The fault is mended right after the call, before the message loop is pumped. The box is
        // then awaited with the folder already restored.
        top().onSavePresetDialogClosed (1, "Pads");
        c.mendIt();

        ASSERT_TRUE (test::pumpUntil ([] { return topModal() != nullptr; }, 5000));
        auto* box = dynamic_cast<juce::AlertWindow*> (topModal());
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "PRESET NOT SAVED");
        EXPECT_EQ (box->getDescription(), "PRESET NOT SAVED. The Vesperon could not write to its presets folder "
                                              + folder.getFullPathName() + ", which may be read-only or full.");
        EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (buttonTexts (*box), juce::StringArray ({ "OK" }));
        test::writePng (box->createComponentSnapshot (box->getLocalBounds()), pictureFolder.getChildFile ("preset-not-saved.png"));
        dismissAll();

        EXPECT_EQ (padsFile.loadFileAsString(), savedBefore);
        // The folder still holds just Pads.reverb, so the failed save left no partial or temporary
        // file behind. The current preset is still factory 4.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no stray file";
        EXPECT_EQ (presets().currentName, getFactoryPresetName (4));
        EXPECT_EQ (shownName(), getFactoryPresetName (4));
    }

    // The previous handler is put back before the closing save, which must succeed.
    std::signal (SIGXFSZ, oldHandler);

    // Mended, the same save goes through without a word.
    top().onSavePresetDialogClosed (1, "Pads");
    // A short 300 ms wait gives a box the chance to appear. The save went through because the
    // file's content changed from what was saved before, and the shown name becomes Pads.
    test::pumpUntil ([] { return topModal() != nullptr; }, 300);
    EXPECT_EQ (modalCount(), 0);
    EXPECT_NE (padsFile.loadFileAsString(), savedBefore);
    EXPECT_EQ (shownName(), "Pads");
}

TEST_F (TopBar, SaveDialogIsPrefilledAndSavesWhatIsTyped)
{
    presets().loadFactoryPreset (2);
    frame();
    // The dialog opens synchronously as the top modal window, with its "name" field filled with
    // the current preset's name.
    top().promptToSavePreset();

    auto* dialog = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "SAVE PRESET");
    ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), getFactoryPresetName (2));
    EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ({ "SAVE", "CANCEL" }));

    test::writePng (dialog->createComponentSnapshot (dialog->getLocalBounds()), pictureFolder.getChildFile ("save-dialog.png"));

    dialog->getTextEditor ("name")->setText ("  My Swell ");
    // The `SafePointer` goes null when the dialog window is deleted, which shows that answering
    // SAVE (result 1) also frees the window.
    const juce::Component::SafePointer<juce::Component> window (dialog);
    dialog->exitModalState (1);
    ASSERT_TRUE (test::pumpUntil ([&] { return window == nullptr; }, 5000)) << "the dialog window is deleted";

    EXPECT_TRUE (presetsFolder().getChildFile ("My Swell.reverb").existsAsFile());
    // The typed "  My Swell " is saved trimmed, both as the file name and as the shown name.
    EXPECT_EQ (shownName(), "My Swell");
}

TEST_F (TopBar, DeleteRemovesExactlyThePresetTheQuestionNamed)
{
    makeUserPresets ({ "Pads", "Keys", "Classic Plate" });
    // Program 5 is set so the later check can show the deletion moved the host program back to 0.
    processor->setCurrentProgram (5);
    ASSERT_TRUE (presets().loadUserPreset ("Pads"));
    frame();

    top().promptToDeletePreset();
    auto* question = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "DELETE PRESET");
    EXPECT_EQ (buttonTexts (*question), juce::StringArray ({ "DELETE", "CANCEL" }));
    test::writePng (question->createComponentSnapshot (question->getLocalBounds()), pictureFolder.getChildFile ("delete-question.png"));

    // Meanwhile the current preset changes; the answer still names "Pads".
    presets().loadUserPreset ("Keys");
    question->exitModalState (1);
    ASSERT_TRUE (test::pumpUntil ([this] { return ! presetsFolder().getChildFile ("Pads.reverb").exists(); }, 5000));
    EXPECT_TRUE (presetsFolder().getChildFile ("Keys.reverb").existsAsFile());
    // After deleting the current preset, factory Classic Plate is loaded, not the user preset of
    // the same name.
    EXPECT_EQ (presets().currentName, "Classic Plate");
    EXPECT_EQ (shownName(), "Classic Plate");
    EXPECT_EQ (processor->getCurrentProgram(), 0) << "Classic Plate is the host's first program";

    // The factory Classic Plate is current now, and the user has a preset of that name:
    // no question, and the user's file stays.
    top().promptToDeletePreset();
    test::pumpUntil ([] { return topModal() != nullptr; }, 300);
    EXPECT_EQ (modalCount(), 0);
    EXPECT_TRUE (presetsFolder().getChildFile ("Classic Plate.reverb").existsAsFile());

    // An answer for a name that is no user preset deletes nothing, changes nothing.
    presets().loadUserPreset ("Keys");
    // A name that was never saved, a name in the wrong case, and a CANCEL answer for an existing
    // preset each leave Keys in place and current.
    top().onDeletePresetConfirmed (1, "Random");
    top().onDeletePresetConfirmed (1, "keys");
    top().onDeletePresetConfirmed (0, "Keys");
    EXPECT_TRUE (presetsFolder().getChildFile ("Keys.reverb").existsAsFile());
    EXPECT_EQ (presets().currentName, "Keys");
}

//==============================================================================
TEST_F (TopBar, MainMenuContents)
{
    struct Case
    {
        const char* what;
        bool take, loadHook, skinHook;
        int skinCount, current;
        std::vector<std::string> top, skins;
    };

    // Skin items use ids 100 to 107. A separator sets off the last two, which are tagged
    // "(LIGHT)", and skin 6 is ticked because `current` is 6.
    const std::vector<std::string> eight { "100 HARDSTYLE", "101 UPTEMPO", "102 EUPHORIC", "103 RAWSTYLE", "104 MIDNIGHT",
                                           "105 INFERNO", "---", "106 DAYLIGHT (LIGHT) [x]", "107 PAPER (LIGHT)" };
    const std::string product = "3 THE VESPERON 1.1.0 BY ULVAK VAZERIVAVUR (off)";

    // The load item is disabled without an `onLoadAudioFile` hook, and Clear Take is disabled
    // without a take. The SKIN sub-menu appears only when there are skin names and an
    // `onSkinChosen` hook. With `current` -1 no skin is ticked. Ids 1 to 5 cover the actions, and
    // the product line at id 3 is always disabled.
    const Case cases[] {
        { "the editor's hooks, no take", false, true, true, 8, 6,
          { "4 LOAD AUDIO FILE...", "5 CLEAR TAKE (off)", "---", "1 RANDOMIZE", "2 OPEN RENDERS FOLDER", "SKIN>", "---", product }, eight },
        { "a take", true, true, true, 8, 6,
          { "4 LOAD AUDIO FILE...", "5 CLEAR TAKE", "---", "1 RANDOMIZE", "2 OPEN RENDERS FOLDER", "SKIN>", "---", product }, eight },
        { "no hooks", false, false, false, 8, 6,
          { "4 LOAD AUDIO FILE... (off)", "5 CLEAR TAKE (off)", "---", "1 RANDOMIZE", "2 OPEN RENDERS FOLDER", "---", product }, {} },
        { "skin names but no skin callback", false, true, false, 8, 6,
          { "4 LOAD AUDIO FILE...", "5 CLEAR TAKE (off)", "---", "1 RANDOMIZE", "2 OPEN RENDERS FOLDER", "---", product }, {} },
        { "six skins, none current", false, true, true, 6, -1,
          { "4 LOAD AUDIO FILE...", "5 CLEAR TAKE (off)", "---", "1 RANDOMIZE", "2 OPEN RENDERS FOLDER", "SKIN>", "---", product },
          { "100 HARDSTYLE", "101 UPTEMPO", "102 EUPHORIC", "103 RAWSTYLE", "104 MIDNIGHT", "105 INFERNO" } },
    };

    for (const auto& c : cases)
    {
        // A fresh top bar on the editor's context and processor, so hooks set here leave the
        // editor's own bar alone. `const_cast` is needed because the editor hands out its context
        // as const.
        auto topNav = std::make_unique<ui::TopNav> (const_cast<ui::UIContext&> (editor->getContext()), *processor);

        if (c.take)
            processor->setTake (test::pluckedPhrase());
        else
            processor->clearTake();

        // The view is refreshed between changing the take and building the menu, which reads
        // whether a take is loaded.
        processor->refreshEditorView();

        if (c.loadHook)
            topNav->onLoadAudioFile = [] {};

        topNav->skinNames = VesperonEditor::skinDisplayNames();
        // Keeps the first `skinCount` names. With 8 the range starts past the end and nothing is
        // removed; with 6 the two light skins go.
        topNav->skinNames.removeRange (c.skinCount, 8);
        // The lambda holds `c` by reference, which stays valid because the menu is built within
        // the same iteration.
        topNav->getCurrentSkin = [&c] { return c.current; };

        if (c.skinHook)
            topNav->onSkinChosen = [] (int) {};

        const auto all = lines (topNav->buildMainMenu());
        EXPECT_EQ (topLevel (all), c.top) << c.what;
        EXPECT_EQ (under (all, "SKIN"), c.skins) << c.what;
    }
}

TEST_F (TopBar, MainMenuResults)
{
    int loads = 0;
    top().onLoadAudioFile = [&loads] { ++loads; };
    top().onMainMenuResult (ui::TopNav::loadAudioFileId);
    EXPECT_EQ (loads, 1);

    top().onMainMenuResult (ui::TopNav::randomizeId);
    EXPECT_EQ (shownName(), "Random *");
    // The undo description is awaited because it arrives after the menu result returns. The shown
    // name changes at once.
    EXPECT_TRUE (test::pumpUntil ([this] { return processor->undoManager.getUndoDescription() == "Randomize"; }));

    processor->setTake (test::pluckedPhrase());
    top().onMainMenuResult (ui::TopNav::clearTakeId);
    EXPECT_EQ (processor->getTake(), nullptr);

    // The product line, a dismissal and unknown ids do nothing.
    const auto width = plain (row::width);

    // Id 0 is a dismissal. Id -1, 7 and 99 match no item, and the product line is disabled; none
    // may change a parameter or open a window.
    for (int id : { ui::TopNav::productLineId, 0, -1, 7, 99 })
        top().onMainMenuResult (id);

    EXPECT_FLOAT_EQ (plain (row::width), width);
    EXPECT_EQ (modalCount(), 0);

    // A skin result for a hook that has gone does nothing.
    top().onSkinChosen = nullptr;
    // With the skin hook gone, a skin result leaves the current skin at the saved one.
    top().onMainMenuResult (ui::TopNav::skinIdBase + 3);
    EXPECT_EQ (ui::currentSkin, ui::readSavedSkin());
}

TEST_F (TopBar, ChosenSkinRepaintsAndTheNextEditorOpensInIt)
{
    editor->setSize (1000, 700);
    // Skin 6 is applied, saved under the "daylight" attribute of the interface settings, and
    // ticked in a newly built menu.
    editor->getTopNav()->onMainMenuResult (ui::TopNav::skinIdBase + 6);
    EXPECT_EQ (ui::currentSkin, 6);
    EXPECT_EQ (ui::loadInterfaceSettings()->getStringAttribute ("skin"), "daylight");
    EXPECT_EQ (ticked (lines (top().buildMainMenu())), std::vector<std::string> { "SKIN>106 DAYLIGHT (LIGHT) [x]" });

    const auto picture = editor->createComponentSnapshot ({ 0, 0, 1000, 700 });
    const auto daylightCanvas = ui::skinPalette (6).canvas;
    // The pixel at (8, 500) lies on the editor's background and must be within a distance of 24 of
    // skin 6's canvas colour.
    EXPECT_LE (test::colourDistance (picture.getPixelAt (8, 500), daylightCanvas), 24);

    editor.reset();
    // The skin is reset in memory only; the new editor must read the saved 6 back from the
    // settings.
    ui::currentSkin = 0;
    editor = open();
    EXPECT_EQ (ui::currentSkin, 6);
    // Skin 0 is chosen again so the saved setting does not carry skin 6 into later tests.
    editor->getTopNav()->onMainMenuResult (ui::TopNav::skinIdBase + 0);
}

//==============================================================================
// Each menu and dialog opened, the editor closed, then its answer delivered: nothing
// happens (the save dialog's window is still deleted).
TEST_F (TopBar, AnswersAfterTheEditorClosedDoNothing)
{
    makeUserPresets ({ "Pads" });
    presets().loadUserPreset ("Pads");
    frame();

    struct Case
    {
        const char* what;
        std::function<void (ui::TopNav&)> openIt;
        int answer;
    };

    // Answer 3 on the preset menu would load factory index 2. The others would save, delete, roll,
    // pick skin 7, or confirm a dialog if they reached a live editor.
    const Case cases[] {
        { "preset menu", [] (ui::TopNav& t) { t.showPresetMenu(); }, 3 },
        { "preset menu, save", [] (ui::TopNav& t) { t.showPresetMenu(); }, ui::TopNav::saveAsId },
        { "preset menu, delete", [] (ui::TopNav& t) { t.showPresetMenu(); }, ui::TopNav::deleteId },
        { "main menu", [] (ui::TopNav& t) { t.showMainMenu(); }, ui::TopNav::randomizeId },
        { "main menu, skin", [] (ui::TopNav& t) { t.showMainMenu(); }, ui::TopNav::skinIdBase + 7 },
        { "save dialog", [] (ui::TopNav& t) { t.promptToSavePreset(); }, 1 },
        { "delete question", [] (ui::TopNav& t) { t.promptToDeletePreset(); }, 1 },
        { "warning box", [] (ui::TopNav& t) { t.onSavePresetDialogClosed (1, "a/b"); }, 0 },
    };

    for (const auto& c : cases)
    {
        if (editor == nullptr)
            editor = open();

        // The editor is put on the desktop so the menus and dialogs have a native window to open
        // from, as they would in a host.
        editor->setVisible (true);
        editor->addToDesktop (0);
        // Any skin choice that still arrives after the editor is gone fails the test.
        editor->getTopNav()->onSkinChosen = [] (int) { ADD_FAILURE() << "skin chosen after close"; };
        frame();

        c.openIt (*editor->getTopNav());
        ASSERT_TRUE (test::pumpUntil ([] { return topModal() != nullptr; }, 5000)) << c.what;
        const juce::Component::SafePointer<juce::Component> window (topModal());

        // The skin, width and file count are sampled just before the editor closes, so the checks
        // below compare against the state at close.
        const auto skin = ui::currentSkin;
        const auto width = plain (row::width);
        const auto files = presetsFolder().getNumberOfChildFiles (juce::File::findFiles);
        editor.reset();
        ASSERT_NE (window.getComponent(), nullptr) << c.what << ": still open after the editor went";
        // The window that outlives the editor must have been switched to the default
        // look-and-feel, so it does not keep using the editor's.
        EXPECT_EQ (&window->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel()) << c.what;

        window->exitModalState (c.answer);
        ASSERT_TRUE (test::pumpUntil ([&] { return window == nullptr; }, 5000)) << c.what << ": the window goes";
        // An extra 100 ms of pumping lets any work the answer queued run before the state is
        // checked.
        test::pumpUntil ([] { return false; }, 100);

        EXPECT_EQ (modalCount(), 0) << c.what;
        EXPECT_EQ (presets().currentName, "Pads") << c.what;
        EXPECT_FLOAT_EQ (plain (row::width), width) << c.what;
        EXPECT_EQ (presetsFolder().getNumberOfChildFiles (juce::File::findFiles), files) << c.what;
        EXPECT_TRUE (presetsFolder().getChildFile ("Pads.reverb").existsAsFile()) << c.what;
        EXPECT_EQ (ui::currentSkin, skin) << c.what;
        dismissAll();
    }

    // Host program changes after the editor went touch nothing of it.
    processor->setCurrentProgram (3);
    EXPECT_EQ (presets().currentIndex, 3);
}

//==============================================================================
// A stand-in xdg-open first on PATH that records each argument on a line of its own.
struct RendersFolder : TopBar
{
    // Holds a shell script named `xdg-open`, put first on PATH by the tests.
    const juce::File bin = folders.root.getChildFile ("bin");
    // The script writes here: first the argument count, then each argument on its own line.
    const juce::File record = folders.root.getChildFile ("xdg-open-args");
    // PATH as it was, restored by the destructor because the tests replace it.
    const juce::String savedPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";

    RendersFolder()
    {
        bin.createDirectory();
        const auto script = bin.getChildFile ("xdg-open");
        // The script writes to a `.part` file and renames it into place, so `record` appears only
        // when complete and a poll never reads half a file.
        script.replaceWithText ("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
                                + record.getFullPathName() + ".part\" && mv \"" + record.getFullPathName() + ".part\" \""
                                + record.getFullPathName() + "\"\n", false, false, "\n");
        script.setExecutePermission (true);
    }

    // PATH is restored even when a test fails part way.
    ~RendersFolder() override { setenv ("PATH", savedPath.toRawUTF8(), 1); }

    void usePath (const juce::String& path) { setenv ("PATH", path.toRawUTF8(), 1); }
};

TEST_F (RendersFolder, OpensTheFolderAsOneArgumentWithoutAShell)
{
    // The music folder's name carries a quote, a dollar sign and spaces.
    const auto music = folders.root.getChildFile ("it's $HOME `x` & y");
    platform::setUserFolderOverrides (music, folders.root.getChildFile ("AppData"));
    // The script directory comes first, so it is found before any system `xdg-open`.
    usePath (bin.getFullPathName() + ":/usr/bin:/bin");

    const auto renders = VesperonProcessor::getRendersFolder();
    EXPECT_FALSE (renders.exists());

    top().onMainMenuResult (ui::TopNav::openRendersFolderId);
    EXPECT_TRUE (renders.isDirectory()) << "created with its parents";
    // If no record arrives, the failure message shows the name of any box that opened instead.
    ASSERT_TRUE (test::pumpUntil ([this] { return record.existsAsFile(); }, 10000))
        << (topModal() != nullptr ? topModal()->getName() : juce::String ("no message"));

    juce::StringArray got;
    got.addLines (record.loadFileAsString());
    got.removeEmptyStrings();
    ASSERT_EQ (got.size(), 2) << got.joinIntoString ("|");
    EXPECT_EQ (got[0], "1");
    EXPECT_EQ (got[1], renders.getFullPathName());
    EXPECT_EQ (modalCount(), 0);
}

TEST_F (RendersFolder, NoOpenerOrNoFolderIsSaidOrSkipped)
{
    // A file where the folder should be: not opened, nothing said.
    usePath (bin.getFullPathName());
    const auto renders = VesperonProcessor::getRendersFolder();
    renders.getParentDirectory().createDirectory();
    // A plain file sits where the renders folder should be. The action then opens nothing and says
    // nothing, which the 300 ms wait below gives time to show.
    ASSERT_TRUE (renders.replaceWithText ("not a folder"));
    top().onMainMenuResult (ui::TopNav::openRendersFolderId);
    test::pumpUntil ([] { return false; }, 300);
    EXPECT_FALSE (record.exists());
    EXPECT_EQ (modalCount(), 0);

    // No xdg-open anywhere on PATH: a message says where the clips are.
    renders.deleteFile();
    usePath (folders.root.getChildFile ("empty").getFullPathName() + ":relative/bin");
    top().onMainMenuResult (ui::TopNav::openRendersFolderId);
    ASSERT_TRUE (test::pumpUntil ([] { return topModal() != nullptr; }, 5000));
    auto* box = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "NO FILE BROWSER FOUND");
    test::writePng (box->createComponentSnapshot (box->getLocalBounds()), pictureFolder.getChildFile ("no-file-browser.png"));
    EXPECT_FALSE (record.exists());
}

//==============================================================================
// Pictures for people to look at: the top bar in every skin, the preset browser open,
// the warning box.
TEST_F (TopBar, Pictures)
{
    // Night Drive is loaded after the roll so each picture shows a longer user preset name.
    makeUserPresets ({ "Pads", "Night Drive" });
    // Undo lit (a roll is in the history), redo dark: both looks in each picture.
    top().rollButton.click();
    // Undo is lit by the roll and redo stays dark, so both looks appear in every snapshot.
    EXPECT_TRUE (test::pumpUntil ([this] { return top().undoButton.isButtonEnabled(); }, 5000));
    presets().loadUserPreset ("Night Drive");
    frame();

    for (int skin = 0; skin < ui::skinCount; ++skin)
    {
        editor->getTopNav()->onMainMenuResult (ui::TopNav::skinIdBase + skin);
        editor->setSize (1000, 700);
        // One animation tick after the resize lets the bar settle before the snapshot of its top
        // 58 pixels.
        editor->getAnimation().tick();
        const auto bar = editor->createComponentSnapshot ({ 0, 0, 1000, 58 });
        ASSERT_TRUE (test::writePng (bar, pictureFolder.getChildFile ("topbar-" + juce::String (ui::skinName (skin)) + ".png")));

        // The title stands in the brand block, the preset name on its button.
        const auto text = ui::ThemeManager::instance().colour (ui::ColourToken::textPrimary);
        bool titleDrawn = false;

        // Searches the area from x 63 to 159 and y 10 to 29 for a pixel within a distance of 40 of
        // the skin's primary text colour, as evidence the title was drawn there.
        for (int x = 63; x < 160 && ! titleDrawn; ++x)
            for (int y = 10; y < 30 && ! titleDrawn; ++y)
                titleDrawn = test::colourDistance (bar.getPixelAt (x, y), text) < 40;

        EXPECT_TRUE (titleDrawn) << ui::skinName (skin);
    }

    // Back to skin 0 and onto the desktop before opening the preset menu, which needs a native
    // window to show from.
    editor->getTopNav()->onMainMenuResult (ui::TopNav::skinIdBase + 0);
    editor->setVisible (true);
    editor->addToDesktop (0);
    frame();

    top().showPresetMenu();
    ASSERT_TRUE (test::pumpUntil ([] { return topModal() != nullptr; }, 5000));
    auto* menu = topModal();
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (test::writePng (menu->createComponentSnapshot (menu->getLocalBounds()), pictureFolder.getChildFile ("preset-browser.png")));
    dismissAll();

    // ':' is a refused character, so this opens the warning box for the last snapshot.
    top().onSavePresetDialogClosed (1, "bad:name");
    ASSERT_TRUE (test::pumpUntil ([] { return topModal() != nullptr; }, 5000));
    auto* box = topModal();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (test::writePng (box->createComponentSnapshot (box->getLocalBounds()), pictureFolder.getChildFile ("warning-box.png")));
}
