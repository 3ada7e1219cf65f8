#include "InterfaceSettings.h"

#include "Skins.h"
#include "StoredXml.h"
#include "UserFolders.h"

namespace vesperon::ui
{
namespace
{
    const char* const rootTag = "VesperonInterface";

}

juce::File getInterfaceSettingsFile()
{
    return platform::getUserApplicationDataFolder()
        .getChildFile ("Ulvak Vazerivavur")
        .getChildFile ("The Vesperon")
        .getChildFile ("interface.xml");
}

std::unique_ptr<juce::XmlElement> loadInterfaceSettings()
{
    // Every host that loads us reads this file, so whatever sits at its name must not
    // hang or crash them: the same screen and bounds as preset files. A file refused
    // reads as none, and the next write replaces it.
    if (auto xml = readStoredXmlFile (getInterfaceSettingsFile()))
        if (xml->getTagName().equalsIgnoreCase (rootTag))
            return xml;

    return std::make_unique<juce::XmlElement> (rootTag);
}

void saveInterfaceSettings (const juce::XmlElement& settings)
{
    const auto file = getInterfaceSettingsFile();

    if (! file.getParentDirectory().createDirectory())
        return;

    // The temporary file lies beside the target, so the final step is a rename within
    // one folder; until it succeeds the old file stays as it was.
    writeStoredXmlFile (file, settings, juce::TemporaryFile::useHiddenFile);
}

int readSavedSkin()
{
    const auto settings = loadInterfaceSettings();
    const auto name = settings->getStringAttribute ("skin", "hardstyle");

    for (int i = 0; i < skinCount; ++i)
        if (name == skinName (i))
            return i;

    return 0;
}

float readSavedScale()
{
    const auto settings = loadInterfaceSettings();
    return static_cast<float> (settings->getStringAttribute ("scale").getDoubleValue());
}

void writeSavedSkin (int skin)
{
    auto settings = loadInterfaceSettings();
    settings->setAttribute ("skin", skinName (skin));
    saveInterfaceSettings (*settings);
}

void writeSavedScale (float scale)
{
    auto settings = loadInterfaceSettings();
    settings->setAttribute ("scale", static_cast<double> (scale));
    saveInterfaceSettings (*settings);
}
}
