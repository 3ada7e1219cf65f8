// Whether the host learns that its project changed, through the built bundle: a change
// of the plug-in's state that is not a parameter reaches JUCE's hosting as the VST 3
// "dirty" signal (IComponentHandler2::setDirty), which it hands to its listeners as a
// non-parameter state change.
#include "HostSupport.h"

#include <atomic>
#include <cmath>

namespace vesperon::hosttest
{
namespace
{

// A transport with a position in every block, as Ardour 7 gives one.
struct Transport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing.load());
        info.setBpm (120.0);
        info.setTimeInSamples (0);
        return info;
    }

    std::atomic<bool> playing { false };
};

class HostSession : public HostTest
{
protected:
    // Blocks of a phrase while the transport rolls, or of silence while it stands.
    static void runBlocks (juce::AudioPluginInstance& plugin, Transport& transport, int count, bool rolling)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        transport.playing = rolling;

        for (int b = 0; b < count; ++b)
        {
            for (int i = 0; i < block; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, rolling ? 0.3f * std::sin (0.03f * (float) (b * block + i)) : 0.0f);

            plugin.processBlock (buffer, midi);
        }
    }

    // The notices while the plug-in runs for a while with nothing changing.
    static int noticesWhileIdle (juce::AudioPluginInstance& plugin, Transport& transport, ProjectChangedNotices& notices)
    {
        const auto before = notices.count.load();
        pumpUntil ([&] { runBlocks (plugin, transport, 1, false); return false; }, 1000);
        return notices.count.load() - before;
    }
};

TEST_F (HostSession, ACapturedTakeMarksTheProjectModifiedAndTheHostsOwnCallsDoNot)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    Transport transport;
    plugin->setPlayHead (&transport);
    ProjectChangedNotices notices;
    plugin->addListener (&notices);

    EXPECT_EQ (noticesWhileIdle (*plugin, transport, notices), 0) << "a new instance";

    // The host's own calls: a project with a take opened, a program chosen, a project
    // without a take opened.
    changeSession (*plugin, [] (juce::ValueTree& session)
    {
        session.appendChild (takeTree (4800, 48000.0, [] (int i) { return 8000.0 * std::sin (0.02 * i); }), nullptr);
        session.getChildWithName ("PARAMETERS").setProperty ("effectOrder", "gate,sat", nullptr);
    });
    ASSERT_TRUE (sessionOf (stateOf (*plugin)).getChildWithName ("TAKE").isValid());
    EXPECT_EQ (noticesWhileIdle (*plugin, transport, notices), 0) << "a project opened";

    plugin->setCurrentProgram (4);
    EXPECT_EQ (noticesWhileIdle (*plugin, transport, notices), 0) << "a program chosen";

    changeSession (*plugin, [] (juce::ValueTree& session) { session.removeChild (session.getChildWithName ("TAKE"), nullptr); });
    ASSERT_FALSE (sessionOf (stateOf (*plugin)).getChildWithName ("TAKE").isValid());
    EXPECT_EQ (noticesWhileIdle (*plugin, transport, notices), 0) << "a project without a take opened";

    // A phrase played while the transport rolls, then the stop: the plug-in's new take.
    runBlocks (*plugin, transport, 40, true);
    runBlocks (*plugin, transport, 1, false);
    EXPECT_TRUE (pumpUntil ([&] { return notices.count.load() > 0; }, 10000)) << "the host never heard of the captured take";
    EXPECT_TRUE (sessionOf (stateOf (*plugin)).getChildWithName ("TAKE").isValid());
    EXPECT_EQ (notices.count.load(), 1);
    EXPECT_EQ (noticesWhileIdle (*plugin, transport, notices), 0) << "after the capture";

    plugin->removeListener (&notices);
    plugin->setPlayHead (nullptr);
}

} // namespace
} // namespace vesperon::hosttest
