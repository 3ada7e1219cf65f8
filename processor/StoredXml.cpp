#include "StoredXml.h"

#include <algorithm>
#include <limits>
#include <string_view>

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

bool isReadableStoredXml (const void* data, size_t numBytes)
{
    const auto* text = static_cast<const char*> (data);

    if (numBytes > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return false;

    const auto length = (size_t) (std::find (text, text + numBytes, '\0') - text);
    const std::string_view xml (text, length);
    auto start = xml.find_first_not_of (" \t\r\n");

    if (start == std::string_view::npos)
        return true;

    if (xml.compare (start, 3, "\xef\xbb\xbf") == 0)
        start = xml.find_first_not_of (" \t\r\n", start + 3);

    if (start != std::string_view::npos && xml.compare (start, 2, "<?") == 0)
    {
        const auto end = xml.find ("?>", start + 2);
        start = end == std::string_view::npos ? xml.size() : end + 2;
    }

    return start == std::string_view::npos || xml.find ("<?", start) == std::string_view::npos;
}

std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::MemoryBlock& bytes)
{
    if (! isReadableStoredXml (bytes.getData(), bytes.getSize()))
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
