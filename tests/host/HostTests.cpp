// The plug-in as a host sees it: the bundle from the build tree, loaded by JUCE's VST 3
// hosting, with its parameters, buses, latency, audio path and the road of a phrase.
#include "HostSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace
{
    using vesperon::hosttest::pumpUntil;

    const juce::File pluginBinary { VESPERON_PLUGIN_BINARY };
    const juce::File bundle = vesperon::hosttest::pluginBundle();

    // Ids and names as hosts and stored projects know them.
    const char* const parameterTable[][2] {
        { "captureOn", "Capture" }, { "lengthMode", "Length Mode" }, { "lengthSync", "Length" },
        { "lengthMs", "Length Time" }, { "reverbType", "Reverb Type" }, { "shape", "Shape" },
        { "width", "Width" }, { "level", "Level" }, { "highPass", "High Pass" }, { "lowCut", "Low Cut" },
        { "lowPass", "Low Pass" }, { "riserOn", "Pitch Riser" }, { "riserPitch", "Riser Pitch" },
        { "riserCurve", "Riser Curve" }, { "satOn", "Saturation" }, { "satDrive", "Sat Drive" },
        { "satMix", "Sat Mix" }, { "sweepOn", "Sweep" }, { "sweepFrom", "Sweep From" },
        { "sweepCurve", "Sweep Curve" }, { "modOn", "Modulation" }, { "modRate", "Mod Rate" },
        { "modDepth", "Mod Depth" }, { "tremOn", "Tremolo" }, { "tremRate", "Trem Rate" },
        { "tremDepth", "Trem Depth" }, { "curve", "Curve" }, { "gapMs", "Gap" }, { "tailMode", "Tail" },
        { "tailSmooth", "Tail Smooth" }, { "reVerb", "Re-verb" }, { "freezeOn", "Freeze" },
        { "freezeHold", "Freeze Hold" }, { "gateOn", "Gate" }, { "gatePattern", "Gate Pattern" },
        { "gateRate", "Gate Rate" },
    };

    // The VST 3 parameter id a host stores for an id text.
    juce::uint32 vstParameterId (const char* text)
    {
        juce::uint32 h = 0;

        for (auto* c = text; *c != 0; ++c)
            h = 31u * h + static_cast<juce::uint32> (static_cast<unsigned char> (*c));

        return h & 0x7FFFFFFFu;
    }

    // A transport that gives a position in every block, rolling or not, with a tempo
    // and a beat position, and plays exactly while it rolls: as Ardour 7's VST 3 host
    // drives a plug-in, before, during and after the end of a region.
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setBpm (110.0);
            info.setTimeSignature (TimeSignature { 3, 4 });
            info.setTimeInSamples (samples);
            const double beats = static_cast<double> (samples) / 48000.0 * 110.0 / 60.0;
            info.setPpqPosition (beats);
            info.setPpqPositionOfLastBarStart (3.0 * std::floor (beats / 3.0));
            return info;
        }

        bool playing = false;
        juce::int64 samples = 0;
    };

    // Blocks of a phrase on the track as the transport plays it: left a cosine at 0.4
    // (over a running sample count), right its negative, or silence.
    struct Track
    {
        Track (PlayHead& h, int blockSize) : head (h), buffer (2, blockSize) {}

        void run (juce::AudioPluginInstance& plugin, bool playing, bool audible)
        {
            head.playing = playing;

            for (int i = 0; i < buffer.getNumSamples(); ++i, ++t)
            {
                const float s = audible ? 0.4f * std::cos (0.03f * static_cast<float> (t)) : 0.0f;
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, -s);
            }

            plugin.processBlock (buffer, midi);
            head.samples += buffer.getNumSamples();
        }

        PlayHead& head;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        int t = 0;
    };

    // The 16-bit frames of a saved take, interleaved left and right.
    std::vector<juce::int16> framesOf (const juce::ValueTree& take)
    {
        juce::MemoryBlock pcm;

        if (! pcm.fromBase64Encoding (take.getProperty ("pcm16").toString()))
            return {};

        const auto* first = static_cast<const juce::int16*> (pcm.getData());
        return { first, first + pcm.getSize() / sizeof (juce::int16) };
    }

    class Host : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // The plug-in's preset and render folders live under a throw-away home.
            home = vesperon::test::makeScratchFolder ("vesperon-host");
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            runtime = new juce::ScopedJuceInitialiser_GUI();
        }

        static void TearDownTestSuite()
        {
            delete runtime;
            home.deleteRecursively();
        }

        void SetUp() override
        {
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, bundle.getFullPathName());
            ASSERT_EQ (found.size(), 1);
            description = *found[0];

            juce::String error;
            plugin = format.createInstanceFromDescription (description, 48000.0, block, error);
            ASSERT_NE (plugin, nullptr) << error;
        }

        void TearDown() override
        {
            if (plugin != nullptr)
            {
                plugin->releaseResources();
                plugin.reset();
            }
        }

        // The plug-in's own saved state, unpacked from the host's wrapper around it.
        juce::ValueTree savedState()
        {
            juce::MemoryBlock data;
            plugin->getStateInformation (data);
            return vesperon::hosttest::sessionOf (data);
        }

        // The take in the saved state once the plug-in's timer has collected one
        // (invalid when it never does).
        juce::ValueTree collectedTake()
        {
            juce::ValueTree take;
            pumpUntil ([&]
            {
                take = savedState().getChildWithName ("TAKE");
                return take.isValid();
            });
            return take;
        }

        static constexpr int block = 512;
        static inline juce::File home;
        static inline juce::ScopedJuceInitialiser_GUI* runtime = nullptr;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };
}

