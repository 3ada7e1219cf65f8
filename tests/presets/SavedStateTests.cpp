#include "PresetTestSupport.h"

#include "MessageLoop.h"

#include <SavedState.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <pthread.h>

namespace vesperon::test
{
namespace
{

juce::MemoryBlock container (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    EXPECT_NE (xml, nullptr) << xmlText;

    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

std::shared_ptr<dsp::Take> makeTake (std::initializer_list<float> left, std::initializer_list<float> right, double rate = 44100.0)
{
    auto take = dsp::makeSharedTake();
    take->sampleRate = rate;
    take->buffer.setSize (2, (int) left.size());
    int i = 0;

    for (auto v : left)
        take->buffer.setSample (0, i++, v);

    i = 0;

    for (auto v : right)
        take->buffer.setSample (1, i++, v);

    return take;
}

// A "TAKE" tree with the given properties, as a stored project may hold one.
juce::ValueTree takeTree (const juce::var& rate, const juce::var& length, const juce::String& pcm)
{
    juce::ValueTree tree ("TAKE");
    tree.setProperty ("sampleRate", rate, nullptr);
    tree.setProperty ("length", length, nullptr);
    tree.setProperty ("pcm16", pcm, nullptr);
    return tree;
}

juce::String pcmText (std::initializer_list<int> values)
{
    juce::MemoryBlock bytes;

    for (auto v : values)
    {
        const auto u = (juce::uint16) (juce::int16) v;
        const juce::uint8 pair[] = { (juce::uint8) (u & 0xff), (juce::uint8) (u >> 8) };
        bytes.append (pair, 2);
    }

    return bytes.toBase64Encoding();
}

TEST (TakeCodec, SixteenBitSamplesInTheFrameworksTextForm)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto take = makeTake ({ 1.0f, -1.0f, 1.5f, 0.5f, std::nanf (""), inf, 16.0f }, { -1.5f, 0.0f, -0.5f, 1e-6f, 0.25f, -inf, -1.0e38f }, 96000.0);
    const auto tree = takeToValueTree (*take);

    EXPECT_EQ (tree.getType().toString(), "TAKE");
    EXPECT_EQ (tree.getPropertyName (0).toString(), "sampleRate");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "length");
    EXPECT_EQ (tree.getPropertyName (2).toString(), "pcm16");
    EXPECT_EQ ((int) tree["length"], 7);

    // Interleaved, clamped, rounded half to even (0.5 x 32767 = 16383.5 gives 16384); NaN,
    // infinities and samples past the bound store silence, as every road that makes a
    // take reads them.
    EXPECT_EQ (tree["pcm16"].toString(), pcmText ({ 32767, -32767, -32767, 0, 32767, -16384, 16384, 0, 0, 8192, 0, 0, 32767, 0 }));
    EXPECT_TRUE (tree["pcm16"].toString().startsWith ("28."));

