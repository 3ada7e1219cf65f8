#include "RenderMemory.h"
#include "TestSupport.h"

#include <cmath>
#include <limits>

using namespace vesperon;
using test::setParameter;

namespace
{
    std::shared_ptr<dsp::Take> noiseTake (int frames, double rate = 48000.0)
    {
        auto take = dsp::makeSharedTake();
        take->sampleRate = rate;
        take->buffer.setSize (2, frames);
        juce::Random random (7);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                take->buffer.setSample (c, i, random.nextFloat() - 0.5f);

        return take;
    }

    // The id of the next render result the timer publishes; 0 when none arrives within the bound.
    int nextRenderId (VesperonProcessor& p)
    {
        const auto before = p.getCurrentResult();
        const int previous = before != nullptr ? before->renderId : 0;
        int id = 0;

        test::tickUntil (p, [&]
        {
            const auto r = p.getCurrentResult();
            id = r != nullptr ? r->renderId : 0;
            return id != previous;
        });

        return id != previous ? id : 0;
    }

    // Ticks in which nothing that a render depends on changes.
    void idleTicks (VesperonProcessor& p)
    {
        for (int i = 0; i < 5; ++i)
            p.timerCallback();
    }

    struct ProcessorCore : ::testing::Test
    {
        test::ScratchFolders folders;
    };
}