TEST_F (Host, BundleIdentity)
{
    EXPECT_TRUE (pluginBinary.existsAsFile());
    EXPECT_EQ (pluginBinary.getFileName(), "The Vesperon.so");
    EXPECT_EQ (pluginBinary.getParentDirectory().getFileName(), "x86_64-linux");
    EXPECT_EQ (pluginBinary.getParentDirectory().getParentDirectory().getFileName(), "Contents");
    EXPECT_EQ (bundle.getFileName(), "The Vesperon.vst3");

    EXPECT_EQ (description.name, "The Vesperon");
    EXPECT_EQ (description.manufacturerName, "Ulvak Vazerivavur");
    EXPECT_EQ (description.version, "1.1.0");
    EXPECT_EQ (description.category, "Fx|Reverb");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

TEST_F (Host, ParameterListInTableOrderThenBypassThenProgram)
{
    const auto& params = plugin->getParameters();
    const int tableSize = static_cast<int> (std::size (parameterTable));
    const bool hasPrograms = plugin->getNumPrograms() > 1;
    ASSERT_EQ (params.size(), tableSize + 1 + (hasPrograms ? 1 : 0));

    for (int i = 0; i < tableSize; ++i)
    {
        SCOPED_TRACE (parameterTable[i][0]);

        EXPECT_EQ (params[i]->getName (128), parameterTable[i][1]);
        EXPECT_EQ (params[i]->isAutomatable(), i != 0);

        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), juce::String (vstParameterId (parameterTable[i][0])));
    }

    EXPECT_EQ (params[tableSize]->getName (128), "Bypass");
    EXPECT_EQ (params[tableSize]->getDefaultValue(), 0.0f);

    if (hasPrograms)
    {
        EXPECT_EQ (params[tableSize + 1]->getName (128), "Program");
    }

    // Float rows carry their unit label, the host's default text follows the value.
    EXPECT_EQ (params[3]->getLabel().trim(), "ms");
    EXPECT_EQ (params[0]->getLabel(), "");
}

// A host's generic editor turns typed text into a value through the controller
// (getParamValueByString, which asks the parameter): for each float parameter, text
// that holds no finite number gives back the value it stands at, never NaN, an end
// of the range or 0; a number with its unit still reads as the number.
TEST_F (Host, TypedTextWithoutAFiniteNumberLeavesAParameterWhereItIs)
{
    const auto& params = plugin->getParameters();

    for (const auto* row : { "lengthMs", "width", "level", "highPass", "modRate", "gapMs" })
    {
        SCOPED_TRACE (row);
        const auto index = static_cast<int> (std::find_if (std::begin (parameterTable), std::end (parameterTable),
                                                           [row] (const auto& entry) { return std::strcmp (entry[0], row) == 0; })
                                             - std::begin (parameterTable));
        auto* p = params[index];
        p->setValueNotifyingHost (0.37f);

        for (const auto* text : { "nan", "inf", "-inf", "", "abc", "1e999" })
        {
            const auto v = p->getValueForText (text);
            EXPECT_TRUE (std::isfinite (v)) << '"' << text << '"';
            EXPECT_NEAR (v, 0.37f, 1.0e-6f) << '"' << text << '"';
        }
    }

    struct Typed
    {
        int index;
        const char* text;
        float normalised;
    };

    // width 0..200 %, level -24..6 dB, gapMs -50..100 ms.
    for (const auto& t : { Typed { 6, "60 %", 0.3f }, Typed { 7, " -3 dB", 0.7f }, Typed { 27, "+.25e2", 0.5f },
                           Typed { 6, "1e30", 1.0f } })
        EXPECT_NEAR (params[t.index]->getValueForText (t.text), t.normalised, 1.0e-5f) << t.text;
}

