// Programs and the saved state through the built bundle, as a host drives them.
#include "HostSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace vesperon::hosttest
{
namespace
{

const char* const factoryNames[] {
    "Classic Plate", "Short Room Suck", "Long Hall Swell", "Cathedral Rise", "Ghost Vocal", "Breath In",
    "Wide Lead Intro", "Snare Suck", "Riser Up", "Tape Rewind", "Dark Lift", "Stutter Swell", "Pulse Gate",
    "Shimmer Drift",
};

juce::String paramValue (const juce::ValueTree& parameters, const char* id)
{
    return parameters.getChildWithProperty ("id", id).getProperty ("value").toString();
}

class HostState : public HostTest {};

TEST_F (HostState, FactoryPresetsAreTheProgramList)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 14);

    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (plugin->getProgramName (i), factoryNames[i]) << i;

    EXPECT_EQ (plugin->getCurrentProgram(), 0);

    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 38);
    EXPECT_EQ (params[36]->getName (64), "Bypass");
    EXPECT_EQ (params[37]->getName (64), "Program");
}

TEST_F (HostState, ProgramChangeLoadsThePreset)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->setCurrentProgram (7);   // "Snare Suck"

    // Checked through the state: host-side parameter objects refresh late.
    juce::ValueTree session;
    ASSERT_TRUE (pumpUntil ([&]
    {
        runBlock (*plugin);
        session = sessionOf (stateOf (*plugin));
        return (int) session.getProperty ("program") == 7;
    })) << "the program change never reached the plug-in";

    const auto parameters = session.getChildWithName ("PARAMETERS");
    EXPECT_EQ (paramValue (parameters, "lowCut").getFloatValue(), 3.0f);
    EXPECT_EQ (paramValue (parameters, "satOn").getFloatValue(), 1.0f);
    EXPECT_EQ (paramValue (parameters, "satDrive").getFloatValue(), 35.0f);
    EXPECT_EQ (paramValue (parameters, "reverbType").getFloatValue(), 0.0f);
    EXPECT_EQ (paramValue (parameters, "captureOn").getFloatValue(), 1.0f);
    EXPECT_EQ (plugin->getCurrentProgram(), 7);
}

TEST_F (HostState, StateTravelsBetweenTwoInstances)
{
    auto first = load();
    ASSERT_NE (first, nullptr);

    auto* shape = first->getParameters()[5];
    ASSERT_EQ (shape->getName (64), "Shape");
    shape->setValueNotifyingHost (0.3f);
    runBlock (*first);

    // Everything the host cannot set through parameters goes in through a state.
    auto session = sessionOf (stateOf (*first));
    ASSERT_TRUE (session.isValid());
    auto parameters = session.getChildWithName ("PARAMETERS");
    parameters.setProperty ("effectOrder", "Gate , TREM", nullptr);
    parameters.setProperty ("dragMode", "swellAndPhrase", nullptr);
    session.setProperty ("editorScale", 1.5, nullptr);
    session.setProperty ("previewLoop", true, nullptr);
    session.setProperty ("selectedEffect", 2, nullptr);
    session.getChildWithName ("COMPARE").getChild (1).getChild (0)
        .getChildWithProperty ("id", "width").setProperty ("value", 150.0, nullptr);

    constexpr int frames = 4800;
    const auto take = takeTree (frames, 44100.0, [] (int i) { return 20000.0 * std::sin (0.05 * i); });
    session.appendChild (take.createCopy(), nullptr);

    const auto crafted = withPluginBytes (stateOf (*first), containerOf (session));
    ASSERT_FALSE (crafted.isEmpty());
    first->setStateInformation (crafted.getData(), (int) crafted.getSize());
    const auto saved = stateOf (*first);
    const auto expected = sessionOf (saved);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restored = sessionOf (stateOf (*second));

    EXPECT_TRUE (restored.isEquivalentTo (expected)) << restored.toXmlString().substring (0, 600);

    const auto restoredParameters = restored.getChildWithName ("PARAMETERS");
    EXPECT_EQ (restoredParameters["effectOrder"].toString(), "gate,trem,riser,sat,sweep,mod,freeze");
    EXPECT_EQ (restoredParameters["dragMode"].toString(), "swellAndPhrase");
    EXPECT_NEAR (paramValue (restoredParameters, "shape").getFloatValue(), 30.0f, 0.01f);
    EXPECT_EQ ((double) restored["editorScale"], 1.5);
    EXPECT_TRUE ((bool) restored["previewLoop"]);
    EXPECT_EQ ((int) restored["selectedEffect"], 2);
    EXPECT_EQ (paramValue (restored.getChildWithName ("COMPARE").getChild (1).getChild (0), "width").getFloatValue(), 150.0f);

    const auto restoredTake = restored.getChildWithName ("TAKE");
    EXPECT_EQ ((int) restoredTake["length"], frames);
    EXPECT_EQ ((double) restoredTake["sampleRate"], 44100.0);
    EXPECT_EQ (restoredTake["pcm16"].toString(), take["pcm16"].toString()) << "16-bit samples come back exactly";

    auto* restoredShape = second->getParameters()[5];
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (restoredShape->getValue() - 0.3f) < 1.0e-4f; }))
        << restoredShape->getValue();
}

