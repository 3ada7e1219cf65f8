// The editor shell: its settings file, its scale rule, its size in a host, its keys and
// its skin, on a real processor with the user folders in a scratch place.
#include "EditorTestSupport.h"
#include "FileAttributes.h"
#include "HangWatchdog.h"
#include "InterfaceSettings.h"
#include "MessageLoop.h"
#include "Skins.h"
#include "StoredXml.h"
#include "VesperonEditor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace vesperon;

namespace
{
struct SettingsFile : ::testing::Test
{
    test::ScratchUserFolders folders;
    const juce::File file = ui::getInterfaceSettingsFile();

    void write (const juce::String& text) const
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    std::unique_ptr<juce::XmlElement> stored() const { return juce::parseXML (file); }
};

struct Editor : ::testing::Test
{
    test::ScratchUserFolders folders;
    std::unique_ptr<VesperonProcessor> processor = std::make_unique<VesperonProcessor>();

    std::unique_ptr<VesperonEditor> open()
    {
        std::unique_ptr<juce::AudioProcessorEditor> made (processor->createEditorIfNeeded());
        auto* editor = dynamic_cast<VesperonEditor*> (made.get());
        EXPECT_NE (editor, nullptr);
        made.release();
        return std::unique_ptr<VesperonEditor> (editor);
    }

    // As a host closes the window (the editor tells the processor as it goes).
    static void close (std::unique_ptr<VesperonEditor>& editor) { editor.reset(); }

    float plain (int r) const { return processor->parameterCache.values[static_cast<size_t> (r)]->load(); }
};
}

TEST_F (SettingsFile, LivesBesideThePresetsAndStartsWithNoFolder)
{
    EXPECT_EQ (file.getFileName(), "interface.xml");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "The Vesperon");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory().getFileName(), "Ulvak Vazerivavur");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory().getParentDirectory(), folders.root.getChildFile ("AppData"));
    EXPECT_FALSE (file.getParentDirectory().getParentDirectory().exists());

    // Choosing a skin creates both folders and a file that holds only the skin.
    ui::writeSavedSkin (6);
    const auto xml = stored();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VesperonInterface");
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("skin"), "daylight");

    // The framework's default text format: a UTF-8 declaration and CR LF line ends.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
}

TEST_F (SettingsFile, ReadsSkinAndScaleFromWhatIsStored)
{
    struct Case
    {
        const char* content;
        int skin;
        float scale;
    };

    const Case cases[] {
        { nullptr, 0, 0.0f },   // no file
        { "not xml at all", 0, 0.0f },
        { "<Other skin=\"paper\" scale=\"1.5\"/>", 0, 0.0f },
        { "<vesperoninterface skin=\"paper\" scale=\"1.5\"/>", 7, 1.5f },   // tag in another case
        { "<VesperonInterface skin=\"daylight\"/>", 6, 0.0f },
        { "<VesperonInterface skin=\"Daylight\"/>", 0, 0.0f },
        { "<VesperonInterface skin=\"Paper \"/>", 0, 0.0f },
        { "<VesperonInterface skin=\"midnight\" scale=\"abc\"/>", 4, 0.0f },
        { "<VesperonInterface scale=\"1.25\"/>", 0, 1.25f },
        { "<VesperonInterface scale=\"0.005\"/>", 0, 0.005f },
    };

    for (const auto& c : cases)
    {
        file.deleteFile();

        if (c.content != nullptr)
            write (c.content);

        EXPECT_EQ (ui::readSavedSkin(), c.skin) << (c.content != nullptr ? c.content : "(none)");
        EXPECT_FLOAT_EQ (ui::readSavedScale(), c.scale) << (c.content != nullptr ? c.content : "(none)");
    }
}

