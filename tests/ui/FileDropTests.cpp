// Files dropped on the editor and the chooser's result, on a real processor with the
// user folders in a scratch place and phrases written by sox.
#include "EditorTestSupport.h"
#include "VesperonEditor.h"

#include <gtest/gtest.h>

using namespace vesperon;

namespace
{
// Counts the gestures and values a host sees for one parameter.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    int begins = 0, ends = 0;
    std::vector<float> values;
};

bool soxWrite (const juce::File& file, const juce::String& format = {})
{
    juce::ChildProcess sox;
    juce::StringArray args { "sox", "-n", "-r", "44100", "-b", "16" };

    if (format.isNotEmpty())
        args.addArray ({ "-t", format });

    args.addArray ({ file.getFullPathName(), "synth", "0.5", "pluck", "220", "fade", "0", "0.5", "0.3" });
    return sox.start (args) && sox.waitForProcessToFinish (60000) && sox.getExitCode() == 0 && file.existsAsFile();
}

struct FileDrop : ::testing::Test
{
    test::ScratchUserFolders folders;
    const juce::File drops = folders.root.getChildFile ("drops");
    std::unique_ptr<VesperonProcessor> processor = std::make_unique<VesperonProcessor>();
    std::unique_ptr<VesperonEditor> editor { static_cast<VesperonEditor*> (processor->createEditorIfNeeded()) };
    juce::RangedAudioParameter* capture = processor->parameters.getParameter (getParameterSpec (row::captureOn).id);

    void SetUp() override
    {
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (drops.createDirectory());
    }

    juce::File phrase (const juce::String& name)
    {
        auto file = drops.getChildFile (name);
        EXPECT_TRUE (soxWrite (file, name.endsWithIgnoreCase (".wav") ? "wav" : juce::String())) << name;
        return file;
    }
};
}