    const auto back = takeFromValueTree (tree);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->sampleRate, 96000.0);
    ASSERT_EQ (back->buffer.getNumChannels(), 2);
    ASSERT_EQ (back->buffer.getNumSamples(), 7);
    EXPECT_EQ (back->buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (back->buffer.getSample (1, 0), -1.0f);
    EXPECT_EQ (back->buffer.getSample (0, 3), 16384.0f / 32767.0f);

    const auto lowest = takeFromValueTree (takeTree (48000.0, 1, pcmText ({ -32768, 5 })));
    ASSERT_NE (lowest, nullptr);
    EXPECT_EQ (lowest->buffer.getSample (0, 0), -32768.0f / 32767.0f);
    EXPECT_EQ (lowest->buffer.getSample (1, 0), 5.0f / 32767.0f);
}

TEST (TakeCodec, RefusesTakesThatDoNotFitBeforeDecoding)
{
    const auto twoFrames = pcmText ({ 1, 2, 3, 4 });

    struct Case { juce::var rate; juce::var length; juce::String pcm; bool loads; const char* what; };
    const Case cases[] = {
        { 48000.0, 2, twoFrames, true, "exact" },
        { 48000.0, 1, twoFrames, true, "more bytes than needed" },
        { 8000.0, 2, twoFrames, true, "lowest rate" },
        { 768000.0, 2, twoFrames, true, "highest rate" },
        { 48000.0, 2, pcmText ({ 1, 2, 3 }) + "", false, "bytes short of 4 x length" },
        { 7999.0, 2, twoFrames, false, "rate below 8 kHz" },
        { 768001.0, 2, twoFrames, false, "rate above 768 kHz" },
        { "nan", 2, twoFrames, false, "rate not a number" },
        { "inf", 2, twoFrames, false, "rate infinite" },
        { juce::var(), 2, twoFrames, false, "no rate" },
        { 48000.0, 0, twoFrames, false, "no frames" },
        { 48000.0, -1, twoFrames, false, "negative length" },
        { 48000.0, juce::var(), twoFrames, false, "no length" },
        { 48000.0, "4294967298", twoFrames, false, "length that wraps a 32-bit int" },
        { 48000.0, "4611686018427387905", twoFrames, false, "length x 4 wraps 64 bits" },
        { 48000.0, 2, "2000000000." + twoFrames.fromFirstOccurrenceOf (".", false, false), false, "declared count beyond the text" },
        { 48000.0, 2, "-16." + twoFrames.fromFirstOccurrenceOf (".", false, false), false, "negative declared count" },
        { 48000.0, 2, "99999999999999999999." + twoFrames.fromFirstOccurrenceOf (".", false, false), false, "declared count overflows" },
        { 48000.0, 2, twoFrames.fromFirstOccurrenceOf (".", false, false), false, "no declared count" },
        { 48000.0, 2, "", false, "no text" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (takeFromValueTree (takeTree (c.rate, c.length, c.pcm)) != nullptr, c.loads) << c.what;
}

// A session's container with a take's element text put in as its last child: the very
// bytes the framework writes for the session with the take's tree appended, whether or
// not the session had children before.
TEST (TakeCodec, ATakesTextStandsInTheSessionAsTheFrameworkWritesIt)
{
    const auto take = makeTake ({ 1.0f, -0.5f, std::nanf ("") }, { 0.25f, 2.0f, -1.0f }, 96000.0);

    for (const bool withChildren : { false, true })
    {
        SCOPED_TRACE (withChildren ? "with children" : "without children");
        juce::ValueTree session ("VESPERON_SESSION");
        session.setProperty ("editorScale", 1.25, nullptr);

        if (withChildren)
        {
            juce::ValueTree compare ("COMPARE");
            compare.appendChild (juce::ValueTree ("A"), nullptr);
            session.appendChild (compare, nullptr);
        }

        juce::MemoryBlock spliced;
        writeSessionTree (session, takeElementText (*take), spliced);

        auto whole = session.createCopy();
        whole.appendChild (takeToValueTree (*take), nullptr);
        juce::MemoryBlock expected;
        writeSessionTree (whole, expected);

        EXPECT_TRUE (spliced == expected) << spliced.getSize() << " bytes, not " << expected.getSize();
    }
}

class SavedStateTest : public ProcessorTest {};

TEST_F (SavedStateTest, RoundTripBetweenTwoInstances)
{
    set (row::shape, 12.0f);
    set (row::gatePattern, 4321.0f);
    processor->setCurrentProgram (5);
    processor->setCurrentProgram (14);
    processor->setModuleOrder (parseModuleOrder ("trem,sat"));
    processor->setDragMode (true);
    processor->switchToSlot (1);
    set (row::width, 150.0f);
    processor->switchToSlot (0);
    processor->previewLoop.store (true);
    processor->editorScale = 1.25f;
    processor->selectedEffect = 3;
    processor->setTake (makeTake ({ 0.25f, -0.5f, 1.0f }, { 0.0f, 0.75f, -1.0f }, 44100.0));

    const auto block = stateOf (*processor);

    // The framework's container: magic, text count, one line of XML, a zero.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 0x21324356u);
    const auto count = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    ASSERT_EQ ((size_t) count + 9, block.getSize());
    EXPECT_EQ (static_cast<const char*> (block.getData())[8 + count], 0);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, count);
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto session = juce::ValueTree::fromXml (text);
    EXPECT_EQ (session.getType().toString(), "VESPERON_SESSION");
    juce::StringArray properties, children;

    for (int i = 0; i < session.getNumProperties(); ++i)
        properties.add (session.getPropertyName (i).toString());

    for (const auto& child : session)
        children.add (child.getType().toString());

    EXPECT_EQ (properties, juce::StringArray ({ "editorScale", "activeSlot", "program", "selectedEffect", "previewLoop" }));
    EXPECT_EQ (children, juce::StringArray ({ "PARAMETERS", "COMPARE", "TAKE" }));
    EXPECT_EQ (session.getChildWithName ("COMPARE").getChild (0).getType().toString(), "A");
    EXPECT_EQ (session.getChildWithName ("COMPARE").getChild (1).getType().toString(), "B");

    VesperonProcessor other;
    other.presetManager->loadFactoryPreset (9);
    load (other, block);

    for (int r = 0; r < numParameterSpecs; ++r)
    {
        const auto id = getParameterSpec (r).id;
        EXPECT_EQ (other.parameters.getRawParameterValue (id)->load(), value (r)) << id;
    }

    EXPECT_EQ (other.getModuleOrder(), parseModuleOrder ("trem,sat"));
    EXPECT_TRUE (other.dragsSwellAndPhrase());
    EXPECT_EQ (other.getCurrentProgram(), 5);
    EXPECT_EQ (other.activeSlot, 0);
    EXPECT_TRUE (other.previewLoop.load());
    EXPECT_EQ (other.editorScale, 1.25f);
    EXPECT_EQ (other.selectedEffect, 3);
    EXPECT_EQ (other.presetManager->currentName, "Tape Rewind") << "a load does not touch the preset shown";
    EXPECT_FALSE (other.undoManager.canUndo());

    const auto take = other.getTake();
    ASSERT_NE (take, nullptr);
    EXPECT_EQ (take->sampleRate, 44100.0);
    ASSERT_EQ (take->buffer.getNumSamples(), 3);
    EXPECT_NEAR (take->buffer.getSample (0, 1), -0.5f, 1.0f / 32767.0f);
    EXPECT_NEAR (take->buffer.getSample (1, 1), 0.75f, 1.0f / 32767.0f);
    EXPECT_EQ (take->buffer.getSample (0, 2), 1.0f);

    // Slot B came along; the same bytes come out again.
    other.switchToSlot (1);
    EXPECT_EQ (other.parameters.getRawParameterValue ("width")->load(), 150.0f);
    EXPECT_EQ (other.presetManager->currentName, "Init") << "B was stored while it showed Init";
    other.switchToSlot (0);
    other.presetManager->loadFactoryPreset (9);
    load (other, block);
    EXPECT_EQ (stateOf (other), block);
}

TEST_F (SavedStateTest, BlocksThatAreNotOurStateChangeNothing)
{
    processor->setTake (makeTake ({ 0.5f }, { 0.5f }));
    processor->undoManager.beginNewTransaction();
    processor->setModuleOrder (parseModuleOrder ("gate"));
    const auto before = stateOf (*processor);

    const auto valid = container ("<VESPERON_SESSION activeSlot=\"1\"/>");
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;
    auto zeroCount = valid;
    std::memset (juce::addBytesToPointer (zeroCount.getData(), 4), 0, 4);
    auto negativeCount = valid;
    std::memset (juce::addBytesToPointer (negativeCount.getData(), 4), 0xff, 4);
    juce::MemoryBlock notXml (valid.getData(), 8);
    notXml.append ("this is not xml", 15);
    // Found by fuzzing (as preset files; the state goes through the same XML reader):
    // malformed UTF-8 ran the reader past the text, a misplaced processing instruction
    // sent it round for ever.
    // Entities that expand into themselves, or deep nesting, ran its recursion out of stack.
    const auto wrappedText = [&valid] (const juce::MemoryBlock& text)
    {
        juce::MemoryBlock block (valid.getData(), 4);
        const auto size = (juce::uint32) text.getSize();
        block.append (&size, 4);
        block.append (text.getData(), text.getSize());
        return block;
    };
    const auto wrapped = [&wrappedText] (const char* fileName)
    {
        juce::MemoryBlock text;
        EXPECT_TRUE (juce::File (VESPERON_TEST_DATA_DIR).getChildFile (fileName).loadFileAsData (text));
        return wrappedText (text);
    };
    const auto deep = nestedElements (50000, "VESPERON_SESSION");

    const std::pair<juce::MemoryBlock, const char*> blocks[] = {
        { juce::MemoryBlock(), "empty" },
        { juce::MemoryBlock (valid.getData(), 8), "header only" },
        { wrongMagic, "wrong magic" },
        { zeroCount, "zero text count" },
        { negativeCount, "negative text count" },
        { notXml, "not XML" },
        { wrapped ("garbled-utf8.reverb"), "text that is not UTF-8" },
        { wrapped ("endless-pi.reverb"), "a processing instruction inside an element" },
        { wrapped ("self-entity.reverb"), "an entity that names itself" },
        { wrappedText (juce::MemoryBlock (deep.toRawUTF8(), deep.getNumBytesAsUTF8())), "elements nested 50,000 deep" },
        { container ("<PARAMETERS effectOrder=\"freeze\"/>"), "a parameter tree, not a session" },
    };

    for (const auto& [block, what] : blocks)
    {
        load (*processor, block);
        EXPECT_EQ (stateOf (*processor), before) << what;
        EXPECT_TRUE (processor->undoManager.canUndo()) << what;
    }

    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (*processor), before);
}

TEST_F (SavedStateTest, LoadedValuesAreClampedAndRepaired)
{
    processor->setTake (makeTake ({ 0.5f }, { 0.5f }));
    const auto heldTake = processor->getTake();
    processor->undoManager.beginNewTransaction();
    processor->setModuleOrder (parseModuleOrder ("sat"));
    set (row::shape, 66.0f);

    load (*processor, container (R"(<VESPERON_SESSION editorScale="nan" activeSlot="7" program="100" selectedEffect="9">
        <PARAMETERS effectOrder="gate,gate,wobble" dragMode="phrase">
          <PARAM id="width" value="nan"/><PARAM id="level" value="-inf"/><PARAM id="lowPass" value="1e400"/>
          <PARAM id="gapMs" value="500"/>
        </PARAMETERS>
        <TAKE sampleRate="7999" length="1" pcm16="4.AAAAAA"/>
        </VESPERON_SESSION>)"));

    EXPECT_EQ (processor->editorScale, 0.0f);
    EXPECT_EQ (processor->activeSlot, 1);
    EXPECT_EQ (processor->getCurrentProgram(), 13) << "inside the program list";
    EXPECT_EQ (processor->selectedEffect, 4);
    EXPECT_FALSE (processor->previewLoop.load());
    EXPECT_FLOAT_EQ (value (row::width), defaultOf (row::width));
    EXPECT_FLOAT_EQ (value (row::level), defaultOf (row::level));
    EXPECT_FLOAT_EQ (value (row::lowPass), defaultOf (row::lowPass));
    EXPECT_FLOAT_EQ (value (row::gapMs), 100.0f);
    EXPECT_EQ (effectOrder(), "gate,riser,sat,sweep,mod,trem,freeze");
    EXPECT_FALSE (processor->dragsSwellAndPhrase());
    EXPECT_NE (heldTake, nullptr);
    EXPECT_EQ (processor->getTake(), nullptr) << "a take that fails its checks leaves none";
    EXPECT_FALSE (processor->undoManager.canUndo());

    // No parameter tree: the values stay, the properties are still normalised; no take: cleared.
    processor->undoManager.beginNewTransaction();
    processor->setModuleOrder (parseModuleOrder ("sat"));
    set (row::shape, 66.0f);
    processor->parameters.state.setProperty ("dragMode", "SwellAndPhrase", nullptr);
    load (*processor, container (R"(<VESPERON_SESSION activeSlot="-3" program="-1"/>)"));
    EXPECT_FLOAT_EQ (value (row::shape), 66.0f);
    EXPECT_EQ (effectOrder(), "sat,riser,sweep,mod,trem,gate,freeze");
    EXPECT_EQ (processor->parameters.state["dragMode"].toString(), "swell");
    EXPECT_EQ (processor->activeSlot, 0);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getTake(), nullptr);
    EXPECT_FALSE (processor->undoManager.canUndo());
}

// Project B's state loaded over project A: B's settings come with B's take, or with
// none when B's is damaged, never with A's take or A's render.
TEST_F (SavedStateTest, LoadingAStateAlwaysReplacesTheTake)
{
    set (row::shape, 12.0f);
    processor->setTake (makeTake ({ 0.25f, -0.25f }, { 0.5f, -0.5f }, 48000.0));
    const auto projectB = stateOf (*processor);

    // B's block with its "TAKE" changed as a damaged project may hold it.
    const auto damaged = [&projectB] (const std::function<void (juce::XmlElement&)>& change)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (projectB.getData(), (int) projectB.getSize());
        EXPECT_NE (xml, nullptr);
        auto* take = xml->getChildByName ("TAKE");
        EXPECT_NE (take, nullptr);
        change (*take);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    };

