// Programs and the saved state through the built bundle, as a host drives them.
#include "HostSupport.h"

#include <cmath>

namespace vesperon::hosttest
{
namespace
{

// The program names in list order; each index i is compared with getProgramName (i), so this order
// must match the plug-in's program list.
const char* const factoryNames[] {
    "Classic Plate", "Short Room Suck", "Long Hall Swell", "Cathedral Rise", "Ghost Vocal", "Breath In",
    "Wide Lead Intro", "Snare Suck", "Riser Up", "Tape Rewind", "Dark Lift", "Stutter Swell", "Pulse Gate",
    "Shimmer Drift",
};

// Finds the row whose "id" property equals id; when no row matches, the invalid child yields empty
// text, which getFloatValue reads as 0.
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
    // The 36 rows of the parameter table, then Bypass and Program, make 38.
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
    // Each poll runs one silent block before reading the saved state, so the plug-in keeps getting
    // processing calls while the test waits for "program" to reach 7.
    ASSERT_TRUE (pumpUntil ([&]
    {
        runBlock (*plugin);
        session = sessionOf (stateOf (*plugin));
        return (int) session.getProperty ("program") == 7;
    })) << "the program change never reached the plug-in";

    const auto parameters = session.getChildWithName ("PARAMETERS");
    // The session stores plain values rather than normalised ones, as satDrive's 35 shows.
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
    // A normalised 0.3; the session is expected to store it as the plain value 30.
    shape->setValueNotifyingHost (0.3f);
    runBlock (*first);

    // Everything the host cannot set through parameters goes in through a state.
    auto session = sessionOf (stateOf (*first));
    ASSERT_TRUE (session.isValid());
    auto parameters = session.getChildWithName ("PARAMETERS");
    // Expected back as "gate,trem,riser,sat,sweep,mod,freeze": lower-cased, spaces dropped, the
    // named effects first and the rest appended.
    parameters.setProperty ("effectOrder", "Gate , TREM", nullptr);
    parameters.setProperty ("dragMode", "swellAndPhrase", nullptr);
    session.setProperty ("editorScale", 1.5, nullptr);
    session.setProperty ("previewLoop", true, nullptr);
    session.setProperty ("selectedEffect", 2, nullptr);
    // The second COMPARE slot's first child holds its own parameter rows; its width of 150 must
    // survive apart from the live parameters.
    session.getChildWithName ("COMPARE").getChild (1).getChild (0)
        .getChildWithProperty ("id", "width").setProperty ("value", 150.0, nullptr);

    constexpr int frames = 4800;
    const auto take = takeTree (frames, 44100.0, [] (int i) { return 20000.0 * std::sin (0.05 * i); });
    // A copy goes in, so take keeps its own pcm16 text for the exact comparison after the restore.
    session.appendChild (take.createCopy(), nullptr);

    // Empty when the host state has no XML or no IComponent element, which the assertion below
    // catches.
    const auto crafted = withPluginBytes (stateOf (*first), containerOf (session));
    ASSERT_FALSE (crafted.isEmpty());
    // The state is read back after loading, so expected is what the first instance made of the
    // crafted session, and the comparison checks only the transfer.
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
    // The samples are stored as 16-bit values, so the base-64 text itself must match.
    EXPECT_EQ (restoredTake["pcm16"].toString(), take["pcm16"].toString()) << "16-bit samples come back exactly";

    auto* restoredShape = second->getParameters()[5];
    // Polled, because the host-side parameter objects take a while to refresh after a state load.
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (restoredShape->getValue() - 0.3f) < 1.0e-4f; }))
        << restoredShape->getValue();
}

} // namespace
} // namespace vesperon::hosttest