TEST_F (SettingsFile, EachWriterChangesOnlyItsOwnAttribute)
{
    write ("<VesperonInterface scale=\"1.5\" future=\"kept\"><Child a=\"1\"/></VesperonInterface>");
    ui::writeSavedSkin (3);
    ui::writeSavedScale (0.8f);

    auto xml = stored();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("skin"), "rawstyle");
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("scale"), static_cast<double> (0.8f));
    EXPECT_EQ (xml->getStringAttribute ("future"), "kept");
    EXPECT_NE (xml->getChildByName ("Child"), nullptr);

    // A foreign file is replaced by a fresh element with only what was written.
    write ("<Other keep=\"no\"/>");
    ui::writeSavedScale (1.2f);
    xml = stored();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VesperonInterface");
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_FLOAT_EQ (ui::readSavedScale(), 1.2f);
}

// A write that fails part way (here: the process may not write more than a few bytes,
// as on a full disk) leaves the previous file whole, and no stray file behind.
TEST_F (SettingsFile, FailedWriteLeavesTheOldFileWhole)
{
    // A write cut off past the writer's buffer, and one cut off inside it: the
    // framework's own file writer took the second for a whole write.
    const struct { int noteBytes; rlim_t limit; } cases[] { { 100000, 4096 }, { 200, 64 } };

    for (const auto& c : cases)
    {
        write ("<VesperonInterface skin=\"paper\" scale=\"1.5\"/>");
        const auto before = file.loadFileAsString();

        auto big = ui::loadInterfaceSettings();
        big->setAttribute ("note", juce::String::repeatedString ("x", c.noteBytes));

        struct rlimit old {};
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = c.limit;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

        ui::saveInterfaceSettings (*big);

        setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, oldHandler);

        EXPECT_EQ (file.loadFileAsString(), before) << c.limit;
        EXPECT_EQ (ui::readSavedSkin(), 7) << c.limit;
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1) << c.limit;
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << c.limit;
    }
}

// Every host that loads us reads this file, so whatever sits at its name reads at once
// as no file (the defaults), and the next write puts a plain file in its place without
// writing through what was there.
TEST_F (SettingsFile, WhatCannotBeReadSafelyReadsAsNoneAndIsReplacedByTheNextWrite)
{
    const juce::String plain ("<VesperonInterface skin=\"paper\" scale=\"1.5\"/>");
    const auto padded = [&plain] (size_t bytes) { return plain + juce::String::repeatedString (" ", (int) bytes - plain.length()); };
    const auto path = file.getFullPathName();
    const auto elsewhere = file.getParentDirectory().getSiblingFile ("elsewhere.xml");

    std::string nested;

    for (int i = 0; i < 50000; ++i)
        nested += "<VesperonInterface skin=\"paper\">";

    struct Case
    {
        const char* what;
        std::function<void()> make;
        bool readable;   // read as stored: skin "paper", scale 1.5
    };

    const Case cases[] {
        { "elements nested 50,000 deep", [&] { write (nested); }, false },
        { "an entity that names itself",
          [&] { write ("<!DOCTYPE x [<!ENTITY a \"x&a;\">]><VesperonInterface skin=\"&a;\"/>"); }, false },
        { "a processing instruction followed by text",
          [&] { write ("<VesperonInterface skin=\"paper\"><?xml version=\"1.0\"?>text</VesperonInterface>"); }, false },
        { "a DTD naming /dev/zero",
          [&] { write ("<!DOCTYPE VesperonInterface SYSTEM \"/dev/zero\"><VesperonInterface skin=\"&x;\"/>"); }, false },
        { "a FIFO", [&] { ASSERT_EQ (::mkfifo (path.toRawUTF8(), 0600), 0); }, false },
        { "a link to /dev/zero", [&] { ASSERT_EQ (::symlink ("/dev/zero", path.toRawUTF8()), 0); }, false },
        { "one byte more than the bound", [&] { write (padded (maxStoredFileBytes + 1)); }, false },
        { "a sparse file of 3 GB",
          [&] { write (plain); ASSERT_EQ (::truncate (path.toRawUTF8(), 3ll << 30), 0); }, false },
        { "exactly the bound", [&] { write (padded (maxStoredFileBytes)); }, true },
        { "a link to a plain file elsewhere",
          [&] { ASSERT_TRUE (elsewhere.replaceWithText (plain)); ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), path.toRawUTF8()), 0); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file.getParentDirectory().createDirectory();
        c.make();

        {
            const test::HangWatchdog watchdog (std::string ("reading the settings file: ") + c.what);
            EXPECT_EQ (ui::readSavedSkin(), c.readable ? 7 : 0);
            EXPECT_FLOAT_EQ (ui::readSavedScale(), c.readable ? 1.5f : 0.0f);
        }

        {
            const test::HangWatchdog watchdog (std::string ("writing over the settings file: ") + c.what);
            ui::writeSavedSkin (6);
        }

        struct stat info {};
        ASSERT_EQ (::lstat (path.toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISREG (info.st_mode)) << "a plain file replaced what was there";

        const auto xml = stored();
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("skin"), "daylight");
        EXPECT_EQ (xml->hasAttribute ("scale"), c.readable) << "what was refused is not carried over";

        if (elsewhere.exists())
        {
            EXPECT_EQ (elsewhere.loadFileAsString(), plain) << "the file a link named is left alone";
        }

        file.deleteFile();
        elsewhere.deleteFile();
    }
}

