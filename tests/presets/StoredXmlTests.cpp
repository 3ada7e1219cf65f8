/*
 * Checks isReadableStoredXml, the screen run on stored XML before it is read. The state the
 * processor saves and a preset in the framework's text form must pass. A table of texts then fixes
 * which inputs are refused: undeclared or self-naming entities, a DOCTYPE, bad character
 * references, unterminated constructs, text before the root, and nesting deeper than 16 levels. It
 * also fixes which inputs pass: a byte-order mark, predefined references, comments, CDATA, and
 * attributes across lines.
 */
#include "PresetTestSupport.h"

#include <StoredXml.h>

namespace vesperon::test
{
namespace
{

// Passes the UTF-8 bytes with their byte count, so the terminating zero is not part of the text
// screened.
bool readable (const juce::String& text)
{
    return isReadableStoredXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

using StoredXml = ProcessorTest;

TEST_F (StoredXml, OurOwnFormsPass)
{
    // A saved state with slots and a take, as the processor writes it.
    auto take = dsp::makeSharedTake();
    take->buffer.setSize (2, 64);
    take->buffer.clear();
    processor->setTake (take);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);
    // The screen is given the block after its first 8 bytes. The XML text of the state is expected
    // to start there, and the ASSERT above keeps that offset inside the block.
    EXPECT_TRUE (isReadableStoredXml (juce::addBytesToPointer (state.getData(), 8), state.getSize() - 8));

    // A preset file in the framework's text format (declaration, CR LF, wrapped lines).
    auto xml = processor->parameters.copyState().createXml();
    // An ampersand, quotes, an angle bracket, CR LF, a tab and a non-ASCII letter make the writer
    // emit escapes and references that the screen must accept.
    xml->setAttribute ("presetName", juce::String::fromUTF8 ("Tom & \"Jerry\" <1>\r\n\t\xc3\xa9"));
    EXPECT_TRUE (readable (xml->toString()));
}

TEST (StoredXmlScreen, RecursionBaitIsRefusedAndPlainXmlPasses)
{
    // The 16 and 17 levels cases pin the nesting limit at 16. The 50,000 levels case checks that
    // very deep input is refused, not only input one level over.
    const struct { juce::String text; bool passes; const char* what; } cases[] {
        { R"(<VESPERON_SESSION program="&a;"/>)", false, "an entity nothing declares" },
        { R"(<!DOCTYPE x [<!ENTITY a "x&a;">]><VESPERON_SESSION program="&a;"/>)", false, "an entity that names itself" },
        { R"(<?xml version="1.0"?><!DOCTYPE x><PARAMETERS/>)", false, "a DOCTYPE after the declaration" },
        { R"(<P>&<P><P><P>;</P>)", false, "markup read back from an unknown entity" },
        { R"(<P><!ENTITY a "b"></P>)", false, "a declaration inside an element" },
        { R"(<P x="&#0;"/>)", false, "a zero character" },
        { R"(<P x="&#xD800;"/>)", false, "a lone surrogate" },
        { R"(<P x="&#x110000;"/>)", false, "beyond Unicode" },
        { R"(<P x="&#;"/>)", false, "a reference without digits" },
        { R"(<P x="&#12a;"/>)", false, "a decimal reference with a letter" },
        { "<P><?pi?>text</P>", false, "a processing instruction inside an element" },
        { "<P><!-- open", false, "an unterminated comment" },
        { "<P><![CDATA[ open", false, "an unterminated CDATA section" },
        { "<P x=1/>", false, "an unquoted attribute" },
        { "<P x=\"1\"", false, "an unterminated start tag" },
        { "<P x=\"1></P>", false, "an unterminated attribute" },
        { "<P>", false, "an unclosed element" },
        { "< P/>", false, "a space before the name" },
        { "text<P/>", false, "text before the root" },
        { "", false, "nothing" },
        { nestedElements (17, "A"), false, "17 levels" },
        { nestedElements (50000, "A"), false, "50,000 levels" },
        { nestedElements (16, "A"), true, "16 levels" },
        { juce::String::fromUTF8 ("\xef\xbb\xbf <?xml version=\"1.0\"?>\r\n<!-- c --><P/>"), true, "byte-order mark, declaration, comment" },
        { R"(<P a='&AMP;&lt;&gt;&quot;&apos;&#13;&#x1F600;' b="<&#10;>"/>)", true, "predefined and character references" },
        { "<P>text &amp; more<!-- <A> --><![CDATA[<A><A>&x;]]><Q/></P>", true, "text, comments and CDATA" },
        { "<P></P></P><A><A>", true, "what follows the root is never read" },
        { "<P><A></A><A/></P>", true, "siblings" },
        { "<P\r\n  a=\"1\"\r\n  b = \"2\"c=\"3\" />", true, "attributes across lines" },
    };

    // Each case prints its description on a mismatch.
    for (const auto& c : cases)
        EXPECT_EQ (readable (c.text), c.passes) << c.what;
}

} // namespace
} // namespace vesperon::test
