// The editor and its warning boxes in real windows under Xvfb: what a file that cannot
// be read does (a FIFO named like a WAV must not block the host's window on any road
// in), the clip-write failure box, files dropped from a GTK window (while a box is up,
// too), and pictures of the transport row's layouts, the drop overlay and both boxes
// as the window shows them.
#include "DragButton.h"
#include "EditorTestSupport.h"
#include "HangWatchdog.h"
#include "HostWindow.h"
#include "LookAndFeel.h"
#include "Pictures.h"
#include "VesperonEditor.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using namespace vesperon;

namespace
{
const juce::File pictures (VESPERON_TRANSPORT_PICTURES_DIR);

juce::AlertWindow* shownAlert()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->isShowing())
                return alert;

    return nullptr;
}

juce::StringArray buttonTexts (juce::AlertWindow& alert)
{
    juce::StringArray texts;

    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());

    return texts;
}

// Runs the message loop until `seen` holds, with no bound of its own: a wait for an
// event of a drag is limited by the hang watchdog around it, never by a time that a
// busy machine may overrun.
void pumpUntilSeen (const std::function<bool()>& seen)
{
    while (! seen())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Keeps the pointer stirring by a pixel at `at` (each move a new drag position for the
// window under it) until `seen` holds.
void stirUntil (juce::Point<int> at, const std::function<bool()>& seen)
{
    for (int i = 1; ! seen(); ++i)
    {
        EXPECT_TRUE (test::x11::movePointer (at + juce::Point<int> (i % 2, 0)));
        test::pumpFor (40);
    }
}

// What the GTK source logged of one drag (gtk_dnd.py).
struct DragSeen
{
    juce::StringArray lines;

    // The target's window asked for the files: the framework had the drag enter it.
    bool askedForFiles() const { return lines.contains ("ASKED"); }
    bool dropped() const { return lines.contains ("END") && ! lines.joinIntoString (" ").contains ("FAILED"); }
    juce::String text() const { return lines.joinIntoString (" "); }
};

// Drags the GTK window's files from `from` to `to` with the pointer and lets go where
// the pointer is once `whileHeld` has run (`letGoAt`: `to` unless whileHeld moves it);
// returns once the drag is over: the source's "END",
// which for a drop comes once the framework's receiver has answered it, as it hands
// the drop on (posts filesDropped, or swallows it); a message posted after that runs
// after filesDropped.
// The pointer stirs while the drop is waited for, as a hand on the mouse does: the
// framework's repaint timer reads the X events that have arrived as it looks for its
// own, and leaves the others queued where its loop does not see them until the
// connection brings something new (gdb found the receiver with five events queued and
// no drop, after 25 s, and a one-pixel move brought it at once).
DragSeen dragFromSource (const test::GtkDndWindow& source, juce::Point<int> from, juce::Point<int> to,
                         const juce::String& what, const std::function<void()>& whileHeld = nullptr,
                         std::optional<juce::Point<int>> letGoAt = std::nullopt)
{
    const test::HangWatchdog watchdog ("a drag " + what.toStdString());
    const int before = source.lines().size();
    DragSeen drag;

    EXPECT_TRUE (test::x11::movePointer (from));
    test::pumpFor (60);
    EXPECT_TRUE (test::x11::pressButton (1));

    for (int i = 1; i <= 12; ++i)
    {
        EXPECT_TRUE (test::x11::movePointer (from + (to - from) * i / 12));
        test::pumpFor (40);
    }

    if (whileHeld != nullptr)
        whileHeld();

    EXPECT_TRUE (test::x11::releaseButton (1));

    stirUntil (letGoAt.value_or (to), [&]
    {
        drag.lines = source.lines();
        drag.lines.removeRange (0, before);
        return drag.lines.contains ("END");
    });

    bool handled = false;
    juce::MessageManager::callAsync ([&handled] { handled = true; });
    pumpUntilSeen ([&handled] { return handled; });
    return drag;
}

// A phrase, a FIFO named like a WAV (its load shows "COULD NOT READ THAT FILE"), and
// the GTK window right of the editor that drags the phrase onto the display.
struct PhraseSource
{
    juce::File wav, fifo;
    std::unique_ptr<test::GtkDndWindow> window;
    juce::Point<int> from, display;

    void open (const juce::File& folder, VesperonEditor& editor)
    {
        wav = folder.getChildFile ("phrase.wav");
        fifo = folder.getChildFile ("stuck.wav");
        ASSERT_TRUE (test::x11::runTool ({ "sox", "-n", "-r", "44100", "-b", "16", wav.getFullPathName(),
                                           "synth", "0.5", "pluck", "330", "fade", "0", "0.5", "0.1" }).ok);
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

        const auto screen = editor.getScreenBounds();
        const juce::Rectangle<int> area (screen.getRight() + 20, screen.getY() + 60, 300, 200);
        from = area.getCentre();
        display = editor.localPointToGlobal (editorLayout::dropZone.getCentre());
        window = std::make_unique<test::GtkDndWindow> ("source", area, folder.getChildFile ("source.log"),
                                                       juce::StringArray { juce::URL (wav).toString (false) });
        ASSERT_TRUE (window->waitUntilReady());
    }

    DragSeen drag (juce::Point<int> to, const juce::String& what, const std::function<void()>& whileHeld = nullptr,
                   std::optional<juce::Point<int>> letGoAt = std::nullopt) const
    {
        return dragFromSource (*window, from, to, what, whileHeld, letGoAt);
    }
};

struct FileWindow : ::testing::Test
{
    test::ScratchUserFolders folders;
    std::unique_ptr<VesperonProcessor> processor = std::make_unique<VesperonProcessor>();
    std::unique_ptr<VesperonEditor> editor { static_cast<VesperonEditor*> (processor->createEditorIfNeeded()) };
    juce::RangedAudioParameter* capture = processor->parameters.getParameter (getParameterSpec (row::captureOn).id);

    void SetUp() override
    {
        ASSERT_NE (editor, nullptr);
        editor->setSize (1000, 700);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_TRUE (test::pumpUntil ([this] { return editor->isShowing(); }, 10000));
    }

    void TearDown() override
    {
        dismissAlert();
        editor.reset();
    }

    // The box that is up (pumped until it shows), grabbed into a PNG under the build tree.
    juce::AlertWindow* expectAlert (const juce::String& title, const juce::String& picture)
    {
        juce::AlertWindow* alert = nullptr;
        EXPECT_TRUE (test::pumpUntil ([&] { return (alert = shownAlert()) != nullptr; }, 10000)) << title;

        if (alert == nullptr)
            return nullptr;

        EXPECT_EQ (alert->getName(), title);
        test::pumpFor (100);

        // In the editor's look: its icon keeps to the column left of the title and the
        // message, above the button.
        EXPECT_NE (dynamic_cast<ui::v2::LookAndFeel*> (&alert->getLookAndFeel()), nullptr);
        const auto icon = ui::v2::LookAndFeel::alertIconBounds (alert->getLocalBounds());
        EXPECT_FALSE (icon.isEmpty());
        EXPECT_LT (icon.getRight(), static_cast<float> (ui::v2::LookAndFeel::alertTextLeft));

        for (auto* child : alert->getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                EXPECT_LT (icon.getBottom(), static_cast<float> (button->getY()));
            }
        }

        EXPECT_TRUE (test::writePng (test::grab (*alert), pictures.getChildFile (picture)));
        return alert;
    }

    static void dismissAlert()
    {
        while (auto* alert = shownAlert())
        {
            alert->exitModalState (0);
            test::pumpFor (50);
        }
    }

    // This editor's warning box, beside the display the files are dragged onto.
    juce::AlertWindow* showOwnBox (const PhraseSource& source)
    {
        editor->filesDropped ({ source.fifo.getFullPathName() }, 500, 200);
        auto* box = shownAlert();
        EXPECT_NE (box, nullptr);
        EXPECT_FALSE (box != nullptr && box->getScreenBounds().contains (source.display));
        return box;
    }

    // One frame of the editor's, as its animation timer runs it: what it shows with no
    // event of the drag's to tell it anything.
    void nextFrame() { editor->getAnimation().tick(); }

    juce::Image transportRow()
    {
        editor->syncFromProcessor();
        const auto whole = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        return whole.getClippedImage (editorLayout::dropZone.getUnion (editorLayout::transportRow).expanded (8));
    }
};
}