    const std::pair<juce::MemoryBlock, const char*> cases[] = {
        { damaged ([] (juce::XmlElement& t) { t.setAttribute ("sampleRate", 7999.0); }), "a rate below 8 kHz" },
        { damaged ([] (juce::XmlElement& t) { t.setAttribute ("length", 3); }), "samples short of its length" },
        { damaged ([] (juce::XmlElement& t) { t.removeAttribute ("pcm16"); }), "no samples" },
        { damaged ([] (juce::XmlElement& t) { t.setAttribute ("pcm16", "8.@@@"); }), "samples that do not decode" },
    };

    for (const auto& [block, what] : cases)
    {
        SCOPED_TRACE (what);

        // Project A: other settings, its own take and render, the preview asked to play.
        set (row::shape, 66.0f);
        processor->setTake (makeTake ({ 0.75f }, { 0.75f }));
        auto result = std::make_shared<dsp::RenderResult>();
        result->sampleRate = 48000.0;
        result->swell.setSize (2, 480);
        result->swell.clear();
        processor->setRenderResult (result);
        ASSERT_NE (processor->getCurrentResult(), nullptr);
        processor->previewStopRequested.store (false);
        processor->startPreview();

        load (*processor, block);
        EXPECT_FLOAT_EQ (value (row::shape), 12.0f) << "B's settings";
        EXPECT_EQ (processor->getTake(), nullptr);
        EXPECT_EQ (processor->getCurrentResult(), nullptr);
        EXPECT_EQ (processor->previewSwellLength.load(), 0);
        EXPECT_TRUE (processor->previewStopRequested.load());

        // A's render, finishing after the load, is not shown either; the editor's view follows.
        processor->setRenderResult (result);
        processor->timerCallback();
        const auto view = processor->getEditorView();
        EXPECT_FALSE (view->hasTake);
        EXPECT_EQ (view->result, nullptr);
    }

