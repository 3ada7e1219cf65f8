#pragma once

// The hosted bundle's editor in the host's own top-level window on the X server, the
// way a host shows a plug-in: the window at a fixed place, the editor inside it. The
// window notes any file drop that reaches it instead of the editor.
#include "HostSupport.h"
#include "HostWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vesperon::hosttest
{

// Where things stand on the screen with the editor at scale 1 at the origin: the
// controls' centres, and the host's track beside the editor.
namespace editorPoints
{
    const juce::Point<int> presetButton { 520, 29 }, nextPresetButton { 674, 29 }, slotAButton { 742, 29 },
                           slotBButton { 786, 29 }, menuButton { 962, 29 };
    const juce::Point<int> bareBackground { 500, 600 };       // takes the keys for the editor
    const juce::Point<int> swellBody { 420, 180 };            // the swell drawn on the display
    const juce::Point<int> displayCentre { 500, 180 };
    const juce::Point<int> playButton { 178, 325 };
    const juce::Point<int> dragButtonCentre { 866, 325 };     // "DRAG INTO DAW" / "DRAG + PHRASE"
    const juce::Point<int> levelKnob { 258, 518 };            // the space panel's LEVEL
    const juce::Point<int> canvasMargin { 8, 500 };           // the bare canvas left of the panels
    const juce::Rectangle<int> trackArea { 1040, 100, 300, 300 };
}

class HostedEditorWindow : public juce::Component,
                           public juce::FileDragAndDropTarget
{
public:
    HostedEditorWindow (juce::AudioPluginInstance& instance, juce::Point<int> topLeft)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        setOpaque (true);
        setBounds (juce::Rectangle<int> (topLeft.x, topLeft.y, editor->getWidth(), editor->getHeight()));
        addAndMakeVisible (*editor);
        addToDesktop (0);
        setVisible (true);
    }

    ~HostedEditorWindow() override
    {
        removeFromDesktop();
        editor.reset();
    }

    // Pumps until the editor shows and the server holds its first paint (a window is
    // mapped before it is painted: until then it is one flat colour), then lets the
    // window settle.
    bool waitUntilShowing()
    {
        const bool showing = editor != nullptr && pumpUntil ([this] { return editor->isShowing(); }, 10000);
        const auto painted = [] (const juce::Image& picture)
        {
            const auto corner = picture.getPixelAt (0, 0);

            for (int y = 0; y < picture.getHeight(); y += 16)
                for (int x = 0; x < picture.getWidth(); x += 16)
                    if (picture.getPixelAt (x, y) != corner)
                        return true;

            return false;
        };
        const juce::TemporaryFile grab (".png");
        const auto picture = showing ? test::x11::grabWhen (windowId(), grab.getFile(), painted) : juce::Image();
        test::pumpFor (500);
        return picture.isValid() && painted (picture);
    }

    // The screen point of a point of the editor.
    juce::Point<int> at (int x, int y) const { return getScreenPosition() + juce::Point<int> (x, y); }
    juce::Point<int> at (juce::Point<int> p) const { return at (p.x, p.y); }

    juce::uint64 windowId() const { return (juce::uint64) (juce::pointer_sized_uint) getWindowHandle(); }

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int, int) override { dropped.addArray (files); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::StringArray dropped;
};

// Drags from `from` to the track until a clip arrives there: the render runs in the
// background, and a press before it has finished drags nothing.
inline bool dragUntilDropped (test::GtkDndWindow& track, juce::Point<int> from, juce::Point<int> to)
{
    const auto before = track.drops();

    for (int attempt = 0; attempt < 40; ++attempt)
    {
        test::dragMouse (from, to);

        if (pumpUntil ([&] { return track.drops() > before; }, 3000))
        {
            // A drop that was slow to arrive may have a second one behind it.
            test::pumpFor (300);
            return true;
        }
    }

    return false;
}

// Each case: a fresh instance of the bundle whose editor opens at scale 1 in the
// host's window at the screen's origin, so editor points are design points; the
// plug-in's folders lie under a throw-away home.
class HostedEditorTest : public HostTest
{
protected:
    // The test application is the JUCE runtime here: a second initialiser would shut
    // the message manager down under the running application as it goes.
    static void SetUpTestSuite() { useHome ("vesperon-hosted-editor"); }

    static void useHome (const juce::String& prefix)
    {
        home = test::makeScratchFolder (prefix);
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    static void TearDownTestSuite() { home.deleteRecursively(); }

    void SetUp() override
    {
        instance = load();
        ASSERT_NE (instance, nullptr);
        changeSession (*instance, [] (juce::ValueTree& session) { session.setProperty ("editorScale", 1.0, nullptr); });
    }

    void TearDown() override
    {
        closeEditor();
        instance.reset();
    }

    void openEditor()
    {
        window = std::make_unique<HostedEditorWindow> (*instance, juce::Point<int>());
        ASSERT_NE (window->editor, nullptr);
        ASSERT_TRUE (window->waitUntilShowing());
        EXPECT_EQ (window->editor->getWidth(), 1000);
        EXPECT_EQ (window->editor->getHeight(), 700);
    }

    void closeEditor() { window.reset(); }

    static juce::File presetFile (const juce::String& name)
    {
        return home.getChildFile (".config/Ulvak Vazerivavur/The Vesperon/Presets").getChildFile (name + ".reverb");
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<HostedEditorWindow> window;
};

} // namespace vesperon::hosttest