TEST_F (FileWindow, FifoNamedLikeAWavIsRefusedOnEveryRoadWithoutBlocking)
{
    const auto fifo = folders.root.getChildFile ("stuck.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    capture->setValueNotifyingHost (1.0f);

    // Dropped: no writer ever opens the FIFO, so reading it would wait for ever.
    EXPECT_TRUE (VesperonEditor::acceptsDroppedFiles ({ fifo.getFullPathName() }));
    editor->filesDropped ({ fifo.getFullPathName() }, 500, 200);
    EXPECT_EQ (processor->getTake(), nullptr);
    EXPECT_GE (capture->getValue(), 0.5f);
    auto* alert = expectAlert ("COULD NOT READ THAT FILE", "warning-could-not-read.png");
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (buttonTexts (*alert), juce::StringArray { "OK" });
    dismissAlert();

    // Chosen (the chooser and the main menu's "LOAD AUDIO FILE..." end here).
    VesperonEditor::loadChosenAudioFile (editor.get(), fifo);
    EXPECT_EQ (processor->getTake(), nullptr);
    EXPECT_NE (expectAlert ("COULD NOT READ THAT FILE", "warning-could-not-read-chosen.png"), nullptr);
}

// With no system dialog on the machine the framework shows its own chooser window.
TEST_F (FileWindow, ClosingTheEditorWhileTheChooserIsOpenLoadsNothing)
{
    const auto chooserWindow = []
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
                return box;

        return static_cast<juce::FileChooserDialogBox*> (nullptr);
    };

    editor->chooseAudioFile();
    ASSERT_NE (editor->getFileBrowser(), nullptr);
    ASSERT_TRUE (test::pumpUntil ([&] { return chooserWindow() != nullptr; }, 10000));
    EXPECT_EQ (chooserWindow()->getName(), "Load a phrase");

    // A second call replaces the first chooser.
    editor->chooseAudioFile();
    test::pumpFor (200);

    editor.reset();
    EXPECT_TRUE (test::pumpUntil ([&] { return chooserWindow() == nullptr; }, 10000));
    test::pumpFor (200);
    EXPECT_EQ (processor->getTake(), nullptr);
}