// A host that left every parameter anywhere, between steps too, restores a saved
// state: each parameter reads back exactly as it was saved.
TEST_F (HostState, AStateLoadPutsEveryParameterBackExactly)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    constexpr int ours = 36;   // then "Bypass" and "Program", the wrapper's
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), ours + 2);

    plugin->setCurrentProgram (9);
    ASSERT_TRUE (pumpUntil ([&] { return (int) sessionOf (stateOf (*plugin)).getProperty ("program") == 9; }));
    const auto saved = stateOf (*plugin);

    // Host-side parameter objects refresh late after a program change; a state load
    // reads them all back at once.
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    std::vector<float> expected;

    for (int i = 0; i < ours; ++i)
        expected.push_back (params[i]->getValue());

    for (int seed = 1; seed <= 5; ++seed)
    {
        juce::Random random (seed);

        for (int i = 0; i < ours; ++i)
            params[i]->setValueNotifyingHost (random.nextFloat());

        runBlock (*plugin);
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());

        for (int i = 0; i < ours; ++i)
            EXPECT_EQ (params[i]->getValue(), expected[(size_t) i]) << "seed " << seed << ": " << params[i]->getName (64);
    }
}

// As a host was seen to crash the plug-in: one host thread loads states and changes
// programs, another automates every 200 microseconds, the plug-in's message thread
// runs on its own, and the host's message loop runs here.
TEST_F (HostState, StateLoadsOnAHostThreadAgainstAutomation)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto first = stateOf (*plugin);

    auto session = sessionOf (first);
    auto parameters = session.getChildWithName ("PARAMETERS");
    parameters.setProperty ("effectOrder", "freeze,gate,trem,mod,sweep,sat,riser", nullptr);
    parameters.getChildWithProperty ("id", "width").setProperty ("value", 150.0, nullptr);
    parameters.getChildWithProperty ("id", "riserOn").setProperty ("value", 1.0, nullptr);
    session.setProperty ("selectedEffect", 3, nullptr);
    const auto second = withPluginBytes (first, containerOf (session));
    ASSERT_FALSE (second.isEmpty());

    const auto& params = plugin->getParameters();
    std::atomic<bool> automationDone { false }, hostDone { false };

    std::thread automation ([&]
    {
        juce::Random random (9);

        for (int i = 0; i < 1500; ++i)
        {
            params[1 + i % 35]->setValueNotifyingHost (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        automationDone = true;
    });

    std::thread host ([&]
    {
        for (int i = 0; i < 100; ++i)
        {
            const auto& state = i % 2 == 0 ? first : second;
            plugin->setStateInformation (state.getData(), (int) state.getSize());

            if (i % 3 == 0)
                plugin->setCurrentProgram (i % 14);
        }

        while (! automationDone)
            std::this_thread::yield();

        plugin->setStateInformation (second.getData(), (int) second.getSize());
        hostDone = true;
    });

    while (! hostDone)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    automation.join();
    host.join();

    const auto reported = sessionOf (stateOf (*plugin));
    EXPECT_TRUE (reported.isEquivalentTo (sessionOf (second))) << reported.toXmlString().substring (0, 600);
}

} // namespace
} // namespace vesperon::hosttest
