#include "StoredXml.h"

#include "BoundedFileRead.h"
#include "NewFileStream.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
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

    // Deeper than anything we write: a saved state's slot parameters sit five elements
    // down (VESPERON_SESSION, COMPARE, A, PARAMETERS, PARAM), a preset's two. The
    // framework's reader descends one call per level, and hosts run plug-ins on small
    // stacks.
    constexpr int deepestStoredElement = 16;

    bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // The framework's name characters, in their ASCII range.
    bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // Walks stored XML the way the framework's reader does, without recursion, and
    // passes only the plain XML our writers produce: an optional declaration and
    // comments before one root element; elements with ASCII names and quoted
    // attributes; text, comments and CDATA inside them. It refuses what sends the
    // reader's recursion out of bounds: a DOCTYPE (its entities expand into
    // themselves), any entity reference other than the five predefined ones and
    // character references (an unknown name is read back as markup and parsed), and
    // nesting beyond deepestStoredElement. Processing instructions after the
    // declaration are refused as well: one followed by text inside an element sends
    // the reader round in circles for ever. Whatever is odd enough to leave room for
    // doubt is refused: the reader would not make sense of it either.
    class StructureScreen
    {
    public:
        explicit StructureScreen (std::string_view xmlText) noexcept : xml (xmlText) {}

        bool passes()
        {
            if (startsWith ("\xef\xbb\xbf"))
                i += 3;

            skipSpace();

            if (startsWith ("<?") && ! skipPast ("?>", 2))
                return false;

            for (;;)
            {
                skipSpace();

                if (! startsWith ("<!--"))
                    break;

                if (! skipPast ("-->", 4))
                    return false;
            }

            if (! startsWithElement() || ! element())
                return false;

            while (depth > 0)
            {
                i = xml.find_first_of ("<&", i);

                if (i == std::string_view::npos)
                    return false;

                bool ok = false;

                if (xml[i] == '&')
                    ok = entity();
                else if (startsWith ("<!--"))
                    ok = skipPast ("-->", 4);
                else if (startsWith ("<![CDATA["))
                    ok = skipPast ("]]>", 9);
                else if (startsWith ("</"))
                    ok = skipPast (">", 2) && --depth >= 0;   // the reader does not pair the names
                else if (startsWithElement())
                    ok = element();

                if (! ok)
                    return false;
            }

            // The reader stops after the root element; what follows is never parsed.
            return true;
        }

    private:
        bool startsWith (std::string_view prefix) const noexcept
        {
            return xml.compare (i, prefix.size(), prefix) == 0;
        }

        bool startsWithElement() const noexcept
        {
            return i + 1 < xml.size() && xml[i] == '<' && isNameChar (xml[i + 1]);
        }

        bool skipPast (std::string_view terminator, size_t opening) noexcept
        {
            const auto end = xml.find (terminator, i + opening);

            if (end == std::string_view::npos)
                return false;

            i = end + terminator.size();
            return true;
        }

        void skipSpace() noexcept
        {
            while (i < xml.size() && isSpace (xml[i]))
                ++i;
        }

        size_t skipName() noexcept
        {
            const auto start = i;

            while (i < xml.size() && isNameChar (xml[i]))
                ++i;

            return i - start;
        }

        // At '<' and a name: the element's start tag, up to and including "/>" or ">".
        bool element()
        {
            ++i;
            skipName();

            for (;;)
            {
                skipSpace();

                if (startsWith ("/>"))
                {
                    i += 2;
                    return true;
                }

                if (startsWith (">"))
                {
                    ++i;
                    return ++depth <= deepestStoredElement;
                }

                if (skipName() == 0)
                    return false;

                skipSpace();

                if (! startsWith ("="))
                    return false;

                ++i;
                skipSpace();

                if (! quotedValue())
                    return false;
            }
        }

        bool quotedValue()
        {
            if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\''))
                return false;

            const char quote[] = { xml[i], '&', 0 };
            ++i;

            for (;;)
            {
                i = xml.find_first_of (quote, i);

                if (i == std::string_view::npos)
                    return false;

                if (xml[i] != '&')
                {
                    ++i;
                    return true;
                }

                if (! entity())
                    return false;
            }
        }

        // At '&': one of the references the reader resolves to a single character.
        bool entity()
        {
            ++i;

            // The reader matches these names without regard to case.
            for (const std::string_view name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (xml.size() - i >= name.size()
                    && std::equal (name.begin(), name.end(), xml.begin() + (std::ptrdiff_t) i,
                                   [] (char a, char b) { return a == (char) std::tolower ((unsigned char) b); }))
                {
                    i += name.size();
                    return true;
                }
            }

            if (! startsWith ("#"))
                return false;

            ++i;
            const bool hex = startsWith ("x") || startsWith ("X");
            i += hex ? 1 : 0;

            uint32_t code = 0;
            size_t digits = 0;

            for (; i < xml.size() && xml[i] != ';' && digits < 8; ++i, ++digits)
            {
                const auto value = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) xml[i]);

                if (value < 0 || (! hex && value > 9))
                    return false;

                code = code * (hex ? 16u : 10u) + (uint32_t) value;
            }

            if (! startsWith (";") || digits == 0)
                return false;

            ++i;

            // A character the text can hold: not zero, not a surrogate, not beyond Unicode.
            return code != 0 && (code < 0xd800 || code > 0xdfff) && code <= 0x10ffff;
        }

        std::string_view xml;
        size_t i = 0;
        int depth = 0;
    };
} // namespace

bool isReadableStoredXml (const void* data, size_t numBytes)
{
    const auto* text = static_cast<const char*> (data);

    if (numBytes > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return false;

    const auto length = (size_t) (std::find (text, text + numBytes, '\0') - text);
    return StructureScreen (std::string_view (text, length)).passes();
}

std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::MemoryBlock& bytes)
{
    if (! isReadableStoredXml (bytes.getData(), bytes.getSize()))
        return {};

    // As the framework reads a text file (a leading byte-order mark is skipped).
    return juce::parseXML (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

std::unique_ptr<juce::XmlElement> readStoredXmlFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! platform::readBoundedRegularFile (file, maxStoredFileBytes, bytes))
        return {};

    return parseStoredXml (bytes);
}

bool writeStoredXmlFile (const juce::File& file, const juce::XmlElement& xml, int temporaryFileOptions)
{
    if (file == juce::File())
        return false;

    juce::TemporaryFile temporary (file, temporaryFileOptions);

    {
        auto out = platform::NewFileOutputStream::create (temporary.getFile(), 16384);

        if (out == nullptr)
            return false;

        xml.writeTo (*out);
        out->flush();

        if (out->hasFailed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::ValueTree treeFromStoredXml (juce::XmlElement& xml)
{
    dropBinaryAttributes (xml);
    return juce::ValueTree::fromXml (xml);
}

} // namespace vesperon
