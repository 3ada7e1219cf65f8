/*
 * Maps user preset names to files in one folder and back: a name is vetted before any path is
 * built, scanPresetNames lists only files that a save of that name would reach, and reads and
 * writes go through the stored-XML helpers, which bound the read and write through a temporary
 * file.
 */
#include "UserPresetFiles.h"

#include "StoredXml.h"

#include <UserFolders.h>

namespace vesperon
{

namespace
{
    const juce::String presetExtension (".reverb");
}

juce::File getPresetsFolder()
{
    const auto folder = platform::getUserApplicationDataFolder()
                            .getChildFile ("Ulvak Vazerivavur")
                            .getChildFile ("The Vesperon")
                            .getChildFile ("Presets");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

bool isUsablePresetName (const juce::String& name)
{
    // The limit counts UTF-8 bytes, not characters: a name of 120 two-byte characters (240 bytes)
    // exceeds 235 and is refused.
    if (name.isEmpty() || name == "." || name == ".." || (int) name.getNumBytesAsUTF8() > maxPresetNameBytes)
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Checked per code point, so non-ASCII letters pass while separators and ASCII controls do
        // not.
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }

    return true;
}

juce::File presetFileFor (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || ! isUsablePresetName (name))
        return {};

    // Joined by hand: getChildFile would read a leading "~" as a home folder.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + presetExtension);

    // The joined path must resolve directly inside the folder; otherwise the result is the same
    // empty File an unusable name gets.
    if (file.getParentDirectory() != folder)
        return {};

    return file;
}

juce::StringArray scanPresetNames (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension))
    {
        const auto name = file.getFileNameWithoutExtension();

        // Skips files whose name fails the checks or maps to a different path, such as over-long
        // names.
        if (presetFileFor (folder, name) == file)
            names.add (name);
    }

    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        const auto natural = a.compareNatural (b);
        // compareNatural ignores case, so "Hall" and "hall" tie there; the case-sensitive compare
        // then fixes their order.
        return natural != 0 ? natural < 0 : a.compare (b) < 0;
    });

    return names;
}

juce::ValueTree readPresetFile (const juce::File& file)
{
    if (auto xml = readStoredXmlFile (file))
        return treeFromStoredXml (*xml);

    return {};
}

bool writePresetFile (const juce::File& file, const juce::ValueTree& state)
{
    if (file == juce::File())
        return false;

    const auto xml = state.createXml();

    if (xml == nullptr)
        return false;

    return writeStoredXmlFile (file, *xml);
}

} // namespace vesperon
