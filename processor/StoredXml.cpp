#include "StoredXml.h"

#include <limits>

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

bool isValidUtf8 (const void* data, size_t numBytes)
{
    return numBytes <= (size_t) std::numeric_limits<int>::max()
        && juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data), (int) numBytes);
}

std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::MemoryBlock& bytes)
{
    if (! isValidUtf8 (bytes.getData(), bytes.getSize()))
        return {};

    // As the framework reads a text file (a leading byte-order mark is skipped).
    return juce::parseXML (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

juce::ValueTree treeFromStoredXml (juce::XmlElement& xml)
{
    dropBinaryAttributes (xml);
    return juce::ValueTree::fromXml (xml);
}

} // namespace vesperon
