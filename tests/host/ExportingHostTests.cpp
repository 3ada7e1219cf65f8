// The bundle in a host that exports the framework's symbols from its own program, as a
// host built on the framework and linked with -rdynamic does (and as a process does
// once it has loaded another plug-in built on the framework globally). The dynamic
// linker looks in the program first, so whatever the bundle exported or looked up
// by name was bound to the host's copy: such a host hung creating the plug-in.
//
// This program is linked with its framework's symbols exported; each step runs under
// a watchdog, so that a hang fails the case instead of stalling the run.
#include "HangWatchdog.h"
#include "HostAudio.h"
#include "HostedEditor.h"

#include <cmath>

#include <dlfcn.h>

using namespace vesperon;
using namespace vesperon::hosttest;

namespace
{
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

    HostAudio audio (*instance);
    float peak = 0.0f;
    {
        const test::HangWatchdog watchdog ("rendering the take and playing its preview");
        peak = playPreview (audio, [this] { test::x11::click (window->at (editorPoints::playButton)); });
    }

    EXPECT_GT (peak, 0.3f) << "no preview of a rendered swell in the host's output";
    EXPECT_LT (peak, 0.5f + 2.0f * phrasePeak);

    {
        const test::HangWatchdog watchdog ("closing the editor");
        closeEditor();
        test::pumpFor (300);
    }
}