    // B whole: B's own take.
    processor->setTake (makeTake ({ 0.75f }, { 0.75f }));
    load (*processor, projectB);
    const auto take = processor->getTake();
    ASSERT_NE (take, nullptr);
    ASSERT_EQ (take->buffer.getNumSamples(), 2);
    EXPECT_NEAR (take->buffer.getSample (1, 0), 0.5f, 1.0f / 32767.0f);
}

TEST_F (SavedStateTest, SlotsAreFilledByPositionAndOnlyFromParameterTrees)
{
    presets().loadFactoryPreset (11);
    processor->copyToOtherSlot();   // both slots: "Stutter Swell"
    const auto slotName = [this] (int i) { return processor->compareSlots[i]["presetName"].toString(); };

    // One entry, named "B": it fills slot A.
    load (*processor, container (R"(<VESPERON_SESSION activeSlot="1">
        <COMPARE>
          <B><PARAMETERS presetName="First" presetIndex="99999999999" presetDirty="1"><PARAM id="shape" value="nan"/></PARAMETERS></B>
        </COMPARE></VESPERON_SESSION>)"));
    EXPECT_EQ (slotName (0), "First");
    EXPECT_EQ (slotName (1), "Stutter Swell");

    processor->switchToSlot (0);
    EXPECT_EQ (presets().currentName, "First");
    EXPECT_TRUE (presets().modified);
    EXPECT_EQ (presets().currentIndex, 13) << "clamped to the combined list";
    EXPECT_FLOAT_EQ (value (row::shape), defaultOf (row::shape));

    load (*processor, container (R"(<VESPERON_SESSION>
        <COMPARE>
          <X><EVIL presetName="../../victim"/></X>
          <A><PARAMETERS presetName="Second"/></A>
        </COMPARE></VESPERON_SESSION>)"));
    EXPECT_EQ (slotName (0), "First") << "a slot that is not a parameter tree is ignored";
    EXPECT_EQ (slotName (1), "Second");
}

TEST_F (SavedStateTest, FrameworkBinaryAttributesCannotAllocateAtWill)
{
    const auto before = stateOf (*processor);
    load (*processor, container (R"(<VESPERON_SESSION base64:x="2000000000." activeSlot="1">
        <PARAMETERS base64:y="-1."/></VESPERON_SESSION>)"));
    EXPECT_EQ (processor->activeSlot, 1);
    EXPECT_NE (stateOf (*processor), before);
}

// On Linux a host may save and load state on a thread of its own while the editor
// steps through presets and switches slots on the message thread.
TEST_F (SavedStateTest, HostThreadStateCallsAndPresetWorkDoNotRace)
{
    ASSERT_TRUE (presets().saveUserPreset ("Alpha"));
    processor->setTake (makeTake ({ 0.5f, 0.25f }, { -0.5f, 0.0f }));
    const auto block = stateOf (*processor);
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            load (*processor, block);
            stateOf (*processor);
            processor->setCurrentProgram (i % 14);
        }

        done = true;
    });

    for (int i = 0; ! done; ++i)
    {
        presets().loadNext();
        presets().randomise();
        processor->switchToSlot (i % 2);
        processor->copyToOtherSlot();
        processor->timerCallback();
    }

    host.join();
    load (*processor, block);
    EXPECT_EQ (stateOf (*processor), block);
}

