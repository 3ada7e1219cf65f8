// A new user's first ten minutes, through the built bundle's editor in a real window
// under Xvfb, with the host's audio thread running: a phrase captured while the
// transport rolls, PLAY, a knob turned with the pointer, the swell dragged onto a GTK
// track, a preset saved, A/B, and the editor closed and opened again.
#include "ClipFiles.h"
#include "HostAudio.h"
#include "HostedEditor.h"
#include "PluginWindows.h"

#include <atomic>
#include <cmath>

using namespace vesperon;
using namespace vesperon::hosttest;
using namespace vesperon::hosttest::editorPoints;

namespace
{
namespace x11 = test::x11;

const juce::File pictureFolder { VESPERON_HOST_PICTURES_DIR };

class HostRoad : public HostedEditorTest
{
protected:
    float playPreview (HostAudio& audio)
    {
        return hosttest::playPreview (audio, [this] { x11::click (window->at (playButton)); });
    }

    juce::AudioProcessorParameter& parameter (int index) { return *instance->getParameters()[index]; }

    // The level in dB of a plain value of the "Level" parameter (-24 to +6 dB, linear).
    static float levelDb (float normalised) { return -24.0f + 30.0f * normalised; }

    juce::Image grabEditor (const juce::String& picture)
    {
        x11::movePointer (window->at (canvasMargin));
        test::pumpFor (300);
        const auto png = pictureFolder.getChildFile (picture);
        return x11::grabWindow (window->windowId(), png) ? juce::ImageFileFormat::loadFrom (png) : juce::Image();
    }
};
}

TEST_F (HostRoad, FirstTenMinutesOfANewUser)
{
    openEditor();
    test::GtkDndWindow track ("target", trackArea, home.getChildFile ("track.log"));
    ASSERT_TRUE (track.waitUntilReady());
    HostAudio audio (*instance);

    // The transport rolls with a phrase on the track; the plug-in captures it.
    audio.playPhrase();
    ASSERT_TRUE (pumpUntil ([&] { return ! audio.transportRolls(); }, 20000));
    ASSERT_TRUE (pumpUntil ([&] { return sessionOf (stateOf (*instance)).getChildWithName ("TAKE").isValid(); }, 10000))
        << "the phrase never became the take";

    // PLAY: the preview sounds through the host's output, the swell at its level of
    // 0 dB peaking at 0.5.
    auto& level = parameter (7);
    ASSERT_EQ (level.getName (64), "Level");
    const float before = playPreview (audio);
    ASSERT_GT (before, 0.3f) << "no preview in the host's output";
    EXPECT_LT (before, 0.5f + 2.0f * HostAudio::phrasePeak);
    grabEditor ("host-road-render.png");

    // LEVEL turned up with the pointer; the preview follows the new render.
    const auto levelBefore = level.getValue();
    const auto knob = window->at (levelKnob);
    ASSERT_TRUE (x11::drag (knob, knob - juce::Point<int> (0, 33), 11));
    ASSERT_TRUE (pumpUntil ([&] { return level.getValue() > levelBefore + 0.05f; }, 10000)) << level.getValue();
    const auto gain = std::pow (10.0f, (levelDb (level.getValue()) - levelDb (levelBefore)) / 20.0f);
    float after = 0.0f;

    for (int attempt = 0; attempt < 10 && std::abs (after / before - gain) > 0.15f * gain; ++attempt)
        after = playPreview (audio);

    EXPECT_NEAR (after / before, gain, 0.15f * gain) << "before " << before << ", after " << after;

    // The swell dragged onto the track: one 24-bit WAV of the new render, one second long.
    ASSERT_TRUE (dragUntilDropped (track, window->at (swellBody), trackArea.getCentre()));
    const auto uris = track.droppedUris();
    ASSERT_FALSE (uris.isEmpty());
    EXPECT_EQ (uris.size(), track.drops()) << "one URI a drop: " << uris.joinIntoString (" ");
    const auto clipFile = fileOfUri (uris[0]);
    EXPECT_TRUE (clipFile.isAChildOf (home.getChildFile ("Music/Ulvak Vazerivavur/The Vesperon/Renders"))) << uris[0];
    const auto clip = readWithSndfile (clipFile);
    EXPECT_EQ (clip.subtype, SF_FORMAT_PCM_24);
    EXPECT_EQ (clip.rate, 48000);
    EXPECT_EQ (clip.channels, 2);
    EXPECT_EQ (clip.frames, 48000);
    EXPECT_NEAR (clip.peak, 0.5f * gain, 0.01f);

    // SAVE AS... in the browser, a name typed in the dialog: the preset holds the level.
    ASSERT_NO_FATAL_FAILURE (saveThroughTheDialog (window->at (presetButton), "First Swell", pictureFolder));
    ASSERT_TRUE (pumpUntil ([] { return presetFile ("First Swell").existsAsFile(); }, 10000));
    const auto saved = juce::parseXML (presetFile ("First Swell"));
    ASSERT_NE (saved, nullptr);
    const auto* savedLevel = saved->getChildByAttribute ("id", "level");
    ASSERT_NE (savedLevel, nullptr);
    EXPECT_NEAR (savedLevel->getDoubleAttribute ("value"), levelDb (level.getValue()), 0.01);

    // B holds the sound the instance started with, A the one made here.
    const auto turned = level.getValue();
    ASSERT_TRUE (x11::click (window->at (slotBButton)));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (level.getValue() - levelBefore) < 1.0e-5f; }, 10000)) << level.getValue();
    ASSERT_TRUE (x11::click (window->at (slotAButton)));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (level.getValue() - turned) < 1.0e-5f; }, 10000)) << level.getValue();

    // Closed and opened again: the same size (openEditor checks it), the same state,
    // the same picture.
    const auto shown = grabEditor ("host-road-before-closing.png");
    const auto session = sessionOf (stateOf (*instance)).toXmlString();
    closeEditor();
    test::pumpFor (300);
    openEditor();
    const auto reopened = grabEditor ("host-road-reopened.png");
    EXPECT_EQ (sessionOf (stateOf (*instance)).toXmlString(), session);
    const auto difference = test::comparePictures (shown, reopened);
    EXPECT_TRUE (difference.sameSize);
    EXPECT_LT (difference.farPixelFraction, 0.01) << difference.meanChannelDifference;
}
