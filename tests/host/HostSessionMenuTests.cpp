// A phrase file loaded and the take cleared from the main menu of the built bundle's
// editor, and CAPTURE switched, in a real window under Xvfb: each marks the host's
// project as modified, as the VST 3 "dirty" signal that JUCE's hosting hands to its
// listeners.
#include "HostedEditor.h"
#include "PluginWindows.h"

#include <cstdlib>

using namespace vesperon;
using namespace vesperon::hosttest;
using namespace vesperon::hosttest::editorPoints;

namespace
{
namespace x11 = test::x11;

const juce::File pictureFolder { VESPERON_HOST_PICTURES_DIR };

using HostSessionMenu = HostedEditorTest;
}

// "LOAD AUDIO FILE..." opens the system's file dialog, here a stand-in for zenity (the
// dialog the framework runs on Linux) that answers with a phrase written by sox.
TEST_F (HostSessionMenu, FileLoadedAndTakeClearedMarkTheProjectModified)
{
    const auto phrase = home.getChildFile ("phrase.wav");
    ASSERT_TRUE (x11::runTool ({ "sox", "-n", "-r", "44100", "-b", "16", phrase.getFullPathName(),
                                 "synth", "0.5", "pluck", "220", "fade", "0", "0.5", "0.3" }).ok);

    const auto bin = home.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto zenity = bin.getChildFile ("zenity");
    ASSERT_TRUE (zenity.replaceWithText ("#!/bin/sh\nprintf '%s\\n' '" + phrase.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (zenity.setExecutePermission (true));
    const juce::String path (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);

    ProjectChangedNotices notices;
    instance->addListener (&notices);
    const auto hasTake = [this] { return sessionOf (stateOf (*instance)).getChildWithName ("TAKE").isValid(); };

    openEditor();
    test::pumpFor (1000);
    EXPECT_EQ (notices.count.load(), 0) << "opening the editor changes nothing";
    ASSERT_FALSE (hasTake());

    const auto loadMenu = openMenu (window->at (menuButton), pictureFolder.getChildFile ("host-session-menu.png"));
    ASSERT_TRUE (loadMenu.has_value());
    ASSERT_EQ (loadMenu->rows.size(), 8u);
    ASSERT_TRUE (clickMenuEntry (loadMenu->rowCentre (0)));   // LOAD AUDIO FILE...
    ASSERT_TRUE (pumpUntil (hasTake, 10000)) << "the chosen file never became the take";
    EXPECT_TRUE (pumpUntil ([&] { return notices.count.load() > 0; }, 5000)) << "the host never heard of the loaded file";
    ::setenv ("PATH", path.toRawUTF8(), 1);

    test::pumpFor (500);
    EXPECT_EQ (notices.count.load(), 1);
    ASSERT_TRUE (pumpUntil ([] { return menuWindows().isEmpty(); }, 10000));

    const auto clearMenu = openMenu (window->at (menuButton), pictureFolder.getChildFile ("host-session-menu-with-take.png"));
    ASSERT_TRUE (clearMenu.has_value());
    ASSERT_EQ (clearMenu->rows.size(), 8u);
    ASSERT_TRUE (clickMenuEntry (clearMenu->rowCentre (1)));  // CLEAR TAKE
    ASSERT_TRUE (pumpUntil ([&] { return ! hasTake(); }, 10000)) << "CLEAR TAKE left the take";
    EXPECT_TRUE (pumpUntil ([&] { return notices.count.load() > 1; }, 5000)) << "the host never heard of the cleared take";

    test::pumpFor (500);
    EXPECT_EQ (notices.count.load(), 2);
    instance->removeListener (&notices);
}

// "Capture" is the one parameter a host may not automate, so a host need not count its
// edits as changes of the project: the click tells the host itself. The host's own set
// of it is the host's, and tells it nothing.
TEST_F (HostSessionMenu, CaptureSwitchedInTheEditorMarksTheProjectModifiedAndTheHostsOwnSetDoesNot)
{
    auto* capture = instance->getParameters()[0];
    ASSERT_EQ (capture->getName (64), "Capture");
    ASSERT_GE (capture->getValue(), 0.5f);
    const auto storedCapture = [this]
    {
        return sessionOf (stateOf (*instance)).getChildWithName ("PARAMETERS")
                   .getChildWithProperty ("id", "captureOn").getProperty ("value").toString().getFloatValue();
    };

    ProjectChangedNotices notices;
    instance->addListener (&notices);
    openEditor();
    test::pumpFor (1000);
    EXPECT_EQ (notices.count.load(), 0) << "opening the editor changes nothing";

    // CAPTURE, the first control of the transport row.
    ASSERT_TRUE (x11::click (window->at ({ 71, 325 })));
    ASSERT_TRUE (pumpUntil ([&] { return storedCapture() < 0.5f; }, 5000)) << "the click never switched Capture off";
    EXPECT_TRUE (pumpUntil ([&] { return notices.count.load() > 0; }, 5000)) << "the host never heard of CAPTURE switched off";
    test::pumpFor (500);
    EXPECT_EQ (notices.count.load(), 1);

    capture->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return storedCapture() >= 0.5f; }, 5000)) << "the host's set never reached the plug-in";
    test::pumpFor (1000);
    EXPECT_EQ (notices.count.load(), 1) << "the host's own set of Capture";
    instance->removeListener (&notices);
}