TEST_F (FileWindow, ClipThatCannotBeWrittenSaysWhere)
{
    ASSERT_TRUE (test::renderPhrase (*processor));

    // A file where the renders folder should be.
    const auto renders = VesperonProcessor::getRendersFolder();
    ASSERT_TRUE (renders.getParentDirectory().createDirectory());
    ASSERT_TRUE (renders.replaceWithText ("in the way"));

    // The press that starts a drag is on a drag button; the box goes over it.
    const auto button = editor->getDragButton()->getScreenBounds().getCentre();
    ASSERT_TRUE (test::x11::movePointer (button));
    ASSERT_TRUE (test::pumpUntil ([] { return dynamic_cast<ui::v2::DragButton*> (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse()) != nullptr; }, 5000));
    ui::v2::startClipDrag (*processor, ui::v2::ClipKind::swell);
    EXPECT_NE (expectAlert ("COULD NOT WRITE THE CLIP", "warning-could-not-write.png"), nullptr);
}

TEST_F (FileWindow, PicturesOfTheTransportRowAndTheDropOverlay)
{
    // One drag button, no render yet.
    EXPECT_TRUE (test::writePng (transportRow(), pictures.getChildFile ("transport-one-drag-button.png")));

    // A render with a tail: swell and tail.
    auto* tailMode = processor->parameters.getParameter (getParameterSpec (row::tailMode).id);
    tailMode->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (test::renderPhrase (*processor));
    ASSERT_TRUE (processor->refreshEditorView());
    editor->syncFromProcessor();
    EXPECT_TRUE (editor->getDragTailButton()->isVisible()) << "the render has no tail";
    EXPECT_TRUE (test::writePng (transportRow(), pictures.getChildFile ("transport-swell-and-tail.png")));

    // "+ PHRASE" on.
    editor->getPhraseToggle()->click();
    EXPECT_TRUE (test::writePng (transportRow(), pictures.getChildFile ("transport-plus-phrase.png")));

    // Files hovering over the window: only a file that is there raises the overlay.
    const auto hovering = folders.root.getChildFile ("hovering.wav");
    ASSERT_TRUE (hovering.create().wasOk());
    editor->fileDragEnter ({ hovering.getFullPathName() }, 500, 300);
    EXPECT_TRUE (editor->isFileDragOver());
    const auto overlay = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    editor->fileDragExit ({});
    EXPECT_TRUE (test::writePng (overlay, pictures.getChildFile ("drop-overlay.png")));
}