//==============================================================================
TEST (EditorScaleRule, InitialScale)
{
    using Area = std::optional<juce::Rectangle<int>>;
    const Area fullHd = juce::Rectangle<int> (0, 0, 1920, 1040);

    struct Case
    {
        float processorScale, settingsScale;
        Area display;
        int width, height;
    };

    const Case cases[] {
        { 0.0f, 0.0f, fullHd, 1158, 811 },
        { 0.0f, 0.0f, juce::Rectangle<int> (0, 0, 3840, 2100), 1500, 1050 },   // capped at 1.5
        { 0.0f, 0.0f, juce::Rectangle<int> (0, 0, 300, 1000), 1100, 770 },    // too narrow: 1.1
        { 0.0f, 0.0f, juce::Rectangle<int> (0, 0, 1000, 239), 1100, 770 },
        { 0.0f, 0.0f, juce::Rectangle<int> (0, 0, 640, 480), 700, 490 },       // raised to 0.7
        { 0.0f, 0.0f, std::nullopt, 1100, 770 },                                // no display
        { 0.005f, 0.0f, fullHd, 1158, 811 },                                    // too small: ignored
        { 1.8f, 0.0f, fullHd, 1800, 1260 },
        { 2.5f, 0.0f, fullHd, 2000, 1400 },
        { 0.5f, 1.8f, fullHd, 700, 490 },                                       // the instance's wins, clamped
        { 0.0f, 1.8f, fullHd, 1800, 1260 },
        { 0.0f, 0.005f, fullHd, 1158, 811 },
        { 0.0f, 2.5f, fullHd, 2000, 1400 },
    };

    for (const auto& c : cases)
    {
        const auto s = chooseInitialEditorScale (c.processorScale, c.settingsScale, c.display);
        EXPECT_EQ (static_cast<int> (1000.0f * s), c.width) << c.processorScale << " " << c.settingsScale;
        EXPECT_EQ (static_cast<int> (700.0f * s), c.height) << c.processorScale << " " << c.settingsScale;
    }

    EXPECT_FLOAT_EQ (scaleForEditorSize (1400, 700), 1.0f);
    EXPECT_FLOAT_EQ (scaleForEditorSize (600, 400), 0.7f);
    EXPECT_FLOAT_EQ (scaleForEditorSize (1158, 811), 1.158f);
    EXPECT_FLOAT_EQ (scaleForEditorSize (5000, 5000), 2.0f);
    EXPECT_FLOAT_EQ (clampEditorScale (std::numeric_limits<float>::quiet_NaN()), 0.7f);
}

