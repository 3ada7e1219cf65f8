/*
 * Tests of user preset files: which folder entries the list takes and in what order, which names
 * map to a file inside the presets folder, and what save, delete and load do with the list, the
 * current preset and the parameters. Each test writes files, rescans so the manager's list matches
 * the folder, and checks the list, the current index and name, and parameter values. User presets
 * follow the 14 factory presets in the combined index, so the first listed user preset has index
 * 14. Loads of odd, broken or oversized files are checked to leave the state as it was, and the
 * largest ones to be refused without being read.
 */
#include "PresetTestSupport.h"

#include <StoredXml.h>
#include <UserPresetFiles.h>

#include <unistd.h>

namespace vesperon::test
{
namespace
{

class PresetFileTest : public ProcessorTest {};

TEST_F (PresetFileTest, ListsOnlyPresetFilesInNaturalOrderIgnoringCase)
{
    const auto folder = presetsFolder();
    ASSERT_TRUE (folder.isDirectory()) << "the first processor creates the folder";

    // "a.b" checks that only the last extension counts, so a dot inside the name is kept.
    for (auto name : { "pad 10", "Pad 2", "pad 2", "Pad 1", "a.b", "Zed" })
        writePreset (name, "<PARAMETERS/>");

    // A folder named like a preset, a file with another extension, one whose extension is in
    // capitals and a preset in a subfolder: none of them appears in the list below.
    ASSERT_TRUE (folder.getChildFile ("x.reverb").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("-"));
    ASSERT_TRUE (folder.getChildFile ("Loud.REVERB").replaceWithText ("<PARAMETERS/>"));
    ASSERT_TRUE (folder.getChildFile ("deeper").getChildFile ("inner.reverb").create().wasOk());

    presets().rescanUserPresets();

    // Names that differ only in case keep a fixed order: capitals first.
    EXPECT_EQ (presets().userPresetNames, juce::StringArray ({ "a.b", "Pad 1", "Pad 2", "pad 2", "pad 10", "Zed" }));

    EXPECT_FALSE (presets().loadUserPreset ("x")) << "a folder is not a preset";
    EXPECT_TRUE (presets().loadUserPreset ("a.b"));
    // "a.b" is first in the list: 14 factory presets plus position 0.
    EXPECT_EQ (presets().currentIndex, 14);
    EXPECT_TRUE (presets().loadUserPreset ("pad 2"));
    // "pad 2" is at position 3 of the list, so 14 plus 3.
    EXPECT_EQ (presets().currentIndex, 17) << "the exact name, not its other-case twin";
    EXPECT_EQ (presets().currentName, "pad 2");
}

TEST_F (PresetFileTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    const auto folder = presetsFolder();

    // Empty and dot-only names, either kind of path separator, and control characters: each gets
    // no file and cannot be saved.
    for (auto name : { "", ".", "..", "a/b", "../Presets2", "a\\b", "tab\tname", "bell\x07", "del\x7f", "line\nbreak" })
    {
        EXPECT_FALSE (isUsablePresetName (name)) << name;
        EXPECT_EQ (presetFileFor (folder, name), juce::File()) << name;
        EXPECT_FALSE (presets().saveUserPreset (name)) << name;
    }

    // Dots that do not make the whole name, a leading tilde, letters outside ASCII and surrounding
    // spaces are all allowed, and each maps to a file directly in the folder.
    for (auto name : { "~lofi", "a.b", "..x", "Pad 2", "Ümlaut Ø", "  spaced  " })
    {
        EXPECT_TRUE (isUsablePresetName (name)) << name;
        EXPECT_EQ (presetFileFor (folder, name).getParentDirectory(), folder) << name;
    }

    // Nothing but the presets folder itself was created next to it.
    EXPECT_EQ (folder.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    ASSERT_TRUE (presets().saveUserPreset ("~lofi"));
    // The tilde is kept as a plain character of the file name, found by its full path inside the
    // folder.
    EXPECT_TRUE (juce::File (folder.getFullPathName() + "/~lofi.reverb").existsAsFile());
    EXPECT_EQ (presets().userPresetNames, juce::StringArray ({ "~lofi" }));
}

TEST_F (PresetFileTest, DeleteOnlyForNamesInTheUserList)
{
    // A preset-shaped file beside the presets folder's parent, which a name with ".." would reach
    // if delete took it as a path.
    const auto outside = root.getChildFile ("AppData/Ulvak Vazerivavur/The Vesperon/victim.reverb");
    ASSERT_TRUE (outside.replaceWithText ("<PARAMETERS/>"));
    ASSERT_TRUE (presets().saveUserPreset ("Alpha"));

    // A name carried in by a project or slot, or spelt with another case.
    for (auto name : { "../victim", "alpha", "Beta", "" })
        EXPECT_FALSE (presets().deleteUserPreset (name)) << name;

    EXPECT_TRUE (outside.existsAsFile());

    // A preset written by another program is deletable once a rescan lists it.
    writePreset ("Other", "<PARAMETERS/>");
    // "Other" is on disk but not yet in the list, so delete refuses it until a rescan lists it.
    EXPECT_FALSE (presets().deleteUserPreset ("Other"));
    presets().rescanUserPresets();
    EXPECT_TRUE (presets().deleteUserPreset ("Other"));
    EXPECT_FALSE (presetsFolder().getChildFile ("Other.reverb").exists());

    // Deleting the current preset leaves its name shown.
    ASSERT_TRUE (presets().loadUserPreset ("Alpha"));
    EXPECT_TRUE (presets().deleteUserPreset ("Alpha"));
    EXPECT_EQ (presets().currentName, "Alpha");
    EXPECT_TRUE (presets().userPresetNames.isEmpty());
    EXPECT_FALSE (presets().loadUserPreset ("Alpha"));
}

TEST_F (PresetFileTest, SaveWritesTheParameterStateAndBecomesCurrent)
{
    ASSERT_TRUE (presets().saveUserPreset ("Alpha"));
    ASSERT_TRUE (presets().saveUserPreset ("Beta"));

    set (row::shape, 77.0f);
    processor->setDragMode (true);
    int changes = 0;
    // Counts change notifications, so a single save is shown to notify exactly once.
    presets().onPresetChanged = [&changes] { ++changes; };

    ASSERT_TRUE (presets().saveUserPreset ("Zed"));
    // With Alpha, Beta and Zed listed, Zed sits at position 2: 14 plus 2.
    EXPECT_EQ (presets().currentIndex, 16);
    EXPECT_EQ (presets().currentName, "Zed");
    EXPECT_FALSE (presets().modified);
    EXPECT_EQ (changes, 1);

    ASSERT_TRUE (presets().saveUserPreset ("Beta"));
    // Saving under an existing name writes over its file: Beta keeps position 1 and the count
    // stays 3.
    EXPECT_EQ (presets().currentIndex, 15);
    EXPECT_EQ (presets().userPresetNames.size(), 3);

    // A factory name is a user preset of its own.
    ASSERT_TRUE (presets().saveUserPreset ("Classic Plate"));
    // "Classic Plate" sorts between Beta and Zed, so it takes position 2 and Zed moves on to 17.
    EXPECT_EQ (presets().currentIndex, 16);
    EXPECT_EQ (presets().userPresetNames.size(), 4);

    const auto text = presetsFolder().getChildFile ("Zed.reverb").loadFileAsString();
    // The file starts with an XML declaration and a blank line, with CR LF line ends, and its root
    // is PARAMETERS.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS "));
    EXPECT_TRUE (text.contains ("\r\n"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("effectOrder"), "riser,sat,sweep,mod,trem,gate,freeze");
    EXPECT_EQ (xml->getStringAttribute ("dragMode"), "swellAndPhrase");
    // One PARAM child per parameter spec, captureOn included, though a load never takes capture
    // from a file.
    EXPECT_EQ (xml->getNumChildElements(), numParameterSpecs);

    const auto* shape = xml->getChildByAttribute ("id", "shape");
    ASSERT_NE (shape, nullptr);
    EXPECT_EQ (shape->getTagName(), "PARAM");
    EXPECT_FLOAT_EQ ((float) shape->getDoubleAttribute ("value"), 77.0f);
    EXPECT_NE (xml->getChildByAttribute ("id", "captureOn"), nullptr);
    // The callback captures a local counter, so it is cleared before the test returns.
    presets().onPresetChanged = nullptr;
}

TEST_F (PresetFileTest, LoadAppliesRowsAndOrderOnlyAndToleratesOddFiles)
{
    // Values a load of "Odd" must change or leave: capture off, a level away from 0, and dragging
    // off.
    set (row::captureOn, 0.0f);
    set (row::level, -6.0f);
    processor->setDragMode (false);

    // The root is not PARAMETERS and the load still succeeds. The order names come in another case
    // and with spaces, and the rest of the modules follow in default order. The dragMode attribute
    // is ignored, shape appears twice, width is past its range, reverbType lies between steps,
    // three values are not finite and one id is unknown.
    writePreset ("Odd", R"(<?xml version="1.0"?>
        <SOMETHING effectOrder="Gate , TREM" dragMode="swellAndPhrase" presetName="x" base64:junk="2000000000.">
          <PARAM id="captureOn" value="1"/>
          <PARAM id="shape" value="12.5"/>
          <PARAM id="shape" value="99"/>
          <PARAM id="width" value="9999"/>
          <PARAM id="reverbType" value="6.4"/>
          <PARAM id="satDrive" value="nan"/>
          <PARAM id="modRate" value="inf"/>
          <PARAM id="lowPass" value="-inf"/>
          <PARAM id="unknownThing" value="3"/>
        </SOMETHING>)");
    // XML cut off inside an attribute, so the reader fails on it.
    writePreset ("Broken", "<PARAMETERS><PARAM id=");
    // Found by fuzzing: malformed UTF-8 made the XML reader run past the text, and a
    // processing instruction followed by text inside an element made it loop for ever.
    // An entity that names itself, or deep nesting, runs its recursion out of stack.
    for (auto name : { "garbled-utf8", "endless-pi", "self-entity" })
        ASSERT_TRUE (juce::File (VESPERON_TEST_DATA_DIR).getChildFile (juce::String (name) + ".reverb")
                         .copyFileTo (presetsFolder().getChildFile (juce::String (name) + ".reverb")));
    // 50,000 nested elements, for the recursion limit the comment above describes.
    writePreset ("Deep", nestedElements (50000, "PARAMETERS"));
    presets().rescanUserPresets();

    ASSERT_TRUE (presets().loadUserPreset ("Odd"));
    EXPECT_FLOAT_EQ (value (row::shape), 12.5f) << "the first child of an id counts";
    EXPECT_FLOAT_EQ (value (row::width), 200.0f) << "snapped into the range";
    EXPECT_FLOAT_EQ (value (row::reverbType), 6.0f);
    EXPECT_FLOAT_EQ (value (row::satDrive), defaultOf (row::satDrive)) << "not a number: default";
    EXPECT_FLOAT_EQ (value (row::modRate), defaultOf (row::modRate));
    EXPECT_FLOAT_EQ (value (row::lowPass), defaultOf (row::lowPass));
    EXPECT_FLOAT_EQ (value (row::level), 0.0f) << "a missing row is reset";
    EXPECT_FLOAT_EQ (value (row::captureOn), 0.0f) << "capture is never a preset's";
    EXPECT_EQ (effectOrder(), "gate,trem,riser,sat,sweep,mod,freeze");
    EXPECT_FALSE (processor->dragsSwellAndPhrase());

    // After "Odd" has loaded, shape is changed so each refused load below can be seen to leave it
    // and the current name alone.
    set (row::shape, 40.0f);
    EXPECT_FALSE (presets().loadUserPreset ("Broken"));
    EXPECT_FALSE (presets().loadUserPreset ("garbled-utf8"));
    EXPECT_FALSE (presets().loadUserPreset ("endless-pi"));
    EXPECT_FALSE (presets().loadUserPreset ("self-entity"));
    EXPECT_FALSE (presets().loadUserPreset ("Deep"));
    // No file at all for this name.
    EXPECT_FALSE (presets().loadUserPreset ("Missing"));
    EXPECT_FLOAT_EQ (value (row::shape), 40.0f);
    EXPECT_EQ (presets().currentName, "Odd");
}

// Our presets hold a few KB. A file beyond the bound is refused before any of it is
// read: a sparse 30 GB one used to end the host on a failed allocation.
TEST_F (PresetFileTest, FilesBeyondTheSizeBoundAreRefusedUnread)
{
    set (row::shape, 12.5f);
    ASSERT_TRUE (presets().saveUserPreset ("Saved"));
    const auto saved = presetsFolder().getChildFile ("Saved.reverb").loadFileAsString();
    // Pads the saved text with trailing spaces up to a given length: with a saved text of length
    // n, padded (b) appends b minus n spaces.
    const auto padded = [&saved] (size_t bytes) { return saved + juce::String::repeatedString (" ", (int) bytes - saved.length()); };
    const auto sparse = presetsFolder().getChildFile ("Sparse.reverb");

    writePreset ("At the bound", padded (maxStoredFileBytes));
    writePreset ("Past the bound", padded (maxStoredFileBytes + 1));
    writePreset ("Sparse", saved);
    // Extends the file to 30 << 30 bytes as a hole, so its size is far past the bound without the
    // disk holding it.
    ASSERT_EQ (::truncate (sparse.getFullPathName().toRawUTF8(), 30ll << 30), 0);
    presets().rescanUserPresets();
    set (row::shape, 40.0f);

    // Records what happens to files in the folder, so the test can show that a refused file was
    // never read.
    FolderWatch watch (presetsFolder());
    ASSERT_TRUE (watch.isWatching());

    EXPECT_FALSE (presets().loadUserPreset ("Past the bound"));
    EXPECT_FALSE (presets().loadUserPreset ("Sparse"));
    ASSERT_TRUE (watch.collect());
    EXPECT_EQ (watch.reads.count ("Past the bound.reverb"), 0u);
    EXPECT_EQ (watch.reads.count ("Sparse.reverb"), 0u);
    EXPECT_FLOAT_EQ (value (row::shape), 40.0f);
    // Shape and current name stay at what they were before the refused loads: shape 40 and the
    // name of the last save.
    EXPECT_EQ (presets().currentName, "Saved");

    // A file exactly at the bound still loads, so the bound is inclusive.
    EXPECT_TRUE (presets().loadUserPreset ("At the bound"));
    EXPECT_FLOAT_EQ (value (row::shape), 12.5f);
}

} // namespace
} // namespace vesperon::test