// Files dragged from a GTK 3 window and dropped for real on the editor, which is a
// top-level window here, so the X server's drag protocol delivers to it (inside a host
// the drop goes to the host's window around it: see the bundle's Xdnd tests). Each
// drop goes through the framework's XDND receiver into the editor's drop handling.
TEST_F (FileWindow, FilesDroppedForRealFromAnotherToolkit)
{
    const auto sox = [] (const juce::File& file, const char* seconds)
    {
        return test::x11::runTool ({ "sox", "-n", "-r", "44100", "-b", "16", file.getFullPathName(),
                                     "synth", seconds, "pluck", "330", "fade", "0", seconds, "0.1" }).ok
            && file.existsAsFile();
    };

    const auto wav = folders.root.getChildFile ("phrase.wav");
    const auto upper = folders.root.getChildFile ("longer.WAV");
    const auto folder = folders.root.getChildFile ("a folder.wav");
    const auto mp3 = folders.root.getChildFile ("song.mp3");
    const auto fifo = folders.root.getChildFile ("stuck.wav");
    const auto clip = VesperonProcessor::getRendersFolder().getChildFile ("Swell 1.wav");
    ASSERT_TRUE (sox (wav, "0.5"));
    ASSERT_TRUE (sox (upper, "1.0"));
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (mp3.replaceWithText ("ID3"));
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (clip.getParentDirectory().createDirectory());
    ASSERT_TRUE (sox (clip, "0.3"));

    struct GestureCount : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
        int begins = 0, ends = 0;
    };

    struct Case
    {
        const char* what;
        juce::Array<juce::File> files;
        int expectedSamples;   // 0: the take stays as it was
        bool alert;
    };

    const Case cases[] {
        { "one WAV", { wav }, 22050, false },
        { "a folder, an MP3 and a .WAV", { folder, mp3, upper }, 44100, false },
        { "a FIFO named like a WAV", { fifo }, 0, true },
        { "a clip from our own renders folder", { clip }, 0, false },
        { "one WAV after a refused drag", { wav }, 22050, false },
    };

    const auto screen = editor->getScreenBounds();
    const juce::Rectangle<int> sourceArea (screen.getRight() + 20, screen.getY() + 60, 300, 200);
    const auto display = editor->localPointToGlobal (editorLayout::dropZone.getCentre());
    int n = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        capture->setValueNotifyingHost (1.0f);
        const auto before = processor->getTake();
        GestureCount gestures;
        capture->addListener (&gestures);

        juce::StringArray uris;

        for (const auto& f : c.files)
            uris.add (juce::URL (f).toString (false));

        test::GtkDndWindow source ("source", sourceArea, folders.root.getChildFile ("source" + juce::String (++n) + ".log"), uris);
        ASSERT_TRUE (source.waitUntilReady());

        // Each drag is over, and the editor has had its drop, before anything is looked
        // at or the next drag begins; one the editor's window never asked the files of
        // never reached it and is tried again. A drag the editor saw is never repeated,
        // so no second drag meets the first one's box.
        DragSeen drag;

        for (int attempt = 0; attempt < 3 && ! drag.askedForFiles(); ++attempt)
            drag = dragFromSource (source, sourceArea.getCentre(), display, c.what);

        ASSERT_TRUE (drag.askedForFiles()) << drag.text();
        EXPECT_TRUE (drag.dropped()) << drag.text();

        if (c.expectedSamples > 0)
        {
            const auto take = processor->getTake();
            ASSERT_NE (take, before);
            ASSERT_NE (take, nullptr);
            EXPECT_NEAR (take->buffer.getNumSamples(), c.expectedSamples, 64);
            // "Capture" goes off as one gesture the host sees.
            EXPECT_LT (capture->getValue(), 0.5f);
            EXPECT_EQ (gestures.begins, 1);
            EXPECT_EQ (gestures.ends, 1);
        }
        else
        {
            // A refused drop shows its box; a clip of our own is passed over in silence.
            if (c.alert)
                EXPECT_NE (expectAlert ("COULD NOT READ THAT FILE", "warning-could-not-read-dropped.png"), nullptr);
            else
                EXPECT_EQ (shownAlert(), nullptr);

            EXPECT_EQ (processor->getTake(), before);
            EXPECT_GE (capture->getValue(), 0.5f);
            EXPECT_EQ (gestures.begins, 0);
        }

        // No overlay is left behind.
        EXPECT_FALSE (editor->isFileDragOver());
        capture->removeListener (&gestures);
        dismissAlert();
    }
}