//==============================================================================
TEST_F (Editor, IsTheProcessorsEditorAndOpensAtTheInstanceScaleThenTheStoredOne)
{
    EXPECT_TRUE (processor->hasEditor());
    processor->editorScale = 1.8f;
    auto editor = open();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1800);
    EXPECT_EQ (editor->getHeight(), 1260);
    EXPECT_TRUE (editor->isResizable());

    const auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1000.0 / 700.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 700);
    EXPECT_EQ (constrainer->getMinimumHeight(), 490);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1400);

    // Hosts that force a size: the canvas scales uniformly and is centred.
    struct Case
    {
        int width, height;
        float scale, dx, dy;
    };

    const Case sizes[] {
        { 1400, 700, 1.0f, 200.0f, 0.0f },
        { 600, 400, 0.7f, -50.0f, -45.0f },
        { 1000, 1000, 1.0f, 0.0f, 150.0f },
        // A pixel off 10:7: the scale that opens this size again (its height's),
        // which overhangs the width by a fraction of a pixel.
        { 1234, 864, 864.0f / 700.0f, (1234.0f - 1000.0f * (864.0f / 700.0f)) * 0.5f, 0.0f },
    };

    for (const auto& c : sizes)
    {
        editor->setSize (c.width, c.height);
        const auto t = editor->getCanvas().getTransform();
        EXPECT_FLOAT_EQ (editor->getScale(), c.scale) << c.width;
        EXPECT_FLOAT_EQ (processor->editorScale.load(), c.scale) << c.width;
        EXPECT_FLOAT_EQ (t.mat00, c.scale) << c.width;
        EXPECT_FLOAT_EQ (t.mat11, c.scale) << c.width;
        EXPECT_NEAR (t.mat02, c.dx, 1e-3) << c.width;
        EXPECT_NEAR (t.mat12, c.dy, 1e-3) << c.width;
    }

    // Reopened, again and again: the size the last editor left, never a pixel less,
    // also when the host lays its window out at another size on the way.
    editor->setSize (1234, 864);
    close (editor);

    for (int i = 0; i < 4; ++i)
    {
        editor = open();
        EXPECT_EQ (editor->getWidth(), 1234) << i;
        EXPECT_EQ (editor->getHeight(), 864) << i;
        EXPECT_FLOAT_EQ (editor->getScale(), 864.0f / 700.0f) << i;
        editor->setSize (700, 490);
        editor->setSize (1234, 864);
        close (editor);
    }

    // A new instance takes the scale the last closed editor wrote.
    EXPECT_FLOAT_EQ (ui::readSavedScale(), 864.0f / 700.0f);
    processor = std::make_unique<VesperonProcessor>();
    editor = open();
    EXPECT_EQ (editor->getWidth(), 1234);
    close (editor);

    // The display default of a 1920 x 1040 screen keeps its window too.
    processor = std::make_unique<VesperonProcessor>();
    processor->editorScale = chooseInitialEditorScale (0.0f, 0.0f, juce::Rectangle<int> (0, 0, 1920, 1040));

    for (int i = 0; i < 3; ++i)
    {
        editor = open();
        EXPECT_EQ (editor->getWidth(), 1158) << i;
        EXPECT_EQ (editor->getHeight(), 811) << i;
        close (editor);
    }
}

TEST_F (Editor, OpensInTheStoredSkin)
{
    for (const int skin : { 6, 2, 0 })
    {
        ui::writeSavedSkin (skin);
        ui::currentSkin = 5;
        auto editor = open();
        EXPECT_EQ (ui::currentSkin, skin);
        close (editor);
    }
}

// Hosts create the editor as they open a project: a FIFO at the settings file's name
// once froze them in its open for ever.
TEST_F (Editor, OpensWithTheDefaultsOverAFifoAtTheSettingsNameAndReplacesItOnClose)
{
    const auto file = ui::getInterfaceSettingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    ui::currentSkin = 5;

    {
        const test::HangWatchdog watchdog ("opening and closing the editor over a FIFO");
        auto editor = open();
        EXPECT_EQ (ui::currentSkin, 0);
        close (editor);
    }

    EXPECT_TRUE (platform::isExistingRegularFile (file));
    EXPECT_GT (ui::readSavedScale(), 0.0f);
}