TEST_F (ProcessorCore, FreshInstanceHasNoTakeRendersNothingAndPassesItsIdentity)
{
    VesperonProcessor p;
    EXPECT_EQ (p.getName(), "The Vesperon");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getTake(), nullptr);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.supportsMPE());

    // A host must never be handed a null editor.
    if (! p.hasEditor())
    {
        EXPECT_EQ (p.createEditor(), nullptr);
    }

    idleTicks (p);
    EXPECT_EQ (p.getCurrentResult(), nullptr);

    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (ProcessorCore, BusLayouts)
{
    VesperonProcessor p;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();
    const auto surround = juce::AudioChannelSet::create5point1();

    const struct { juce::AudioChannelSet in, out; bool ok; } cases[] {
        { mono, mono, true }, { stereo, stereo, true }, { mono, stereo, true },
        { stereo, mono, false }, { none, stereo, false }, { stereo, none, false },
        { surround, surround, false }, { stereo, surround, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (ProcessorCore, SettingATakeForcesOneJobAndOnlyRenderParametersPostMore)
{
    VesperonProcessor p;
    p.setTake (noiseTake (24000));
    const int first = nextRenderId (p);
    ASSERT_GT (first, 0);

    // An equal take with equal settings still renders: a new take always does.
    p.setTake (noiseTake (24000));
    const int second = nextRenderId (p);
    EXPECT_EQ (second, first + 1);

    // "Capture" is not part of a render: switching it posts nothing. The next change
    // that does count must then be the very next render.
    setParameter (p, "captureOn", 0.0f);

    idleTicks (p);
    setParameter (p, "level", -6.0f);
    EXPECT_EQ (nextRenderId (p), second + 1);

    // Nothing changed: ticks post nothing, so the next change is again exactly one later.
    idleTicks (p);
    setParameter (p, "width", 150.0f);
    EXPECT_EQ (nextRenderId (p), second + 2);
}

TEST_F (ProcessorCore, NonFiniteParameterValuesNeverReachTheRenderNorRepostEveryTick)
{
    VesperonProcessor p;
    p.setTake (noiseTake (24000));
    const int first = nextRenderId (p);
    ASSERT_GT (first, 0);

    // A host or a stored file can hand over non-finite values; they read as the
    // row's default, so the snapshot stays equal to itself and nothing is posted.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.parameters.getParameter ("lengthMs")->setValueNotifyingHost (nan);
    p.parameterCache.values[row::reverbType]->store (nan);
    p.parameterCache.values[row::gatePattern]->store (std::numeric_limits<float>::infinity());

    const auto s = p.makeRenderSettings();
    EXPECT_EQ (s, p.makeRenderSettings());
    EXPECT_FLOAT_EQ (s.lengthMs, 1000.0f);
    EXPECT_EQ (s.reverbType, 3);
    EXPECT_EQ (s.gatePattern, 65535);

    idleTicks (p);
    setParameter (p, "shape", 20.0f);
    EXPECT_EQ (nextRenderId (p), first + 1);
}

TEST_F (ProcessorCore, SnapshotRoundsTempoAndClampsIndices)
{
    VesperonProcessor p;
    const struct { double host, snap; } tempos[] { { 120.004, 120.0 }, { 128.125, 128.13 }, { 99.995, 100.0 } };

    for (const auto& t : tempos)
    {
        p.hostBpm.store (t.host);
        EXPECT_DOUBLE_EQ (p.makeRenderSettings().bpm, t.snap) << t.host;
    }

    auto s = p.makeRenderSettings();
    EXPECT_NEAR (s.lengthMs, 1000.0f, 0.001f);
    EXPECT_EQ (s.reverbType, 3);
    EXPECT_EQ (s.lengthSync, 3);
    EXPECT_EQ (s.gatePattern, 65535);
    EXPECT_EQ (s.gateRate, 1);
    EXPECT_EQ (s.tremRate, 2);
    EXPECT_TRUE (s.lengthIsSync);

    setParameter (p, "lengthMode", 1.0f);
    setParameter (p, "lengthSync", 6.0f);
    setParameter (p, "riserOn", 1.0f);
    setParameter (p, "gatePattern", 1234.0f);
    p.hostTimeSignatureNumerator.store (7);
    p.hostTimeSignatureDenominator.store (8);
    p.currentSampleRate.store (44100.0);
    s = p.makeRenderSettings();
    EXPECT_FALSE (s.lengthIsSync);
    EXPECT_EQ (s.lengthSync, 6);
    EXPECT_TRUE (s.riserOn);
    EXPECT_EQ (s.gatePattern, 1234);
    EXPECT_EQ (s.timeSigNumerator, 7);
    EXPECT_EQ (s.timeSigDenominator, 8);
    EXPECT_EQ (s.sampleRate, 44100.0);

    ModuleOrder order { 6, 5, 4, 3, 2, 1, 0 };
    p.setModuleOrder (order);
    EXPECT_EQ (p.makeRenderSettings().moduleOrder, order);
}

TEST_F (ProcessorCore, PrepareToPlayKeepsTheLastValidRate)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    // Each step: the rate the host passes, and the rate the snapshot and the capture use.
    const struct { double given, kept; } steps[] {
        { nan, 48000.0 }, { 0.0, 48000.0 }, { -44100.0, 48000.0 },   // before any valid rate
        { 44100.0, 44100.0 },
        { nan, 44100.0 }, { inf, 44100.0 }, { -inf, 44100.0 }, { 0.0, 44100.0 }, { -1.0, 44100.0 },
        { 96000.0, 96000.0 },
    };

    VesperonProcessor p;
    p.setTake (noiseTake (4800));

    for (const auto& step : steps)
    {
        p.prepareToPlay (step.given, 512);
        EXPECT_EQ (p.makeRenderSettings().sampleRate, step.kept) << step.given;
        EXPECT_EQ (p.inputCapture.getSampleRate(), step.kept) << step.given;
        EXPECT_EQ (p.inputCapture.state.load(), InputCapture::Listening) << step.given;
    }

    // A NaN rate leaves the snapshot equal to itself: ticks post nothing, so the next
    // change is exactly one render later.
    ASSERT_TRUE (test::tickUntil (p, [&] { const auto r = p.getCurrentResult(); return r != nullptr && r->sampleRate == 96000.0; }));
    const int settled = p.getCurrentResult()->renderId;
    p.prepareToPlay (nan, 512);
    idleTicks (p);
    setParameter (p, "shape", 20.0f);
    EXPECT_EQ (nextRenderId (p), settled + 1);
}

TEST_F (ProcessorCore, SetTakeFromBufferMakesAStereoTakeOfAtMostTenSeconds)
{
    VesperonProcessor p;
    juce::AudioBuffer<float> mono (1, 1000);

    for (int i = 0; i < 1000; ++i)
        mono.setSample (0, i, static_cast<float> (i) / 1000.0f);

    p.setTakeFromBuffer (mono, 22050.0);
    auto take = p.getTake();
    ASSERT_NE (take, nullptr);
    EXPECT_EQ (take->buffer.getNumChannels(), 2);
    EXPECT_EQ (take->sampleRate, 22050.0);

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (take->buffer.getSample (1, i), mono.getSample (0, i));

    juce::AudioBuffer<float> wide (4, 8000 * 12);
    wide.clear();
    wide.setSample (1, 5, 0.75f);
    wide.setSample (2, 5, 0.5f);
    p.setTakeFromBuffer (wide, 8000.0);
    take = p.getTake();
    EXPECT_EQ (take->buffer.getNumSamples(), 80000);
    EXPECT_EQ (take->buffer.getSample (1, 5), 0.75f);   // the second channel, not the third

    juce::AudioBuffer<float> empty;
    p.setTakeFromBuffer (empty, 48000.0);
    p.setTakeFromBuffer (mono, std::numeric_limits<double>::quiet_NaN());
    p.setTakeFromBuffer (mono, 0.0);
    EXPECT_EQ (p.getTake(), take);
}

TEST_F (ProcessorCore, ResultsArrivingWithoutATakeAreDroppedAndClearTakeForgetsEverything)
{
    VesperonProcessor p;
    p.setRenderResult (test::makeResult (100, 100, 0, 1));
    EXPECT_EQ (p.getCurrentResult(), nullptr);

    p.setTake (noiseTake (4800));
    p.setRenderResult (test::makeResult (100, 100, 0, 1));
    ASSERT_NE (p.getCurrentResult(), nullptr);
    EXPECT_EQ (p.previewSwellLength.load(), 100);

    p.clearTake();
    EXPECT_EQ (p.getTake(), nullptr);
    EXPECT_EQ (p.getCurrentResult(), nullptr);
    EXPECT_EQ (p.previewSwellLength.load(), 0);
    EXPECT_TRUE (p.previewStopRequested.load());

    p.startPreview();   // nothing to play
    EXPECT_FALSE (p.previewStartRequested.load());
}

TEST_F (ProcessorCore, StatePropertiesAreNormalisedAndOnlyTheOrderIsUndoable)
{
    VesperonProcessor p;
    auto& root = p.parameters.state;
    EXPECT_EQ (root.getProperty ("effectOrder").toString(), "riser,sat,sweep,mod,trem,gate,freeze");
    EXPECT_EQ (root.getProperty ("dragMode").toString(), "swell");
    EXPECT_FALSE (p.dragsSwellAndPhrase());

    const struct { const char* order; const char* mode; const char* wantOrder; const char* wantMode; } cases[] {
        { "gate,gate,wobble", "phrase", "gate,riser,sat,sweep,mod,trem,freeze", "swell" },
        { "", "swellAndPhrase", "riser,sat,sweep,mod,trem,gate,freeze", "swellAndPhrase" },
        { " FREEZE ,riser", "SwellAndPhrase", "freeze,riser,sat,sweep,mod,trem,gate", "swell" },
    };

    for (const auto& c : cases)
    {
        root.setProperty ("effectOrder", c.order, nullptr);
        root.setProperty ("dragMode", c.mode, nullptr);
        p.normaliseStateProperties();
        EXPECT_EQ (root.getProperty ("effectOrder").toString(), c.wantOrder);
        EXPECT_EQ (root.getProperty ("dragMode").toString(), c.wantMode);
    }

    root.removeProperty ("dragMode", nullptr);
    EXPECT_FALSE (p.dragsSwellAndPhrase());
    p.normaliseStateProperties();
    p.undoManager.clearUndoHistory();

    p.setDragMode (true);
    EXPECT_TRUE (p.dragsSwellAndPhrase());
    EXPECT_FALSE (p.undoManager.canUndo());

    const auto before = p.getModuleOrder();
    p.undoManager.beginNewTransaction ("Effect order");
    p.setModuleOrder (before);
    EXPECT_FALSE (p.undoManager.canUndo());   // the same order adds no step

    p.undoManager.beginNewTransaction ("Effect order");
    p.setModuleOrder ({ 3, 1, 2, 0, 4, 5, 6 });
    EXPECT_EQ (root.getProperty ("effectOrder").toString(), "mod,sat,sweep,riser,trem,gate,freeze");
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (p.getModuleOrder(), before);
    EXPECT_TRUE (p.dragsSwellAndPhrase());
}

TEST_F (ProcessorCore, InstancesAreCounted)
{
    const int base = VesperonProcessor::instanceCount.load();
    {
        VesperonProcessor a;
        {
            VesperonProcessor b;
            EXPECT_EQ (VesperonProcessor::instanceCount.load(), base + 2);
        }
        EXPECT_EQ (VesperonProcessor::instanceCount.load(), base + 1);
    }
    EXPECT_EQ (VesperonProcessor::instanceCount.load(), base);
}

// The memory renders keep for the next render belongs to the process, like the
// editor's caches: it goes with the last instance, also with one still rendering, and
// the renders of an instance made after it keep memory again.
TEST_F (ProcessorCore, LastInstanceGivesBackTheMemoryRendersKept)
{
    ASSERT_EQ (VesperonProcessor::instanceCount.load(), 0);
    auto first = std::make_unique<VesperonProcessor>();
    auto second = std::make_unique<VesperonProcessor>();

    first->setTake (noiseTake (48000));
    ASSERT_NE (nextRenderId (*first), 0);
    EXPECT_GT (RenderMemory::bytesKept(), 0u);

    first.reset();
    EXPECT_GT (RenderMemory::bytesKept(), 0u);

    second->setTake (noiseTake (480000));   // ten seconds: still rendering as it goes
    second.reset();
    EXPECT_EQ (RenderMemory::blocksKept(), 0u);
    EXPECT_EQ (RenderMemory::bytesKept(), 0u);

    auto later = std::make_unique<VesperonProcessor>();
    later->setTake (noiseTake (48000));
    ASSERT_NE (nextRenderId (*later), 0);
    EXPECT_GT (RenderMemory::bytesKept(), 0u);
    later.reset();
    EXPECT_EQ (RenderMemory::bytesKept(), 0u);
}

// The host may call state functions on its own thread while the wrapper's message
// thread runs our timer; both sides must leave the take and result consistent.
TEST_F (ProcessorCore, HostThreadStateCallsAndTimerTicksDoNotRace)
{
    VesperonProcessor p;
    p.setTake (noiseTake (4800));
    std::atomic<bool> hostDone { false };

    std::thread host ([&]
    {
        juce::MemoryBlock state;

        for (int i = 0; i < 50; ++i)
        {
            p.getStateInformation (state);
            p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            p.setCurrentProgram (i % 3);
            p.parameters.getParameter ("width")->setValueNotifyingHost (static_cast<float> (i % 10) / 10.0f);
        }

        hostDone.store (true);
    });

    // The wrapper's message thread keeps ticking for as long as the host is busy.
    for (int i = 0; ! hostDone.load(); ++i)
    {
        p.timerCallback();

        if (i % 50 == 0)
            p.setTake (noiseTake (2400 + i % 7));
    }

    host.join();
    EXPECT_NE (p.getTake(), nullptr);
}