// A take of noise, so that no two takes save alike.
std::shared_ptr<dsp::Take> noiseTake (int frames, double rate, int seed)
{
    auto take = dsp::makeSharedTake();
    take->sampleRate = rate;
    take->buffer.setSize (2, frames);
    juce::Random random (seed);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            take->buffer.setSample (c, i, random.nextFloat() - 0.5f);

    return take;
}

juce::String savedPcm (const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    const auto* take = xml != nullptr ? xml->getChildByName ("TAKE") : nullptr;
    return take != nullptr ? take->getStringAttribute ("pcm16") : juce::String();
}

// Saves reuse a take's text until the take changes: each save holds the take that was
// current when it began, also while host threads save as the user changes the take.
TEST_F (SavedStateTest, EachSaveHoldsTheTakeOfItsMoment)
{
    const auto first = noiseTake (4800, 48000.0, 1);
    const auto second = noiseTake (4800, 48000.0, 2);
    const auto textOf = [] (const std::shared_ptr<dsp::Take>& t) { return takeToValueTree (*t)["pcm16"].toString(); };
    const juce::String texts[] { textOf (first), textOf (second) };
    ASSERT_TRUE (texts[0] != texts[1]);

    const std::pair<std::shared_ptr<dsp::Take>, juce::String> steps[] {
        { first, texts[0] }, { first, texts[0] }, { second, texts[1] }, { nullptr, {} }, { first, texts[0] },
    };

    // The bytes are also exactly those the framework's writer makes of the same XML.
    const auto rewritten = [] (const juce::MemoryBlock& block)
    {
        juce::MemoryBlock again;

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
            juce::AudioProcessor::copyXmlToBinary (*xml, again);

        return again;
    };

    for (const auto& [take, text] : steps)
    {
        if (take != nullptr)
            processor->setTake (take);
        else
            processor->clearTake();

        // Compared as a whole: a take's text is too long to be worth printing.
        const auto block = stateOf (*processor);
        EXPECT_TRUE (savedPcm (block) == text);
        EXPECT_TRUE (block == rewritten (block));
    }

    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 }, strays { 0 };
    std::vector<std::thread> hosts;

    for (int t = 0; t < 2; ++t)
        hosts.emplace_back ([&]
        {
            while (! done)
            {
                const auto text = savedPcm (stateOf (*processor));
                strays += text == texts[0] || text == texts[1] ? 0 : 1;
                ++saves;
            }
        });

    for (int i = 0; i < 200 || saves < 100; ++i)
    {
        processor->setTake (i % 2 == 0 ? second : first);
        std::this_thread::yield();
    }

    done = true;

    for (auto& host : hosts)
        host.join();

    EXPECT_EQ (strays.load(), 0);
    processor->setTake (first);
    EXPECT_TRUE (savedPcm (stateOf (*processor)) == texts[0]);
}