TEST_F (FileDrop, TakesTheFirstAudioFileOutsideTheRendersFolder)
{
    const auto wav = phrase ("a.wav");
    const auto upper = phrase ("B.WAV");
    const auto aiff = phrase ("c.Aiff");
    const auto flac = phrase ("d.flac");
    const auto aif = phrase ("e.aif");
    const auto mp3 = drops.getChildFile ("f.mp3");
    ASSERT_TRUE (mp3.replaceWithText ("not audio we take"));
    const auto folderNamedWav = drops.getChildFile ("folder.wav");
    ASSERT_TRUE (folderNamedWav.createDirectory());
    const auto renders = VesperonProcessor::getRendersFolder();
    const auto ownClip = renders.getChildFile ("deep").getChildFile ("Swell.wav");
    ASSERT_TRUE (ownClip.getParentDirectory().createDirectory());
    ASSERT_TRUE (wav.copyFileTo (ownClip));
    const auto noExtension = drops.getChildFile ("wav");
    ASSERT_TRUE (wav.copyFileTo (noExtension));

    struct Case
    {
        const char* what;
        juce::StringArray dropped;
        juce::String taken;
    };

    const Case cases[] {
        { "nothing", {}, {} },
        { "an empty path", { "" }, {} },
        { "a missing file", { drops.getChildFile ("gone.wav").getFullPathName() }, {} },
        { "a folder named .wav", { folderNamedWav.getFullPathName() }, {} },
        { "an MP3", { mp3.getFullPathName() }, {} },
        { "no extension", { noExtension.getFullPathName() }, {} },
        { "our own clip", { ownClip.getFullPathName() }, {} },
        { "a WAV", { wav.getFullPathName() }, wav.getFullPathName() },
        { "upper-case WAV", { upper.getFullPathName() }, upper.getFullPathName() },
        { "mixed-case AIFF", { aiff.getFullPathName() }, aiff.getFullPathName() },
        { "FLAC", { flac.getFullPathName() }, flac.getFullPathName() },
        { "AIF", { aif.getFullPathName() }, aif.getFullPathName() },
        { "folder, MP3, own clip, then a .WAV", { folderNamedWav.getFullPathName(), mp3.getFullPathName(), ownClip.getFullPathName(), upper.getFullPathName() }, upper.getFullPathName() },
        { "the first of two", { flac.getFullPathName(), wav.getFullPathName() }, flac.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (VesperonEditor::findDroppableAudioFile (c.dropped), c.taken);
        EXPECT_EQ (VesperonEditor::acceptsDroppedFiles (c.dropped), c.taken.isNotEmpty());

        // Every file drag is taken, so a refused one still ends in the editor; it raises
        // no overlay.
        EXPECT_EQ (editor->isInterestedInFileDrag (c.dropped), ! c.dropped.isEmpty());
        editor->fileDragEnter (c.dropped, 10, 10);
        EXPECT_EQ (editor->isFileDragOver(), c.taken.isNotEmpty());
        editor->fileDragExit (c.dropped);
    }
}

TEST_F (FileDrop, HoverShowsTheOverlayAndADropReplacesTheTakeAndDisarmsCaptureInOneGesture)
{
    const auto first = phrase ("first.wav");
    const auto second = phrase ("second.flac");
    GestureLog log;
    capture->addListener (&log);

    struct Case
    {
        const char* what;
        bool captureArmed;
        juce::File file;
        int gestures;
    };

    const Case cases[] {
        { "capture armed", true, first, 1 },
        { "capture already off", false, second, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        capture->setValueNotifyingHost (c.captureArmed ? 1.0f : 0.0f);
        log = {};
        const auto before = processor->getTake();

        const juce::StringArray files { c.file.getFullPathName() };
        editor->fileDragEnter (files, 10, 10);
        EXPECT_TRUE (editor->isFileDragOver());
        editor->filesDropped (files, 10, 10);
        EXPECT_FALSE (editor->isFileDragOver());

        const auto after = processor->getTake();
        ASSERT_NE (after, nullptr);
        EXPECT_NE (after, before);
        EXPECT_NEAR (after->sampleRate, 44100.0, 0.0);
        EXPECT_LT (capture->getValue(), 0.5f);
        EXPECT_EQ (log.begins, c.gestures);
        EXPECT_EQ (log.ends, c.gestures);

        if (c.gestures > 0)
        {
            EXPECT_EQ (log.values, std::vector<float> { 0.0f });
        }
    }

    // Hover on and off again, no drop: nothing loads.
    const auto kept = processor->getTake();
    editor->fileDragEnter ({ first.getFullPathName() }, 1, 1);
    editor->fileDragExit ({ first.getFullPathName() });
    EXPECT_FALSE (editor->isFileDragOver());
    EXPECT_EQ (processor->getTake(), kept);

    // A file that went away between the hover and the drop loads nothing.
    const auto vanishing = phrase ("vanishing.wav");
    ASSERT_TRUE (vanishing.deleteFile());
    editor->filesDropped ({ vanishing.getFullPathName() }, 1, 1);
    EXPECT_EQ (processor->getTake(), kept);
    capture->removeListener (&log);
}

// While files hover the overlay is up exactly when a drop would load, frame by frame:
// a modal box that comes or goes brings the editor no call of the drag's. The calls are
// the framework's: an enter with a move at its place, a move to each new place, and
// one more at the same place for the drop, which it swallows while a box is up. It
// enters the files of a drop it learns of only with the drop the same way, so a frame
// raises no overlay for files that have not moved since they entered.
TEST_F (FileDrop, OverlayIsUpExactlyWhenADropWouldLoad)
{
    const juce::StringArray loads { phrase ("hover.wav").getFullPathName() };
    const juce::StringArray refused { drops.getChildFile ("song.mp3").getFullPathName() };
    ASSERT_TRUE (juce::File (refused[0]).replaceWithText ("ID3"));
    juce::Component box;   // a warning box of the process
    int place = 0;

    // e, r: files that load, or are refused, enter; m: they move to a new place; M: the
    // drop's move at the same place; x: they leave; b, g: the box comes up, goes. Each
    // step is followed by one frame.
    const auto run = [&] (char step)
    {
        switch (step)
        {
            case 'e':
            case 'r':
                editor->fileDragEnter (step == 'e' ? loads : refused, place, 10);
                editor->fileDragMove (step == 'e' ? loads : refused, place, 10);
                break;
            case 'm': editor->fileDragMove (loads, ++place, 10); break;
            case 'M': editor->fileDragMove (loads, place, 10); break;
            case 'x': editor->fileDragExit (loads); break;
            case 'b': box.enterModalState (false); break;
            case 'g': box.exitModalState (0); break;
            default: FAIL() << step;
        }

        editor->getAnimation().tick();
    };

    struct Case
    {
        const char* what;
        const char* steps;
        const char* overlay;   // after each step
    };

    const Case cases[] {
        { "files move beside a box, which goes", "bemg", "0001" },
        { "files entered beside a box with their drop, which goes; a move", "begm", "0001" },
        { "a box comes up over hovering files, and goes", "embg", "1101" },
        { "a drop the box swallowed, then the box goes", "bemMg", "00000" },
        { "files that left while the box was up", "bemxg", "00000" },
        { "files that are refused", "rmbg", "0000" },
        { "a drop with no box, before filesDropped", "emM", "111" },
        { "files that leave and come back", "emxem", "11011" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        for (int i = 0; c.steps[i] != 0; ++i)
        {
            run (c.steps[i]);
            EXPECT_EQ (editor->isFileDragOver(), c.overlay[i] == '1') << "after step " << i << " '" << c.steps[i] << "'";
        }

        editor->fileDragExit (loads);
        box.exitModalState (0);
    }
}

// The drop's "Capture" off stays out of the undo history: no Ctrl+Z after it, however
// many, arms the capture again (it would replace the dropped take at the next play).
TEST_F (FileDrop, UndoAfterADropNeverArmsCaptureAgain)
{
    const auto dropped = phrase ("dropped.wav");
    const auto ctrlZ = [this] { return editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)); };
    const auto width = [this] { return processor->parameterCache.values[row::width]->load(); };
    const auto widthBefore = width();

    // Armed with the CAPTURE button, then an edit, then the drop: two steps of the user's
    // before it.
    capture->setValueNotifyingHost (0.0f);
    processor->timerCallback();
    editor->getCaptureButton()->click();
    processor->timerCallback();
    ASSERT_GE (capture->getValue(), 0.5f);
    editor->getContext().setParameter (row::width, 150.0f);
    processor->timerCallback();

    editor->filesDropped ({ dropped.getFullPathName() }, 10, 10);
    ASSERT_LT (capture->getValue(), 0.5f);
    const auto take = processor->getTake();
    ASSERT_NE (take, nullptr);
    processor->timerCallback();

    ASSERT_TRUE (ctrlZ());
    EXPECT_FLOAT_EQ (width(), widthBefore) << "the edit is undone";
    EXPECT_LT (capture->getValue(), 0.5f) << "and only the edit";
    ASSERT_TRUE (ctrlZ());
    EXPECT_LT (capture->getValue(), 0.5f) << "undoing the CAPTURE click leaves it off";
    EXPECT_FALSE (ctrlZ());
    EXPECT_EQ (processor->getTake(), take);
}

TEST_F (FileDrop, ChooserResultLoadsUnlessCancelledOrTheEditorHasGone)
{
    const auto chosen = phrase ("chosen.wav");
    capture->setValueNotifyingHost (1.0f);

    // Cancelled: an empty result.
    VesperonEditor::loadChosenAudioFile (editor.get(), juce::File());
    EXPECT_EQ (processor->getTake(), nullptr);

    // Chosen: it becomes the take, and "Capture" stays as it was.
    VesperonEditor::loadChosenAudioFile (editor.get(), chosen);
    ASSERT_NE (processor->getTake(), nullptr);
    EXPECT_GE (capture->getValue(), 0.5f);

    // The chooser's own set-up.
    const auto chooser = makeAudioFileChooser();
    EXPECT_EQ (chooser->getResult(), juce::File());

    // The editor closed while the chooser was open: its result loads nothing.
    const auto kept = processor->getTake();
    juce::Component::SafePointer<VesperonEditor> gone (editor.get());
    editor.reset();
    EXPECT_EQ (gone.getComponent(), nullptr);
    VesperonEditor::loadChosenAudioFile (gone, phrase ("late.wav"));
    EXPECT_EQ (processor->getTake(), kept);
}
