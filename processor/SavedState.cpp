#include "SavedState.h"

#include "FiniteSamples.h"
#include "StoredXml.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace vesperon
{

namespace
{
    const juce::Identifier sessionType ("VESPERON_SESSION");
    const juce::Identifier parametersType ("PARAMETERS");
    const juce::Identifier compareType ("COMPARE");
    const juce::Identifier takeType ("TAKE");

    const juce::Identifier editorScaleProperty ("editorScale");
    const juce::Identifier activeSlotProperty ("activeSlot");
    const juce::Identifier programProperty ("program");
    const juce::Identifier selectedEffectProperty ("selectedEffect");
    const juce::Identifier previewLoopProperty ("previewLoop");

    const juce::Identifier sampleRateProperty ("sampleRate");
    const juce::Identifier lengthProperty ("length");
    const juce::Identifier pcmProperty ("pcm16");

    constexpr double lowestTakeRate = 8000.0;
    constexpr double highestTakeRate = 768000.0;
    constexpr int bytesPerFrame = 4;

    // No take the plug-in makes is longer: a capture's buffer holds 10 s at its rate, a
    // file gives its first 10 s.
    constexpr double longestTakeSeconds = 10.0;

    // The text of the longest take at the highest rate, six bits a character after its
    // byte count (at most ten digits) and the full stop, one byte each. A longer text is
    // not one of a take we would load.
    constexpr juce::int64 longestTakeBytes = (juce::int64) (highestTakeRate * longestTakeSeconds) * bytesPerFrame;
    constexpr juce::int64 longestTakeText = 11 + (longestTakeBytes * 8 + 5) / 6;

    int16_t toPcm16 (float sample) noexcept
    {
        // A broken sample is silence, as every road that makes a take reads it.
        // Nearest integer with ties to even: the default rounding mode.
        return (int16_t) std::lrintf (juce::jlimit (-1.0f, 1.0f, sampleOrSilence (sample)) * 32767.0f);
    }

    // The byte count the text declares before its ".", or -1 when that is not a
    // plain decimal number the framework's decoder would read the same way.
    int64_t declaredByteCount (const juce::String& text, int dot)
    {
        if (dot <= 0 || dot > 10)
            return -1;

        int64_t count = 0;

        for (int i = 0; i < dot; ++i)
        {
            const auto c = text[i];

            if (c < '0' || c > '9')
                return -1;

            count = count * 10 + (c - '0');
        }

        return count <= std::numeric_limits<int>::max() ? count : -1;
    }
} // namespace

juce::ValueTree takeToValueTree (const dsp::Take& take)
{
    const auto& buffer = take.buffer;
    const auto frames = buffer.getNumChannels() > 0 ? buffer.getNumSamples() : 0;
    const auto* left = frames > 0 ? buffer.getReadPointer (0) : nullptr;
    const auto* right = frames > 0 ? buffer.getReadPointer (juce::jmin (1, buffer.getNumChannels() - 1)) : nullptr;

    juce::MemoryBlock bytes ((size_t) frames * bytesPerFrame, false);
    auto* out = static_cast<uint8_t*> (bytes.getData());

    for (int i = 0; i < frames; ++i)
    {
        for (const auto* channel : { left, right })
        {
            const auto value = (uint16_t) toPcm16 (channel[i]);
            *out++ = (uint8_t) (value & 0xff);
            *out++ = (uint8_t) (value >> 8);
        }
    }

    juce::ValueTree tree (takeType);
    tree.setProperty (sampleRateProperty, take.sampleRate, nullptr);
    tree.setProperty (lengthProperty, frames, nullptr);
    tree.setProperty (pcmProperty, bytes.toBase64Encoding(), nullptr);
    return tree;
}

std::shared_ptr<dsp::Take> takeFromValueTree (const juce::ValueTree& tree)
{
    const auto length = (juce::int64) tree.getProperty (lengthProperty, 0);
    const auto sampleRate = (double) tree.getProperty (sampleRateProperty, 0.0);

    if (! std::isfinite (sampleRate) || sampleRate < lowestTakeRate || sampleRate > highestTakeRate)
        return nullptr;

    // 10 s counted as the capture counts them. A longer take is none the plug-in made and
    // is ignored whole, as any take that does not fit: its first 10 s are only a guess.
    if (length < 1 || length > (juce::int64) (sampleRate * longestTakeSeconds))
        return nullptr;

    const auto text = tree.getProperty (pcmProperty).toString();

    // Passed over before anything walks it character by character, as the framework's
    // decoder does with the whole text however few of its bytes are needed.
    if ((juce::int64) text.getNumBytesAsUTF8() > longestTakeText)
        return nullptr;

    const auto dot = text.indexOfChar ('.');
    const auto declared = declaredByteCount (text, dot);
    const auto needed = length * bytesPerFrame;

    // Six bits per character after the ".": the decoder allocates the declared
    // count up front, so it may not exceed what the text itself carries.
    const auto carried = ((juce::int64) text.length() - dot - 1) * 6 / 8;

    if (declared < needed || declared > carried)
        return nullptr;

    juce::MemoryBlock bytes;

    if (! bytes.fromBase64Encoding (text) || (juce::int64) bytes.getSize() < needed)
        return nullptr;

    auto take = dsp::makeSharedTake();
    take->sampleRate = sampleRate;
    take->buffer.setSize (2, (int) length);

    const auto* in = static_cast<const uint8_t*> (bytes.getData());
    auto* left = take->buffer.getWritePointer (0);
    auto* right = take->buffer.getWritePointer (1);

    for (int i = 0; i < (int) length; ++i)
    {
        for (auto* channel : { left, right })
        {
            const auto value = (int16_t) (uint16_t) (in[0] | (in[1] << 8));
            channel[i] = (float) value / 32767.0f;
            in += 2;
        }
    }

    return take;
}

juce::ValueTree makeSessionTree (const juce::ValueTree& parameterCopy,
                                 const SessionValues& values,
                                 const std::array<juce::ValueTree, 2>& slots,
                                 const dsp::Take* take)
{
    juce::ValueTree session (sessionType);
    session.appendChild (parameterCopy, nullptr);

    session.setProperty (editorScaleProperty, (double) values.editorScale, nullptr);
    session.setProperty (activeSlotProperty, values.activeSlot, nullptr);
    session.setProperty (programProperty, values.program, nullptr);
    session.setProperty (selectedEffectProperty, values.selectedEffect, nullptr);
    session.setProperty (previewLoopProperty, values.previewLoop, nullptr);

    juce::ValueTree compare (compareType);
    juce::ValueTree slotA ("A"), slotB ("B");

    if (slots[0].isValid())
        slotA.appendChild (slots[0].createCopy(), nullptr);

    if (slots[1].isValid())
        slotB.appendChild (slots[1].createCopy(), nullptr);

    compare.appendChild (slotA, nullptr);
    compare.appendChild (slotB, nullptr);
    session.appendChild (compare, nullptr);

    if (take != nullptr)
        session.appendChild (takeToValueTree (*take), nullptr);

    return session;
}

void writeSessionTree (const juce::ValueTree& session, juce::MemoryBlock& destData)
{
    destData.reset();

    if (auto xml = session.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

juce::MemoryBlock takeElementText (const dsp::Take& take)
{
    juce::MemoryBlock text;
    const auto tree = takeToValueTree (take);

    if (auto xml = tree.createXml())
    {
        // Sized once: the samples' text is nearly all of it.
        juce::MemoryOutputStream out (text, false);
        out.preallocate ((size_t) tree[pcmProperty].toString().getNumBytesAsUTF8() + 128);
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    return text;
}

void writeSessionTree (const juce::ValueTree& session, const juce::MemoryBlock& lastChildText, juce::MemoryBlock& destData)
{
    juce::MemoryBlock container;
    writeSessionTree (session, container);

    // The container is the magic, the text's byte count, the text and one zero byte. On
    // a single line the framework writes a child exactly as it writes that element alone,
    // right before its parent's closing tag; a root without children ends in "/>" instead.
    const auto closing = ("</" + session.getType().toString() + ">").toStdString();
    const std::string empty = "/>";
    const auto size = container.getSize();
    const auto* bytes = static_cast<const char*> (container.getData());
    const auto endsWith = [size, bytes] (const std::string& tail)
    {
        return size >= 9 + tail.size() && std::memcmp (bytes + size - 1 - tail.size(), tail.data(), tail.size()) == 0;
    };

    const bool hasChildren = endsWith (closing);

    if (lastChildText.isEmpty() || ! (hasChildren || endsWith (empty)))
    {
        destData = std::move (container);
        return;
    }

    // What comes before the child, then what comes after it.
    const auto split = size - 1 - (hasChildren ? closing.size() : empty.size());
    const std::string opening = hasChildren ? "" : ">";
    const std::string after = (hasChildren ? std::string() : closing) + '\0';
    const auto tailBytes = hasChildren ? size - split : after.size();

    destData.setSize (split + opening.size() + lastChildText.getSize() + tailBytes);
    auto* out = static_cast<char*> (destData.getData());
    std::memcpy (out, bytes, split);
    out += split;
    std::memcpy (out, opening.data(), opening.size());
    out += opening.size();
    std::memcpy (out, lastChildText.getData(), lastChildText.getSize());
    out += lastChildText.getSize();
    std::memcpy (out, hasChildren ? bytes + split : after.data(), tailBytes);

    // The text's byte count, little-endian, after the magic.
    const auto textBytes = (juce::uint32) (destData.getSize() - 9);
    auto* count = static_cast<juce::uint8*> (destData.getData()) + 4;

    for (int i = 0; i < 4; ++i)
        count[i] = (juce::uint8) (textBytes >> (8 * i));
}

std::shared_ptr<const juce::MemoryBlock> TakeTextCache::textFor (const std::shared_ptr<const dsp::Take>& take)
{
    // Held while a text is made: a second save of the same take waits for it rather
    // than making it again.
    const std::lock_guard<std::mutex> guard (mutex);

    if (take == nullptr)
    {
        encodedTake.reset();
        encodedText.reset();
        return nullptr;
    }

    if (encodedTake.lock() != take)
    {
        encodedText.reset();   // before the new one is made: the two need not be held at once
        encodedText = std::make_shared<const juce::MemoryBlock> (takeElementText (*take));
        encodedTake = take;
    }

    return encodedText;
}

juce::ValueTree readSessionTree (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    // The framework's reader takes the text as it comes; see isReadableStoredXml.
    const auto textBytes = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textBytes > 0 && ! isReadableStoredXml (juce::addBytesToPointer (data, 8), (size_t) juce::jmin (sizeInBytes - 8, textBytes)))
        return {};

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes))
    {
        auto session = treeFromStoredXml (*xml);

        if (session.hasType (sessionType))
            return session;
    }

    return {};
}

SessionValues readSessionValues (const juce::ValueTree& session, int numPrograms)
{
    SessionValues values;

    const auto scale = (float) (double) session.getProperty (editorScaleProperty, 0.0);
    values.editorScale = std::isfinite (scale) ? scale : 0.0f;
    values.activeSlot = juce::jlimit (0, 1, (int) session.getProperty (activeSlotProperty, 0));
    values.program = juce::jlimit (0, juce::jmax (0, numPrograms - 1), (int) session.getProperty (programProperty, 0));
    values.selectedEffect = juce::jlimit (0, 4, (int) session.getProperty (selectedEffectProperty, 0));
    values.previewLoop = (bool) session.getProperty (previewLoopProperty, false);
    return values;
}

std::array<juce::ValueTree, 2> readSessionSlots (const juce::ValueTree& session)
{
    std::array<juce::ValueTree, 2> slots;
    const auto compare = session.getChildWithName (compareType);

    // By position: the entries' own names play no part.
    for (int i = 0; i < juce::jmin (2, compare.getNumChildren()); ++i)
    {
        const auto slot = compare.getChild (i).getChild (0);

        if (slot.hasType (parametersType))
            slots[(size_t) i] = slot.createCopy();
    }

    return slots;
}

juce::ValueTree withFiniteParameterValues (const juce::ValueTree& tree,
                                           juce::AudioProcessorValueTreeState& parameters)
{
    auto copy = tree.createCopy();

    for (auto child : copy)
    {
        if (! child.hasProperty ("value"))
            continue;

        if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
            if (! std::isfinite ((float) (double) child.getProperty ("value")))
                child.setProperty ("value", parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
    }

    return copy;
}

} // namespace vesperon