TEST_F (Editor, UndoAndRedoKeys)
{
    auto editor = open();
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    const auto press = [&] (int key, int modifiers) { return editor->keyPressed (juce::KeyPress (key, modifiers, 0)); };

    EXPECT_FALSE (press ('z', ctrl));   // nothing to undo: the key goes on to the host
    EXPECT_FALSE (press ('y', ctrl));

    // Each change reaches the undo history once the parameter state's timer has run.
    const auto change = [&] (float value)
    {
        editor->getContext().setParameter (row::shape, value);
        const auto stored = processor->parameters.state.getChildWithProperty ("id", getParameterSpec (row::shape).id);
        return test::pumpUntil ([&] { return juce::approximatelyEqual ((float) stored.getProperty ("value"), value); });
    };

    ASSERT_TRUE (change (80.0f));
    ASSERT_TRUE (change (20.0f));
    ASSERT_FLOAT_EQ (plain (row::shape), 20.0f);

    struct Case
    {
        int key, modifiers;
        bool handled;
        float shape;
    };

    const Case cases[] {
        { 'z', ctrl | alt, false, 20.0f },
        { 'z', 0, false, 20.0f },
        { 'z', ctrl, true, 80.0f },
        { 'Z', ctrl, true, -1.0f },   // back to the default
        { 'z', ctrl, false, -1.0f },  // history exhausted
        { 'z', ctrl | shift, true, 80.0f },
        { 'Y', ctrl, true, 20.0f },
        { 'y', ctrl, false, 20.0f },
        { 'y', ctrl | shift, false, 20.0f },
    };

    const float shapeDefault = getParameterSpec (row::shape).defaultValue;

    for (const auto& c : cases)
    {
        EXPECT_EQ (press (c.key, c.modifiers), c.handled) << (char) c.key << " " << c.modifiers;
        EXPECT_FLOAT_EQ (plain (row::shape), c.shape < 0.0f ? shapeDefault : c.shape) << (char) c.key << " " << c.modifiers;
    }

    close (editor);
}

// An open editor ticking and painting on the message thread while a host thread loads
// states, changes programs and automates parameters (run under ThreadSanitizer).
TEST_F (Editor, TicksWhileAHostThreadLoadsStatesChangesProgramsAndAutomates)
{
    ASSERT_TRUE (test::renderPhrase (*processor));
    juce::MemoryBlock withTake, other;
    processor->getStateInformation (withTake);
    processor->setCurrentProgram (5);
    processor->switchToSlot (1);
    processor->getStateInformation (other);

    auto editor = open();
    editor->setSize (700, 490);
    juce::Image image (juce::Image::ARGB, 700, 490, true, juce::SoftwareImageType());
    std::atomic<bool> done { false };
    auto* shape = processor->parameters.getParameter (getParameterSpec (row::shape).id);

    std::thread host ([&]
    {
        for (int i = 0; i < 16; ++i)
        {
            const auto& block = (i % 2) == 0 ? withTake : other;
            processor->setStateInformation (block.getData(), (int) block.getSize());
            processor->setCurrentProgram (i % processor->getNumPrograms());
            shape->setValueNotifyingHost (static_cast<float> (i % 10) / 10.0f);

            juce::MemoryBlock saved;
            processor->getStateInformation (saved);
        }

        done = true;
    });

    int frames = 0;

    while (! done)
    {
        editor->getAnimation().tick();
        processor->timerCallback();

        if (++frames % 8 == 0)
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }

        juce::dispatchNextMessageOnSystemQueue (true);
    }

    host.join();
    EXPECT_GT (frames, 0);
    EXPECT_NE (editor->lastView().serial, 0u);
    close (editor);
}