// While a warning box is up the framework lets no drop reach the editor: it brings the
// box to the front and tells the editor neither of the drop nor of the drag's end. Real
// drags from the GTK window: with this editor's box up, onto the editor beside the box
// and onto the box's own window; files hovering on the editor when another instance's
// box comes up, then let go; and, the boxes gone, a drop the editor takes as ever. No
// overlay comes back once a box whose drag has ended goes.
TEST_F (FileWindow, DropsThatAWarningBoxBlocksLeaveNoOverlay)
{
    PhraseSource source;
    ASSERT_NO_FATAL_FAILURE (source.open (folders.root, *editor));

    const auto expectNothingTaken = [&] (const DragSeen& drag)
    {
        EXPECT_TRUE (drag.askedForFiles()) << drag.text();
        EXPECT_TRUE (drag.dropped()) << drag.text();
        EXPECT_EQ (processor->getTake(), nullptr);
        EXPECT_FALSE (editor->isFileDragOver()) << "an overlay is left behind";
        dismissAlert();
        nextFrame();
        EXPECT_FALSE (editor->isFileDragOver()) << "an overlay comes back after the drag";
    };

    {
        SCOPED_TRACE ("this editor's box is up, let go beside it");
        ASSERT_NE (showOwnBox (source), nullptr);
        expectNothingTaken (source.drag (source.display, "onto the editor beside the box"));
    }

    {
        SCOPED_TRACE ("this editor's box is up, let go on it");
        auto* box = showOwnBox (source);
        ASSERT_NE (box, nullptr);
        // Over the editor on its way to the box's window.
        expectNothingTaken (source.drag (box->getScreenBounds().getCentre(), "onto the box"));
    }

    {
        SCOPED_TRACE ("another instance's box comes up while files hover");
        VesperonProcessor otherProcessor;
        std::unique_ptr<VesperonEditor> other { static_cast<VesperonEditor*> (otherProcessor.createEditorIfNeeded()) };
        ASSERT_NE (other, nullptr);

        expectNothingTaken (source.drag (source.display, "let go once the box is up", [&]
        {
            // The framework raises the overlay on a position that follows the files'
            // arrival.
            stirUntil (source.display, [&] { return editor->isFileDragOver(); });
            VesperonEditor::loadChosenAudioFile (other.get(), source.fifo);
            auto* box = shownAlert();
            ASSERT_NE (box, nullptr);
            ASSERT_FALSE (box->getScreenBounds().contains (source.display));
        }));

        other.reset();
    }

    // No box: the editor hears the next drop.
    const auto drag = source.drag (source.display, "with no box up");
    EXPECT_TRUE (drag.dropped()) << drag.text();
    ASSERT_NE (processor->getTake(), nullptr);
    EXPECT_FALSE (editor->isFileDragOver());
}