// The lock the message thread's host calls share with a save is held only while the
// state is copied, not while the take's text and the XML are written: a host thread
// saving leaves it free while it still holds its reference to the take.
TEST_F (SavedStateTest, SavingOnAHostThreadLeavesTheLockFreeWhileItWritesTheTake)
{
    const auto take = noiseTake (240000, 48000.0, 3);
    processor->setTake (take);

    // Held here and by the processor, once the render worker has let go of it.
    ASSERT_TRUE (pumpUntil ([&] { return processor->getCurrentResult() != nullptr && take.use_count() == 2; }));

    std::atomic<bool> watching { false }, done { false };

    std::thread host ([&]
    {
        while (! watching)
            std::this_thread::yield();

        for (int i = 0; i < 5; ++i)
            stateOf (*processor);

        done = true;
    });

    auto& lock = processor->getMessageStateLock();
    bool heldDuringASave = false;
    watching = true;

    while (! done && ! heldDuringASave)
    {
        if (take.use_count() > 2 && lock.tryEnter())
        {
            heldDuringASave = take.use_count() > 2;
            lock.exit();
        }
    }

    host.join();
    EXPECT_TRUE (heldDuringASave) << "the save held the lock for as long as it held the take";
}

// The load's counterpart: the bytes are read and the take decoded before the lock is
// taken, which is held only while the state is put in place. The message thread takes
// the lock while a host thread that has been at its load for a while has not yet put its
// take in place; while a load held the lock from its start, the host thread could only
// be at the very start of its load then.
TEST_F (SavedStateTest, LoadingOnAHostThreadLeavesTheLockFreeWhileItReadsTheTake)
{
    VesperonProcessor source;
    source.setTake (noiseTake (192000, 192000.0, 4));
    const auto small = stateOf (source);
    source.setTake (noiseTake (1920000, 192000.0, 5));
    const auto block = stateOf (source);

    const auto cpuTime = [] (clockid_t clock)
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec;
    };

    // A machine busy with other work may keep this thread from running through one
    // whole load: a few loads are tried, and one is enough.
    bool freeDuringTheRead = false;

    for (int attempt = 0; attempt < 5 && ! freeDuringTheRead; ++attempt)
    {
        std::atomic<bool> warmedUp { false }, go { false }, loading { false }, done { false };
        std::atomic<juce::int64> cpuAtStart { 0 };

        std::thread host ([&]
        {
            // Once before: what runs first in a process (the code's pages) is not counted.
            load (*processor, small);
            warmedUp = true;

            while (! go)
                std::this_thread::yield();

            cpuAtStart = cpuTime (CLOCK_THREAD_CPUTIME_ID);
            loading = true;
            load (*processor, block);
            done = true;
        });

        clockid_t hostClock {};
        ASSERT_EQ (pthread_getcpuclockid (host.native_handle(), &hostClock), 0);

        while (! warmedUp)
            std::this_thread::yield();

        const auto held = processor->getTake();
        auto& lock = processor->getMessageStateLock();
        go = true;

        while (! done && ! freeDuringTheRead)
        {
            if (loading && lock.tryEnter())
            {
                // A millisecond of the host thread's own time: far more than a load takes
                // to reach its lock, far less than the reading of a 10 s take at 192 kHz.
                freeDuringTheRead = processor->getTake() == held && cpuTime (hostClock) - cpuAtStart > 1000000;
                lock.exit();
            }
        }

        host.join();
        EXPECT_NE (processor->getTake(), held);
    }

    EXPECT_TRUE (freeDuringTheRead) << "the load held the lock while it read the take";
}

