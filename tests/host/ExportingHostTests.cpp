// The bundle in a host that exports the framework's symbols from its own program, as a
// host built on the framework and linked with -rdynamic does (and as a process does
// once it has loaded another plug-in built on the framework globally). The dynamic
// linker looks in the program first, so whatever the bundle exported or looked up
// by name was bound to the host's copy: such a host hung creating the plug-in.
//
// This program is linked with its framework's symbols exported; each step runs under
// a watchdog, so that a hang fails the case instead of stalling the run.
#include "HangWatchdog.h"
#include "HostedEditor.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <dlfcn.h>

using namespace vesperon;
using namespace vesperon::hosttest;

namespace
{
// The host's audio thread: silent blocks with no transport, so that whatever the
// output carries is the plug-in's preview; its loudest sample is kept, and how many
// blocks ago it was last heard.
class PreviewOutput : public juce::Thread
{
public:
    explicit PreviewOutput (juce::AudioPluginInstance& p) : juce::Thread ("host audio"), plugin (p) { startThread(); }
    ~PreviewOutput() override { stopThread (10000); }

    float peak() const { return loudest.load(); }
    bool endedAfterSounding() const { return loudest.load() > 0.01f && quietBlocks.load() > 50; }

private:
    void run() override
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        while (! threadShouldExit())
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            const auto heard = buffer.getMagnitude (0, block);
            loudest = std::max (loudest.load(), heard);
            quietBlocks = heard > 1.0e-3f ? 0 : quietBlocks + 1;
            wait (10);
        }
    }

    static constexpr int block = 512;
    juce::AudioPluginInstance& plugin;
    std::atomic<float> loudest { 0.0f };
    std::atomic<int> quietBlocks { 0 };
};

class ExportingHost : public HostedEditorTest
{
protected:
    static void SetUpTestSuite() { useHome ("vesperon-exporting-host"); }

    void SetUp() override
    {
        // Without its framework in the program's exports this host would prove nothing.
        ASSERT_NE (::dlsym (RTLD_DEFAULT, "_ZN4juce14MessageManager11getInstanceEv"), nullptr)
            << "this program does not export its framework's symbols";

        const test::HangWatchdog watchdog ("creating the plug-in in a host that exports the framework");
        HostedEditorTest::SetUp();
    }

    void TearDown() override
    {
        const test::HangWatchdog watchdog ("closing the editor and releasing the plug-in");
        HostedEditorTest::TearDown();
    }
};
}

TEST_F (ExportingHost, LoadsTheBundleOpensAndClosesItsEditorAndRendersATake)
{
    {
        const test::HangWatchdog watchdog ("opening the editor");
        openEditor();
    }
    ASSERT_FALSE (HasFatalFailure());

    // A second of a decaying tone peaking at 0.1, as a saved take: the plug-in renders
    // its swell, and PLAY (nothing before the render is in) sounds the swell, whose
    // peak at a level of 0 dB is 0.5, then the phrase.
    constexpr float phrasePeak = 0.1f;
    changeSession (*instance, [] (juce::ValueTree& session)
    {
        session.appendChild (takeTree (48000, 48000.0, [] (int i)
        {
            return phrasePeak * 32767.0 * std::exp (-4.0e-4 * i) * std::sin (0.031 * i);
        }), nullptr);
    });

    PreviewOutput output (*instance);
    {
        const test::HangWatchdog watchdog ("rendering the take and playing its preview");

        for (int attempt = 0; attempt < 20 && output.peak() <= 0.01f; ++attempt)
        {
            test::x11::click (window->at (editorPoints::playButton));
            pumpUntil ([&] { return output.peak() > 0.01f; }, 3000);
        }

        pumpUntil ([&] { return output.endedAfterSounding(); }, 20000);
    }

    EXPECT_GT (output.peak(), 0.3f) << "no preview of a rendered swell in the host's output";
    EXPECT_LT (output.peak(), 0.5f + 2.0f * phrasePeak);

    {
        const test::HangWatchdog watchdog ("closing the editor");
        closeEditor();
        test::pumpFor (300);
    }
}