// While files hover the overlay is up exactly when a drop would load, also when a box
// comes or goes without a move of the drag's reaching the editor: the pointer holds
// still, or lies on the box's own window.
TEST_F (FileWindow, TheOverlayFollowsABoxThatComesOrGoesWhileFilesHover)
{
    PhraseSource source;
    ASSERT_NO_FATAL_FAILURE (source.open (folders.root, *editor));

    {
        SCOPED_TRACE ("the box goes while files hover");
        auto* box = showOwnBox (source);
        ASSERT_NE (box, nullptr);
        juce::Button* ok = nullptr;

        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "OK")
                ok = button;

        ASSERT_NE (ok, nullptr);

        const auto drag = source.drag (source.display, "held while the box goes", [&]
        {
            stirUntil (source.display, [&] { return editor->areFilesMovingOver(); });
            EXPECT_FALSE (editor->isFileDragOver());

            // OK pressed while the pointer holds still.
            ok->triggerClick();
            pumpUntilSeen ([] { return shownAlert() == nullptr; });
            nextFrame();
            EXPECT_TRUE (editor->isFileDragOver()) << "no overlay, though a drop loads now";
        });

        EXPECT_TRUE (drag.dropped()) << drag.text();
        EXPECT_NE (processor->getTake(), nullptr) << "the drop did not load";
        EXPECT_FALSE (editor->isFileDragOver());
    }

    {
        SCOPED_TRACE ("this editor's box comes up while files hover");
        const auto taken = processor->getTake();
        // The box comes up centred over the editor.
        const auto onBox = editor->getScreenBounds().getCentre();

        const auto drag = source.drag (source.display, "let go on a box that came up", [&]
        {
            stirUntil (source.display, [&] { return editor->isFileDragOver(); });
            VesperonEditor::loadChosenAudioFile (editor.get(), source.fifo);
            auto* box = shownAlert();
            ASSERT_NE (box, nullptr);
            ASSERT_TRUE (box->getScreenBounds().contains (onBox));
            ASSERT_FALSE (box->getScreenBounds().contains (source.display));

            // No move yet.
            nextFrame();
            EXPECT_FALSE (editor->isFileDragOver()) << "the overlay stays up over a blocked editor";

            for (int i = 0; i < 8; ++i)
            {
                EXPECT_TRUE (test::x11::movePointer (onBox + juce::Point<int> (i % 2, 0)));
                test::pumpFor (40);
                nextFrame();
                EXPECT_FALSE (editor->isFileDragOver()) << "the overlay is up over the box";
            }
        }, onBox);

        EXPECT_TRUE (drag.askedForFiles()) << drag.text();
        EXPECT_TRUE (drag.lines.contains ("END")) << drag.text();
        EXPECT_EQ (processor->getTake(), taken) << "a drop on the box loaded";
        EXPECT_FALSE (editor->isFileDragOver());
        dismissAlert();
        nextFrame();
        EXPECT_FALSE (editor->isFileDragOver()) << "an overlay comes back after the drag";
    }
}