// A state saved by the first release, kept so that stored projects keep loading.
TEST_F (SavedStateTest, StoredProjectFromTheFirstReleaseLoads)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (juce::File (VESPERON_TEST_DATA_DIR).getChildFile ("session-1.1.0.bin").loadFileAsData (block));
    load (*processor, block);

    EXPECT_FLOAT_EQ (value (row::reverbType), 4.0f);
    EXPECT_FLOAT_EQ (value (row::lengthSync), 5.0f);
    EXPECT_FLOAT_EQ (value (row::shape), 35.0f);
    EXPECT_FLOAT_EQ (value (row::lowPass), 9000.0f);
    EXPECT_FLOAT_EQ (value (row::gapMs), -12.5f);
    EXPECT_FLOAT_EQ (value (row::captureOn), 0.0f);
    EXPECT_EQ (effectOrder(), "gate,freeze,riser,sat,sweep,mod,trem");
    EXPECT_TRUE (processor->dragsSwellAndPhrase());
    EXPECT_EQ (processor->editorScale, 1.5f);
    EXPECT_EQ (processor->activeSlot, 0);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_EQ (processor->selectedEffect, 2);
    EXPECT_TRUE (processor->previewLoop.load());

    const auto take = processor->getTake();
    ASSERT_NE (take, nullptr);
    EXPECT_EQ (take->sampleRate, 48000.0);
    ASSERT_EQ (take->buffer.getNumSamples(), 64);

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_NEAR (take->buffer.getSample (0, i), (float) i / 64.0f, 1.0f / 32767.0f) << i;
        EXPECT_NEAR (take->buffer.getSample (1, i), -(float) i / 64.0f, 1.0f / 32767.0f) << i;
    }

    // The restored take is rendered afresh (bounded wait on the render worker).
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    while (processor->getCurrentResult() == nullptr && juce::Time::getMillisecondCounter() < deadline)
    {
        processor->timerCallback();
        juce::Thread::sleep (1);
    }

    ASSERT_NE (processor->getCurrentResult(), nullptr);
    EXPECT_GT (processor->getCurrentResult()->swell.getNumSamples(), 0);

    processor->switchToSlot (1);
    EXPECT_EQ (presets().currentName, "Random");
    EXPECT_TRUE (presets().modified);
    EXPECT_FLOAT_EQ (value (row::width), 170.0f);
    EXPECT_FLOAT_EQ (value (row::captureOn), 0.0f);
}

} // namespace
} // namespace vesperon::test
