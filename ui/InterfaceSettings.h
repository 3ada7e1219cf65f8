#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vesperon::ui
{
// The per-user editor preferences that outlive an instance: the skin and the editor
// scale, in "interface.xml" beside the user presets. Message thread only.

// <application data>/Ulvak Vazerivavur/The Vesperon/interface.xml; the folder need
// not exist.
juce::File getInterfaceSettingsFile();

// The file's root element when it is a regular file of at most maxStoredFileBytes that
// passes the stored-XML screen and its tag is "VesperonInterface" in any letter case;
// otherwise a new, empty "VesperonInterface". Never null.
std::unique_ptr<juce::XmlElement> loadInterfaceSettings();

// Creates the folders and replaces the file through a temporary file beside it, so a
// failed write (a full disk, a crash) leaves the previous file whole. Whatever sits at
// the name (a link, a FIFO) is replaced, never written through. Failure is silent: the
// preference is lost, the editor works on.
void saveInterfaceSettings (const juce::XmlElement& settings);

// The stored skin: the index whose skinName equals the "skin" attribute exactly, else 0.
int readSavedSkin();

// The stored scale as a number; absent or not a number gives 0.
float readSavedScale();

// Each loads the whole element, sets its own attribute and saves, so whatever else
// the file holds survives.
void writeSavedSkin (int skin);
void writeSavedScale (float scale);
}