// What a frame repaints: nothing while nothing changes; only the display while the
// preview plays; the toggle and the display when "+ PHRASE" is clicked.
TEST_F (Editor, FramesRepaintOnlyWhatChanged)
{
    ASSERT_TRUE (test::renderPhrase (*processor));
    auto editor = open();
    auto& animation = editor->getAnimation();

    for (int i = 0; i < 20; ++i)
        animation.tick();

    auto* dropZone = editor->getDropZone();
    auto* toggle = editor->getPhraseToggle();
    ASSERT_NE (dropZone, nullptr);
    ASSERT_NE (toggle, nullptr);

    const auto frame = [&] { return std::make_pair (dropZone->animationTick (1.0 / 30.0), toggle->animationTick (1.0 / 30.0)); };

    for (int i = 0; i < 5; ++i)
    {
        processor->timerCallback();
        EXPECT_EQ (frame(), std::make_pair (false, false)) << "idle frame " << i;
    }

    // The preview plays: the display follows its position, the toggle stays still.
    processor->previewPlaying = true;

    for (int i = 1; i <= 3; ++i)
    {
        processor->previewPosition = i * 1600;
        EXPECT_EQ (frame(), std::make_pair (true, false)) << "preview frame " << i;
    }

    processor->previewPlaying = false;
    frame();

    // "+ PHRASE" clicked: the drag mode and the toggle follow in the same frame.
    toggle->click();
    EXPECT_TRUE (editor->lastView().swellAndPhrase);
    EXPECT_TRUE (processor->dragsSwellAndPhrase());
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_TRUE (toggle->animationTick (1.0 / 30.0));

    // Switched back by a state the host loads: the toggle follows on the next frame.
    processor->setDragMode (false);
    processor->timerCallback();
    animation.tick();
    EXPECT_FALSE (toggle->getToggleState());
    close (editor);
}

//==============================================================================
namespace
{
// Runs the message loop until a frame clock of this period would have stepped the
// editor this many times: a timer of the same period counts them.
void pumpFrames (int frameMs, int frames)
{
    struct FrameCounter : juce::Timer
    {
        int count = 0;
        void timerCallback() override { ++count; }
    } counter;

    counter.startTimer (frameMs);
    test::pumpUntil ([&] { return counter.count >= frames; });
}

}

// A host that releases the component before the view: the processor goes while its
// editor lives. From then on the editor reaches nothing of it (no frame, paint, key,
// resize or drop, and no control is left to be asked), and it still closes cleanly
// later.
TEST_F (Editor, OutlivesItsProcessorWithoutReachingIt)
{
    ASSERT_TRUE (test::renderPhrase (*processor));
    auto editor = open();
    editor->setSize (1000, 700);
    juce::Image image (juce::Image::ARGB, 1000, 700, true, juce::SoftwareImageType());
    const auto paint = [&]
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    };

    paint();

    // Each control holds the processor or its parameters, and so do its frames,
    // menus, dialogs and accessibility values: none may be left.
    std::vector<juce::Component::SafePointer<juce::Component>> controls;

    for (auto* child : editor->getCanvas().getChildren())
        controls.emplace_back (child);

    ASSERT_GT (controls.size(), 10u);
    const int frameMs = editor->getAnimation().getFrameIntervalMs();
    ASSERT_GT (frameMs, 0);
    processor.reset();
    EXPECT_TRUE (editor->hasLostProcessor());
    EXPECT_EQ (editor->getCanvas().getNumChildComponents(), 0);
    EXPECT_TRUE (std::all_of (controls.begin(), controls.end(), [] (const auto& c) { return c == nullptr; }));
    EXPECT_EQ (editor->lastView().result, nullptr);

    for (int round = 0; round < 3; ++round)
    {
        pumpFrames (frameMs, 4);
        editor->getAnimation().tick();
        paint();
    }

    editor->setSize (1200, 840);
    EXPECT_FLOAT_EQ (editor->getScale(), 1.2f);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ "/tmp/phrase.wav" }));
    editor->syncFromProcessor();
    paint();
    close (editor);
}

// The host releases the instance on a thread of its own while the editor ticks and
// paints on the message thread (run under ThreadSanitizer): the editor lets go of
// the processor between two messages, never in the middle of a frame.
TEST_F (Editor, LetsGoOfAProcessorReleasedOnAHostThreadBetweenFrames)
{
    ASSERT_TRUE (test::renderPhrase (*processor));
    auto editor = open();
    editor->setSize (700, 490);
    juce::Image image (juce::Image::ARGB, 700, 490, true, juce::SoftwareImageType());
    std::atomic<bool> released { false };

    std::thread host ([&]
    {
        processor.reset();
        released = true;
    });

    while (! released)
    {
        editor->getAnimation().tick();
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        juce::dispatchNextMessageOnSystemQueue (true);
    }

    host.join();
    EXPECT_TRUE (editor->hasLostProcessor());

    for (int frame = 0; frame < 3; ++frame)
    {
        editor->getAnimation().tick();
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    close (editor);
}
