// States whose take is longer than the plug-in ever makes one, or whose take's text is:
// refused from their sizes alone, before the text is decoded.
#include "PresetTestSupport.h"

#include <SavedState.h>

#include <cstring>

namespace vesperon::test
{
namespace
{

juce::ValueTree takeTree (double rate, juce::int64 length, const juce::String& pcm)
{
    juce::ValueTree tree ("TAKE");
    tree.setProperty ("sampleRate", rate, nullptr);
    tree.setProperty ("length", length, nullptr);
    tree.setProperty ("pcm16", pcm, nullptr);
    return tree;
}

std::shared_ptr<dsp::Take> oneFrameTake()
{
    auto take = dsp::makeSharedTake();
    take->buffer.setSize (2, 1);
    take->buffer.clear();
    take->buffer.setSample (0, 0, 0.5f);
    return take;
}

// A take longer than 10 s at its rate is none the plug-in made, and a text longer than
// the longest take at the highest rate needs is none of a take it would load.
TEST (TakeCodec, TakesPastTenSecondsAndTheirTextsAreRefusedUnread)
{
    // The bytes of 10 s at 768 kHz; a text that carries a number of bytes and declares them.
    constexpr int longestBytes = 7680000 * 4;
    const auto textCarrying = [] (int bytes)
    {
        const auto chars = ((juce::int64) bytes * 8 + 5) / 6;
        return juce::String (bytes) + "." + juce::String::repeatedString ("A", (int) chars);
    };

    struct Case { double rate; juce::int64 length; juce::String pcm; bool loads; const char* what; };
    const Case cases[] = {
        { 48000.0, 2, textCarrying (longestBytes), true, "a text as long as the longest take's" },
        { 48000.0, 2, textCarrying (longestBytes + 3), false, "a text longer than the longest take's" },
        { 44100.5, 441005, textCarrying (441005 * 4), true, "10 s at a rate between whole numbers" },
        { 44100.5, 441006, textCarrying (441006 * 4), false, "a frame more" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (takeFromValueTree (takeTree (c.rate, c.length, c.pcm)) != nullptr, c.loads) << c.what;
}

class SavedStateTest : public ProcessorTest {};

// A state as the plug-in writes it, with a silent take of any length put in as text: a
// take of minutes at 192 kHz takes far longer to encode than its state takes to load.
juce::MemoryBlock withSilentTake (const juce::MemoryBlock& stateWithoutTake, double rate, juce::int64 frames)
{
    const auto chars = (frames * 4 * 8 + 5) / 6;   // zero bits are "." in the framework's alphabet
    const auto head = "<TAKE sampleRate=\"" + juce::var (rate).toString() + "\" length=\"" + juce::String (frames)
                      + "\" pcm16=\"" + juce::String (frames * 4) + ".";
    const juce::String tail ("\"/>");

    juce::MemoryBlock text (head.getNumBytesAsUTF8() + (size_t) chars + tail.getNumBytesAsUTF8());
    auto* out = static_cast<char*> (text.getData());
    std::memcpy (out, head.toRawUTF8(), head.getNumBytesAsUTF8());
    std::memset (out + head.getNumBytesAsUTF8(), '.', (size_t) chars);
    std::memcpy (out + text.getSize() - tail.getNumBytesAsUTF8(), tail.toRawUTF8(), tail.getNumBytesAsUTF8());

    juce::MemoryBlock block;
    writeSessionTree (readSessionTree (stateWithoutTake.getData(), (int) stateWithoutTake.getSize()), text, block);
    return block;
}

// Round trips of states whose take is 10 s long at its rate, a frame longer, or minutes
// long: a take is at most 10 s, as every take the plug-in makes, and a state with a
// longer one loads as a state without a take (which clears the one held before).
TEST_F (SavedStateTest, AStatesTakeLoadsOnlyWhenItIsAtMostTenSecondsLong)
{
    set (row::shape, 12.0f);
    processor->previewLoop.store (true);
    const auto withoutTake = stateOf (*processor);

    struct Case { double rate; juce::int64 frames; bool loads; const char* what; };
    const Case cases[] = {
        { 8000.0, 80000, true, "10 s at 8 kHz" },
        { 8000.0, 80001, false, "10 s and a frame at 8 kHz" },
        { 8000.0, 1920000, false, "240 s at 8 kHz" },
        { 192000.0, 1920000, true, "10 s at 192 kHz" },
        { 192000.0, 1920001, false, "10 s and a frame at 192 kHz" },
        { 192000.0, 46080000, false, "240 s at 192 kHz" },
        { 768000.0, 7680000, true, "10 s at 768 kHz, the highest rate a state may give" },
        { 768000.0, 7680001, false, "10 s and a frame at 768 kHz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto block = withSilentTake (withoutTake, c.rate, c.frames);
        VesperonProcessor other;
        other.setTake (oneFrameTake());   // the project open before
        load (other, block);
        const auto take = other.getTake();

        // Compared as a whole: a take's text is too long to be worth printing.
        if (c.loads)
        {
            ASSERT_NE (take, nullptr);
            EXPECT_EQ (take->sampleRate, c.rate);
            EXPECT_EQ (take->buffer.getNumSamples(), c.frames);
            EXPECT_TRUE (stateOf (other) == block) << "the same bytes come back";
        }
        else
        {
            EXPECT_TRUE (take == nullptr) << take->buffer.getNumSamples() << " frames loaded";
            EXPECT_TRUE (stateOf (other) == withoutTake) << "the rest of the state loads";
        }
    }
}

} // namespace
} // namespace vesperon::test