TEST_F (Host, BusesAndLayouts)
{
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto surround = juce::AudioChannelSet::create5point1();
    const struct { juce::AudioChannelSet in, out; bool ok; } cases[] {
        { mono, mono, true }, { stereo, stereo, true }, { mono, stereo, true },
        { stereo, mono, false }, { surround, surround, false }, { stereo, surround, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (Host, InputPassesThroughBitExact)
{
    plugin->prepareToPlay (48000.0, block);
    juce::Random random (11);
    juce::AudioBuffer<float> in (2, block), buffer (2, block);
    juce::MidiBuffer midi;

    for (int b = 0; b < 8; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                in.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        buffer.makeCopyOf (in);
        plugin->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), in.getReadPointer (c), sizeof (float) * block), 0)
                << "block " << b << " channel " << c;
    }
}

// A phrase played while the transport rolls, then a stop: the plug-in's own timer
// collects it as the take, which the host then finds in the saved state.
TEST_F (Host, PhrasePlayedWhileRollingBecomesTheTake)
{
    PlayHead head;
    plugin->setPlayHead (&head);
    plugin->prepareToPlay (48000.0, block);
    Track track (head, block);

    for (int b = 0; b < 4; ++b)
        track.run (*plugin, false, true);   // transport stands: nothing is recorded

    track.t = 0;

    for (int b = 0; b < 60; ++b)
        track.run (*plugin, true, true);

    track.run (*plugin, false, false);

    const auto take = collectedTake();
    ASSERT_TRUE (take.isValid()) << "the plug-in's timer never collected the phrase";

    EXPECT_EQ (static_cast<int> (take.getProperty ("length")), 60 * block);
    EXPECT_EQ (static_cast<double> (take.getProperty ("sampleRate")), 48000.0);

    // The 16-bit data holds the phrase: left positive at the start, right its negative.
    const auto frames = framesOf (take);
    ASSERT_GE (frames.size(), static_cast<size_t> (60 * block * 2));
    EXPECT_EQ (frames[0], static_cast<juce::int16> (juce::roundToInt (0.4f * 32767.0f)));
    EXPECT_EQ (frames[1], static_cast<juce::int16> (-juce::roundToInt (0.4f * 32767.0f)));

    plugin->setPlayHead (nullptr);
}

// While the transport rolls, silence does not end a recording, however long: a phrase,
// two seconds of silence (more than a host without a position is given) and a second
// phrase, then the stop, make one take from the first sound to the last. The silence
// after the last sound is not part of it.
TEST_F (Host, SilenceWhileTheTransportRollsLeavesTheRecordingRunningUntilTheStop)
{
    PlayHead head;
    plugin->setPlayHead (&head);
    plugin->prepareToPlay (48000.0, block);
    Track track (head, block);
    constexpr int sounding = 20, silent = 200, trailing = 100;

    for (const auto& [blocks, audible] : { std::pair { sounding, true }, { silent, false }, { sounding, true }, { trailing, false } })
        for (int b = 0; b < blocks; ++b)
            track.run (*plugin, true, audible);

    track.run (*plugin, false, false);

    const auto take = collectedTake();
    ASSERT_TRUE (take.isValid()) << "the plug-in's timer never collected the phrase";

    ASSERT_EQ (static_cast<int> (take.getProperty ("length")), (2 * sounding + silent) * block);
    const auto frames = framesOf (take);
    ASSERT_GE (frames.size(), static_cast<size_t> ((2 * sounding + silent) * block * 2));
    const auto left = [&] (int frame) { return frames[static_cast<size_t> (frame) * 2]; };
    EXPECT_EQ (left (0), static_cast<juce::int16> (juce::roundToInt (0.4f * 32767.0f)));
    EXPECT_EQ (left ((sounding + silent / 2) * block), 0);
    EXPECT_NE (left ((sounding + silent) * block), 0);   // the second phrase, in the same take

    plugin->setPlayHead (nullptr);
}
