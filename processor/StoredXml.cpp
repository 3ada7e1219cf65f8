#include "StoredXml.h"

namespace vesperon
{

namespace
{
    void dropBinaryAttributes (juce::XmlElement& xml)
    {
        for (int i = xml.getNumAttributes(); --i >= 0;)
        {
            const auto name = xml.getAttributeName (i);

            if (name.startsWith ("base64:"))
                xml.removeAttribute (name);
        }

        for (auto* child : xml.getChildIterator())
            dropBinaryAttributes (*child);
    }
} // namespace

juce::ValueTree treeFromStoredXml (juce::XmlElement& xml)
{
    dropBinaryAttributes (xml);
    return juce::ValueTree::fromXml (xml);
}

} // namespace vesperon
