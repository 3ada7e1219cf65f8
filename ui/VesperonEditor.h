#pragma once

#include "Animation.h"
#include "DragButton.h"
#include "DropZone.h"
#include "EditorView.h"
#include "GlassButton.h"
#include "LookAndFeel.h"
#include "PhraseFileBrowser.h"
#include "TopNav.h"
#include "Segmented.h"
#include "UIContext.h"
#include "ValueReadout.h"
#include "VesperonProcessor.h"
#include "v2/Rack.h"
#include "v2/SpacePanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace vesperon
{

// Where the large blocks sit on the 1000 x 700 design canvas (design units). The
// editor scales and centres the canvas; no control knows the scale.
namespace editorLayout
{
    constexpr int canvasWidth = 1000;
    constexpr int canvasHeight = 700;

    const juce::Rectangle<int> topNav { 0, 0, 1000, 58 };
    const juce::Rectangle<int> dropZone { 16, 66, 968, 226 };
    const juce::Rectangle<int> phraseToggle { 870, 254, 108, 34 };   // in the display's bottom-right corner
    const juce::Rectangle<int> transportRow { 16, 300, 968, 50 };
    const juce::Rectangle<int> spacePanel { 16, 358, 300, 330 };
    const juce::Rectangle<int> rack { 326, 358, 658, 330 };

    constexpr float minScale = 0.7f;
    constexpr float maxScale = 2.0f;
}

// The transport row's controls at their design rectangles.
namespace transportLayout
{
    const juce::Rectangle<int> captureButton { 16, 300, 110, 50 };
    const juce::Rectangle<int> playButton { 130, 300, 96, 50 };
    const juce::Rectangle<int> loopButton { 228, 300, 50, 50 };
    const juce::Rectangle<int> lengthSelector { 290, 308, 330, 34 };
    const juce::Rectangle<int> lengthReadout { 355, 309, 200, 32 };
    const juce::Rectangle<int> lengthModeSelector { 630, 308, 110, 34 };
    const juce::Rectangle<int> dragButton { 748, 300, 236, 50 };
    const juce::Rectangle<int> dragSwellButton { 748, 300, 118, 50 };
    const juce::Rectangle<int> dragTailButton { 866, 300, 118, 50 };
}

// The file chooser for phrases: "Load a phrase", the audio file filter, no start
// folder (the system picks one) and no parent.
std::unique_ptr<juce::FileChooser> makeAudioFileChooser();

// The scale rule. Below 0.7 a scale becomes 0.7; above 2.0 it becomes 2.0.
float clampEditorScale (float scale) noexcept;

// Pixels per design unit for a window of this size: the canvas fits and is centred.
float scaleForEditorSize (int width, int height) noexcept;

// The window size a scale opens: (int) (1000 s) by (int) (700 s), truncated.
juce::Point<int> editorSizeForScale (float scale) noexcept;

// The scale a window of this size stands for, which the instance keeps: the current
// scale when the window is exactly the size that scale opens, else the scale that
// opens this very size again whenever one does, else the fitting one. The fitting
// scale rounds the longer side down and the size a scale opens truncates once more,
// so a window whose sides are not exactly 10:7 came back a pixel smaller each time
// its view was made again (the canvas overhangs such a window by under a pixel).
float scaleForEditorSize (int width, int height, float currentScale) noexcept;

// The scale a new editor opens at: the instance's own (a previous editor, or the
// host's project), else the settings file's, else one that fits the main display's
// user area (none: no display). Candidates count only above 0.01.
float chooseInitialEditorScale (float processorScale, float settingsScale,
                                std::optional<juce::Rectangle<int>> displayUserArea) noexcept;

// The plug-in's window: the animation clock, the context every control gets, the look
// and feel, and the design canvas that holds every control. Message thread only.
//
// It reads the processor only through atomics, the parameter cache and the editor
// view (EditorView.h), never a field a host thread writes, and never waits on a frame
// for a host call.
//
// A host may release the instance before it closes the view. The processor tells the
// editor as it goes: the editor then deletes its controls, stops its frames and drops
// the view, and from then on reaches nothing of the processor until it is closed.
//
// Controls plug in as owned members created in the constructor (in the order of the
// member list below), placed in resized() at their editorLayout rectangle, and torn
// down in reverse order by the destructor.
class VesperonEditor : public juce::AudioProcessorEditor,
                       public juce::FileDragAndDropTarget
{
public:
    explicit VesperonEditor (VesperonProcessor& processor);
    ~VesperonEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    // Files dropped anywhere on the window: the first WAV, AIFF or FLAC that is a
    // regular file outside the renders folder becomes the take. A clip dragged out of
    // this plug-in comes from the renders folder, so it is never taken back.
    // Every file drag is taken; only the files acceptsDroppedFiles takes raise the
    // overlay and load. While files hover the overlay is up exactly when a drop would
    // load: it goes while a modal box blocks the editor and comes back when the box
    // goes, on the next frame when no move of the drag tells the editor.
    static bool acceptsDroppedFiles (const juce::StringArray& files);
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void paintOverChildren (juce::Graphics& g) override;

    // The full path of the dropped file to load, or an empty text.
    static juce::String findDroppableAudioFile (const juce::StringArray& files);

    // Opens the phrase file chooser (the main menu's "LOAD AUDIO FILE..."); the chosen
    // file becomes the take once the chooser closes, unless the editor has gone. The
    // desktop's native chooser where it has one, else the framework's own browser
    // (ui::PhraseFileBrowser): the one of the last call, the other one null.
    void chooseAudioFile();
    juce::FileChooser* getFileChooser() noexcept { return fileChooser.get(); }
    ui::PhraseFileBrowser* getFileBrowser() noexcept { return fileBrowser.get(); }

    // What happens once the chooser has closed with this result: a closed editor loads
    // nothing; a cancelled chooser (empty file) loads nothing.
    static void loadChosenAudioFile (juce::Component::SafePointer<VesperonEditor> editor, const juce::File& chosen);

    bool isFileDragOver() const noexcept { return fileDragOver; }

    // Files of a drag have moved over the editor since they entered it, and have not
    // left or been dropped, whether or not they would load just now.
    bool areFilesMovingOver() const noexcept { return fileHover == FileHover::moving; }

    // One poll of the processor: run by the watcher on every frame, once by the
    // constructor, and by a control whose click must show in the same frame.
    void syncFromProcessor();

    // Places the transport row's controls inside editorLayout::transportRow.
    void layoutTransportBar();

    float getScale() const noexcept { return scale; }
    juce::Component& getCanvas() noexcept { return canvas; }
    ui::AnimationManager& getAnimation() noexcept { return animation; }
    const ui::UIContext& getContext() const noexcept { return context; }

    ui::TopNav* getTopNav() noexcept { return topNav.get(); }
    ui::v2::DropZone* getDropZone() noexcept { return dropZone.get(); }
    ui::GlassButton* getPhraseToggle() noexcept { return phraseToggle.get(); }
    ui::v2::SpacePanel* getSpacePanel() noexcept { return spacePanel.get(); }
    ui::v2::Rack* getRack() noexcept { return rack.get(); }
    ui::GlassButton* getCaptureButton() noexcept { return captureButton.get(); }
    ui::GlassButton* getPlayButton() noexcept { return playButton.get(); }
    ui::GlassButton* getLoopButton() noexcept { return loopButton.get(); }
    ui::v2::Segmented* getLengthSelector() noexcept { return lengthSelector.get(); }
    ui::ValueReadout* getLengthReadout() noexcept { return lengthReadout.get(); }
    ui::v2::Segmented* getLengthModeSelector() noexcept { return lengthModeSelector.get(); }
    ui::v2::DragButton* getDragButton() noexcept { return dragButton.get(); }
    ui::v2::DragButton* getDragSwellButton() noexcept { return dragSwellButton.get(); }
    ui::v2::DragButton* getDragTailButton() noexcept { return dragTailButton.get(); }

    // The view the last poll saw (never null).
    const EditorView& lastView() const noexcept { return *view; }

    // The processor has gone before the editor: nothing of it may be reached.
    bool hasLostProcessor() const noexcept { return processorGone; }

    // The skin chosen in the main menu: remembered in the settings file, applied to
    // the theme and the look and feel, and the whole editor repainted in it.
    void setSkin (int skin);

    // The skins the main menu offers, by index, as the user reads them.
    static juce::StringArray skinDisplayNames();

private:
    // PLAY: stops a playing preview, else asks for one (only heard with a render).
    void togglePreview();

    // The loop button's new state goes to the audio thread.
    void setPreviewLoop();

    // Loads a dropped or chosen file; false (and the warning box) when it cannot be read.
    bool loadAudioFile (const juce::File& file);

    // What lies behind the controls: the canvas colour and the two glows over the whole
    // window, and the cards behind the top bar and the transport row, the hairline and
    // the frame on the canvas. Painted into the window at its origin.
    void paintBackdrop (juce::Graphics& g) const;

    // The overlay follows the hovering files and the modal state: on the drag's calls,
    // and on every frame (the watcher's).
    void followFileDrag (bool onFrame);
    void endFileHover();

    // Files of a drag over the editor: none; entered (and moved once with the enter,
    // which the framework also does for a drop it has only just been told of); moving.
    enum class FileHover { none, entered, moving };

    // "+ PHRASE" clicked: the drag mode follows its new state, and the drag buttons
    // change in the same frame.
    void onPhraseToggled();

    // The canvas's children and the file chooser, in the reverse order of creation.
    void deleteControls();

    // Told by the processor as it goes before the editor does.
    void letProcessorGo();

    struct ProcessorLink : VesperonProcessor::OpenEditor
    {
        explicit ProcessorLink (VesperonEditor& owner) : editor (owner) {}
        void instanceGoing() override { editor.letProcessorGo(); }

        VesperonEditor& editor;
    };

    // Steps the editor's poll and its drop overlay once per frame; never asks for a
    // repaint itself.
    class Watcher : public ui::AnimatedComponent
    {
    public:
        Watcher (ui::AnimationManager& manager, VesperonEditor& owner);
        bool animationTick (double dt) override;

    private:
        VesperonEditor& editor;
    };

    VesperonProcessor& processorRef;
    ProcessorLink processorLink { *this };
    bool processorGone = false;   // message thread (or with it held)
    ui::AnimationManager animation;
    ui::UIContext context;
    ui::v2::LookAndFeel lookAndFeel;
    juce::TooltipWindow tooltips;
    juce::Component canvas;

    // The canvas's children, in order of creation (later ones lie above earlier ones).
    // Each plugs in here with its type, is created in the constructor, placed in
    // resized() or layoutTransportBar() and reset in the destructor's reverse order:
    //   topNav           ui::TopNav                 editorLayout::topNav
    //   dropZone         ui::v2::DropZone           editorLayout::dropZone
    //   captureButton, playButton, loopButton       ui::GlassButton, transport row
    //   lengthSelector, lengthReadout, lengthModeSelector
    //   phraseToggle     ui::GlassButton            editorLayout::phraseToggle
    //   dragButton, dragSwellButton, dragTailButton transport row
    //   spacePanel       ui::v2::SpacePanel         editorLayout::spacePanel
    //   rack             ui::v2::Rack               editorLayout::rack
    std::unique_ptr<ui::TopNav> topNav;
    std::unique_ptr<ui::v2::DropZone> dropZone;
    std::unique_ptr<ui::GlassButton> captureButton;
    std::unique_ptr<ui::GlassButton> playButton;
    std::unique_ptr<ui::GlassButton> loopButton;
    std::unique_ptr<ui::GlassButton> phraseToggle;
    std::unique_ptr<ui::v2::Segmented> lengthSelector;
    std::unique_ptr<ui::ValueReadout> lengthReadout;
    std::unique_ptr<ui::v2::Segmented> lengthModeSelector;
    std::unique_ptr<ui::v2::DragButton> dragButton;
    std::unique_ptr<ui::v2::DragButton> dragSwellButton;
    std::unique_ptr<ui::v2::DragButton> dragTailButton;
    std::unique_ptr<ui::v2::SpacePanel> spacePanel;
    std::unique_ptr<ui::v2::Rack> rack;
    std::unique_ptr<Watcher> watcher;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<ui::PhraseFileBrowser> fileBrowser;

    // The poll's memory of what the controls show.
    std::shared_ptr<const EditorView> view;
    ModuleOrder lastModuleOrder {};
    bool fileDragOver = false;         // the drop overlay is up
    FileHover fileHover = FileHover::none;
    bool hoveringFilesLoad = false;    // acceptsDroppedFiles, at the enter
    std::optional<juce::Point<int>> lastFileDragMove;
    bool lastPreviewPlaying = false;
    bool lastHasTake = false;
    bool lastSeparateTail = false;
    bool lastLengthIsSync = true;
    bool lastSwellAndPhrase = false;
    int lastActiveSlot = -1;
    bool firstPoll = true;
    float scale = 1.1f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VesperonEditor)
};

} // namespace vesperon
