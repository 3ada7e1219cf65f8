#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vesperon
{

// juce::ValueTree::fromXml for XML that comes from outside (projects, preset files).
// The framework turns any attribute named "base64:..." into binary data and first
// allocates whatever byte count its text declares; none of our trees holds binary
// properties, so such attributes are dropped before the conversion.
juce::ValueTree treeFromStoredXml (juce::XmlElement& xml);

} // namespace vesperon
