#include "VesperonEditor.h"

#include "FileAttributes.h"
#include "InterfaceSettings.h"
#include "KeyboardFocus.h"
#include "LayerCache.h"
#include "Painters.h"
#include "Skins.h"
#include "TextStyles.h"
#include "ThemeManager.h"

#include <algorithm>
#include <cmath>

namespace vesperon
{

namespace
{
    constexpr int framesPerSecond = 30;
    constexpr int tooltipDelayMs = 600;
    constexpr double aspectRatio = 1000.0 / 700.0;
    constexpr float noScale = 0.01f;

    juce::Colour withAlphaByte (juce::Colour c, int alpha)
    {
        return c.withAlpha (static_cast<juce::uint8> (alpha));
    }

    std::optional<juce::Rectangle<int>> mainDisplayUserArea()
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->userArea;

        return std::nullopt;
    }

    void place (juce::Component* child, juce::Rectangle<int> bounds)
    {
        if (child != nullptr)
            child->setBounds (bounds);
    }

    void show (juce::Component* child, bool visible)
    {
        if (child != nullptr)
            child->setVisible (visible);
    }

    // A slice of n from the left of the remaining row (never wider than what remains).
    juce::Rectangle<int> slice (juce::Rectangle<int>& row, int n)
    {
        return row.removeFromLeft (std::min (n, row.getWidth()));
    }

    const juce::String audioFileExtensions = "wav;aif;aiff;flac";
    const juce::String audioFileChooserTitle = "Load a phrase";
    const juce::String audioFileChooserPatterns = "*.wav;*.aif;*.aiff;*.flac";

    bool hasAudioFileExtension (const juce::File& file)
    {
        const auto extension = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
        return extension.isNotEmpty() && juce::StringArray::fromTokens (audioFileExtensions, ";", {}).contains (extension);
    }

    void showUnreadableFileWarning (juce::Component* over)
    {
        // Associated with the editor: centred over it and in its look and feel.
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withAssociatedComponent (over)
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("COULD NOT READ THAT FILE")
                                          .withMessage ("The Vesperon reads WAV, AIFF and FLAC files that contain sound.")
                                          .withButton ("OK"),
                                      nullptr);
    }
}

std::unique_ptr<juce::FileChooser> makeAudioFileChooser()
{
    return std::make_unique<juce::FileChooser> (audioFileChooserTitle, juce::File(), audioFileChooserPatterns, true, false, nullptr);
}

float clampEditorScale (float s) noexcept
{
    // NaN fails the first test and lands on the smallest size, never on a NaN window.
    if (! (s >= editorLayout::minScale))
        return editorLayout::minScale;

    return std::min (s, editorLayout::maxScale);
}

float scaleForEditorSize (int width, int height) noexcept
{
    return clampEditorScale (std::min (static_cast<float> (height) / 700.0f, static_cast<float> (width) / 1000.0f));
}

juce::Point<int> editorSizeForScale (float s) noexcept
{
    return { static_cast<int> (1000.0f * s), static_cast<int> (700.0f * s) };
}

float scaleForEditorSize (int width, int height, float currentScale) noexcept
{
    const juce::Point<int> size (width, height);

    if (currentScale == clampEditorScale (currentScale) && editorSizeForScale (currentScale) == size)
        return currentScale;

    // The smallest scale that covers both sides opens this size when any scale does;
    // float rounding may put it one step of its last digit either side.
    const float covering = std::max (static_cast<float> (height) / 700.0f, static_cast<float> (width) / 1000.0f);

    for (const float candidate : { covering, std::nextafter (covering, editorLayout::maxScale + 1.0f), std::nextafter (covering, 0.0f) })
        if (editorSizeForScale (clampEditorScale (candidate)) == size)
            return clampEditorScale (candidate);

    return scaleForEditorSize (width, height);
}

float chooseInitialEditorScale (float processorScale, float settingsScale,
                                std::optional<juce::Rectangle<int>> area) noexcept
{
    float s = 1.1f;

    if (processorScale > noScale)
        s = processorScale;
    else if (settingsScale > noScale)
        s = settingsScale;
    else if (area.has_value() && area->getWidth() >= 320 && area->getHeight() >= 240)
        s = std::clamp (std::min (static_cast<float> (area->getHeight()) * 0.78f / 700.0f,
                                  static_cast<float> (area->getWidth()) * 0.8f / 1000.0f),
                        0.7f, 1.5f);

    return clampEditorScale (s);
}

//==============================================================================
VesperonEditor::Watcher::Watcher (ui::AnimationManager& manager, VesperonEditor& owner)
    : ui::AnimatedComponent (manager), editor (owner)
{
}

bool VesperonEditor::Watcher::animationTick (double)
{
    editor.followFileDrag (true);
    editor.syncFromProcessor();
    return false;
}

//==============================================================================
VesperonEditor::VesperonEditor (VesperonProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      context (ui::makeUIContext (p, animation)),
      tooltips (this, tooltipDelayMs),
      view (p.getEditorView())
{
    // Read before anything sizes the editor: setting the resize limits below already
    // resizes it, and resized() overwrites the instance's scale.
    const float instanceScale = p.editorScale.load();
    const float storedScale = ui::readSavedScale();

    p.refreshEditorView();
    view = p.getEditorView();

    animation.setFrameRate (framesPerSecond);

    ui::currentSkin = ui::readSavedSkin();
    ui::applySkin();
    lookAndFeel.applyTheme();
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (canvas);
    canvas.setBounds (0, 0, editorLayout::canvasWidth, editorLayout::canvasHeight);
    canvas.setInterceptsMouseClicks (false, true);

    // Children join the canvas here, in the order of the member list.
    topNav = std::make_unique<ui::TopNav> (context, p);
    topNav->onLoadAudioFile = [this] { chooseAudioFile(); };
    topNav->skinNames = skinDisplayNames();
    topNav->getCurrentSkin = [] { return ui::currentSkin; };
    topNav->onSkinChosen = [this] (int skin) { setSkin (skin); };
    canvas.addAndMakeVisible (*topNav);

    dropZone = std::make_unique<ui::v2::DropZone> (context, p);
    canvas.addAndMakeVisible (*dropZone);

    captureButton = std::make_unique<ui::GlassButton> (context, row::captureOn);
    captureButton->setGlassStyle();
    captureButton->setText ("CAPTURE");
    captureButton->setIcon ("record.svg");
    captureButton->iconTint = juce::Colour (0xffc8102e);
    captureButton->recolourIcon();
    captureButton->setGlassSize (88, 32);
    captureButton->setShowToggleLight (true);
    captureButton->setTooltip ("Armed, the plugin catches the next phrase when you press play in your DAW. Off, it keeps the take it has.");

    playButton = std::make_unique<ui::GlassButton> (animation);
    playButton->setText ("PLAY");
    playButton->setIcon ("play.svg");
    playButton->setGlassSize (88, 32);
    playButton->setShowToggleLight (false);
    playButton->onClick = [this] { togglePreview(); };
    playButton->setTooltip ("Hear the swell run straight into your phrase, through this track's output.");

    loopButton = std::make_unique<ui::GlassButton> (animation);
    loopButton->setIcon ("loop.svg");
    loopButton->setGlassSize (40, 32);
    loopButton->setClickTogglesState (true);
    loopButton->setToggleStateViaParameter (p.previewLoop.load());
    loopButton->onClick = [this] { setPreviewLoop(); };
    loopButton->setTooltip ("Loop: keep the preview going round while you adjust it.");

    lengthSelector = std::make_unique<ui::v2::Segmented> (context, row::lengthSync,
                                                          juce::StringArray { "1/16", "1/8", "1/4", "1/2", "1", "2", "4" });
    lengthSelector->setTooltip ("How long the swell is, in bars of your project's tempo. You can also drag the cream bar on the display.");

    lengthReadout = std::make_unique<ui::ValueReadout> (context, row::lengthMs, "LENGTH");
    lengthReadout->setInteractive();
    lengthReadout->setTooltip ("How long the swell is, from 0.1 to 8 seconds. Drag, or click to type.");

    lengthModeSelector = std::make_unique<ui::v2::Segmented> (context, row::lengthMode, juce::StringArray { "BARS", "SEC" });
    lengthModeSelector->getProperties().set ("accent", "second");
    lengthModeSelector->setTooltip ("Bars follows your project's tempo. Sec sets the length in seconds.");

    phraseToggle = std::make_unique<ui::GlassButton> (animation);
    phraseToggle->setText ("+ PHRASE");
    phraseToggle->setGlassSize (92, 26);
    phraseToggle->setClickTogglesState (true);
    phraseToggle->setShowToggleLight (true);
    phraseToggle->setToggleStateViaParameter (view->swellAndPhrase);
    phraseToggle->onClick = [this] { onPhraseToggled(); };
    phraseToggle->setTooltip ("On: drag out the swell followed by the phrase (tail mixed in) as one clip, and line up its start. "
                              "Off: drag the swell on its own, and the tail as its own clip.");

    dragButton = std::make_unique<ui::v2::DragButton> (context, p, ui::v2::ClipKind::swell, "DRAG INTO DAW", true);
    dragSwellButton = std::make_unique<ui::v2::DragButton> (context, p, ui::v2::ClipKind::swell, "DRAG SWELL", true);
    dragSwellButton->setTooltip ("Drag onto a track and line its END up with the start of the phrase.");
    dragTailButton = std::make_unique<ui::v2::DragButton> (context, p, ui::v2::ClipKind::tail, "DRAG TAIL", false);
    dragTailButton->getProperties().set ("accent", "second");
    dragTailButton->setTooltip ("Drag onto a track and line its START up with the start of the phrase.");

    // Later children lie above earlier ones: "+ PHRASE" above the display.
    for (juce::Component* child : { static_cast<juce::Component*> (captureButton.get()), static_cast<juce::Component*> (playButton.get()),
                                    static_cast<juce::Component*> (loopButton.get()), static_cast<juce::Component*> (lengthSelector.get()),
                                    static_cast<juce::Component*> (lengthReadout.get()), static_cast<juce::Component*> (lengthModeSelector.get()),
                                    static_cast<juce::Component*> (phraseToggle.get()), static_cast<juce::Component*> (dragButton.get()),
                                    static_cast<juce::Component*> (dragSwellButton.get()), static_cast<juce::Component*> (dragTailButton.get()) })
        if (child != nullptr)
            canvas.addAndMakeVisible (*child);

    spacePanel = std::make_unique<ui::v2::SpacePanel> (context);
    canvas.addAndMakeVisible (*spacePanel);

    rack = std::make_unique<ui::v2::Rack> (context, p);
    rack->onOrderChanged = [this]
    {
        // When a host call holds the state just now, the next tick publishes the order.
        processorRef.refreshEditorView();
        syncFromProcessor();
    };
    canvas.addAndMakeVisible (*rack);

    watcher = std::make_unique<Watcher> (animation, *this);
    canvas.addChildComponent (*watcher);

    // Keys reach the editor once it or one of its controls has the focus; a click on
    // the background gives it the focus, so Ctrl+Z works without a control first.
    setWantsKeyboardFocus (true);

    lastModuleOrder = view->moduleOrder;
    syncFromProcessor();

    setResizable (true, true);
    setResizeLimits (700, 490, 2000, 1400);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    scale = chooseInitialEditorScale (instanceScale, storedScale, mainDisplayUserArea());
    const auto size = editorSizeForScale (scale);
    setSize (size.x, size.y);

    p.addOpenEditor (processorLink);
}

VesperonEditor::~VesperonEditor()
{
    ui::writeSavedScale (scale);
    animation.stop();
    setLookAndFeel (nullptr);

    // A message box or the save dialog may outlive the editor until it is answered; it
    // falls back to the framework's look instead of keeping ours after it is gone.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); &window->getLookAndFeel() == &lookAndFeel)
            window->setLookAndFeel (nullptr);

    deleteControls();

    if (! processorGone)
        processorRef.removeOpenEditor (processorLink);
}

void VesperonEditor::deleteControls()
{
    // Children go in the reverse order of their creation.
    fileBrowser.reset();
    fileChooser.reset();
    watcher.reset();
    rack.reset();
    spacePanel.reset();
    dragTailButton.reset();
    dragSwellButton.reset();
    dragButton.reset();
    lengthModeSelector.reset();
    lengthReadout.reset();
    lengthSelector.reset();
    phraseToggle.reset();
    loopButton.reset();
    playButton.reset();
    captureButton.reset();
    dropZone.reset();
    topNav.reset();
}

void VesperonEditor::letProcessorGo()
{
    // Every control holds the processor, its parameters (attachments, accessibility
    // values) or the host's context of it, and so do their frames, menus, dialogs and
    // the chooser's callback: they all go now, while the processor still stands. What
    // is left paints the empty window until the host closes it.
    processorGone = true;
    animation.stop();
    endFileHover();
    deleteControls();
    view = std::make_shared<const EditorView>();
    repaint();
}

//==============================================================================
void VesperonEditor::paintBackdrop (juce::Graphics& g) const
{
    auto& theme = ui::ThemeManager::instance();
    g.fillAll (theme.colour (ui::ColourToken::canvas));

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto palette = ui::skinPalette (ui::currentSkin);
    const juce::Rectangle<float> whole (0.0f, 0.0f, w, h);

    g.setGradientFill (juce::ColourGradient (withAlphaByte (palette.secondDeep, 26), w, 0.0f,
                                             withAlphaByte (palette.secondDeep, 0), 0.4f * w, 0.5f * h, true));
    g.fillRect (whole);

    g.setGradientFill (juce::ColourGradient (withAlphaByte (palette.accent500, 28), 0.0f, h,
                                             withAlphaByte (palette.accent500, 0), 0.55f * w, 0.55f * h, true));
    g.fillRect (whole);

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (canvas.getTransform());

    ui::paintGlassCard (g, { 4.0f, 4.0f, 992.0f, 52.0f }, 8.0f);
    ui::paintGlassCard (g, editorLayout::transportRow.toFloat().expanded (6.0f, 3.0f), 8.0f);

    const auto accent = theme.colour (ui::ColourToken::accent500);
    juce::ColourGradient hairline (accent.withMultipliedAlpha (0.85f), 0.0f, 58.0f,
                                   accent.withMultipliedAlpha (0.08f), 1000.0f, 58.0f, false);
    hairline.addColour (0.65, accent.withMultipliedAlpha (0.35f));
    g.setGradientFill (hairline);
    g.fillRect (juce::Rectangle<float> (0.0f, 57.5f, 1000.0f, 1.0f));

    g.setColour (theme.colour (ui::ColourToken::edgeTop).withMultipliedAlpha (0.28f));
    g.drawRoundedRectangle ({ 0.5f, 0.5f, 999.0f, 699.0f }, 3.0f, 1.0f);
}

void VesperonEditor::paint (juce::Graphics& g)
{
    // Nothing of the backdrop moves between frames: it is one cached layer, made again
    // for another size, canvas transform or skin, each part of its key, and only the
    // newest is kept for this editor while a resize goes on.
    const auto& theme = ui::ThemeManager::instance();
    const auto palette = ui::skinPalette (ui::currentSkin);
    const auto t = canvas.getTransform();

    ui::LayerKey key (ui::LayerKind::editorBackdrop);
    key.add (getWidth()).add (getHeight()).add (palette.secondDeep).add (palette.accent500).addTheme();
    key.add (t.mat00).add (t.mat01).add (t.mat02).add (t.mat10).add (t.mat11).add (t.mat12);

    ui::drawLayer (g, getLocalBounds().toFloat(), 0.0f, key, [this] (juce::Graphics& lg, juce::Rectangle<float>) { paintBackdrop (lg); },
                   { theme.colour (ui::ColourToken::canvas).isOpaque(), this });
}

void VesperonEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    scale = scaleForEditorSize (width, height, scale);

    if (! processorGone)
        processorRef.editorScale.store (scale);

    canvas.setTransform (juce::AffineTransform::scale (scale).translated (
        (static_cast<float> (width) - 1000.0f * scale) * 0.5f,
        (static_cast<float> (height) - 700.0f * scale) * 0.5f));

    // Each block at its design rectangle, once it exists.
    place (topNav.get(), editorLayout::topNav);
    place (dropZone.get(), editorLayout::dropZone);
    place (phraseToggle.get(), editorLayout::phraseToggle);
    place (spacePanel.get(), editorLayout::spacePanel);
    place (rack.get(), editorLayout::rack);

    layoutTransportBar();
}

void VesperonEditor::layoutTransportBar()
{
    auto rest = editorLayout::transportRow;
    const int rowY = rest.getY();
    const int rowHeight = rest.getHeight();

    place (captureButton.get(), slice (rest, 110));
    slice (rest, 4);
    place (playButton.get(), slice (rest, 96));
    slice (rest, 2);
    place (loopButton.get(), slice (rest, 50));

    show (lengthSelector.get(), lastLengthIsSync);
    show (lengthReadout.get(), ! lastLengthIsSync);

    slice (rest, 12);
    const auto lengthArea = slice (rest, 330);
    const int x0 = lengthArea.getX() + (lengthArea.getWidth() - 330) / 2;
    const int y0 = rowY + (rowHeight - 34) / 2;
    place (lengthSelector.get(), { x0, y0, 330, 34 });
    place (lengthReadout.get(), { x0 + 65, y0 + 1, 200, 32 });

    slice (rest, 10);
    const auto modeArea = slice (rest, 110);
    place (lengthModeSelector.get(), { modeArea.getX() + (modeArea.getWidth() - 110) / 2, y0, 110, 34 });

    show (dragButton.get(), ! lastSeparateTail);
    show (dragSwellButton.get(), lastSeparateTail);
    show (dragTailButton.get(), lastSeparateTail);

    if (dragButton != nullptr)
    {
        if (lastSwellAndPhrase)
        {
            dragButton->kind = ui::v2::ClipKind::swellAndPhrase;
            dragButton->label = "DRAG + PHRASE";
            dragButton->setTooltip ("Drag onto a track and line its START up with where the swell should begin.");
        }
        else
        {
            dragButton->kind = ui::v2::ClipKind::swell;
            dragButton->label = "DRAG INTO DAW";
            dragButton->setTooltip ("Press and drag onto a track in your DAW. Line the end of the clip up with the start of the phrase.");
        }
    }

    slice (rest, 8);

    if (lastSeparateTail)
    {
        place (dragSwellButton.get(), slice (rest, rest.getWidth() / 2));
        place (dragTailButton.get(), rest);
    }
    else
    {
        place (dragButton.get(), rest);
    }

    if (dragButton != nullptr)
        dragButton->repaint();

    repaint();
}

// A click on the background gives the editor the focus like a control's click does.
void VesperonEditor::focusGained (FocusChangeType)
{
    ui::keyboardFocusGained (*this);
}

void VesperonEditor::focusLost (FocusChangeType)
{
    ui::keyboardFocusLost (*this);
}

bool VesperonEditor::keyPressed (const juce::KeyPress& key)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto is = [&key] (juce::juce_wchar letter, int modifiers)
    {
        return key == juce::KeyPress (letter, modifiers, 0)
            || key == juce::KeyPress (juce::CharacterFunctions::toUpperCase (letter), modifiers, 0);
    };

    const bool undoKey = is ('z', ctrl);
    const bool redoKey = is ('y', ctrl) || is ('z', ctrl | shift);

    if ((! undoKey && ! redoKey) || processorGone)
        return false;

    // A host thread may be loading a state, which clears the history: wait for it.
    // This is a key press, not a frame.
    const juce::ScopedLock lock (processorRef.getMessageStateLock());
    auto& undo = processorRef.undoManager;

    if (undoKey && undo.canUndo())
        return processorRef.parameters.undo();

    if (redoKey && undo.canRedo())
        return processorRef.parameters.redo();

    return false;
}

void VesperonEditor::togglePreview()
{
    if (processorRef.previewPlaying.load())
        processorRef.stopPreview();
    else
        processorRef.startPreview();
}

void VesperonEditor::setPreviewLoop()
{
    processorRef.setPreviewLoop (loopButton->getToggleState());
}

void VesperonEditor::onPhraseToggled()
{
    processorRef.setDragMode (phraseToggle->getToggleState());

    // When a host call holds the state just now, the next tick publishes the change.
    processorRef.refreshEditorView();
    syncFromProcessor();
}

//==============================================================================
juce::StringArray VesperonEditor::skinDisplayNames()
{
    return { "Hardstyle", "Uptempo", "Euphoric", "Rawstyle", "Midnight", "Inferno", "Daylight (light)", "Paper (light)" };
}

void VesperonEditor::setSkin (int skin)
{
    ui::currentSkin = skin;
    ui::writeSavedSkin (skin);
    ui::applySkin();
    lookAndFeel.applyTheme();
    sendLookAndFeelChange();
    repaint();
}

//==============================================================================
void VesperonEditor::syncFromProcessor()
{
    if (processorGone)
        return;

    view = processorRef.getEditorView();
    const auto& v = *view;

    // Playing: the play button follows the audio thread's flag.
    const bool playing = processorRef.previewPlaying.load();

    if (playing != lastPreviewPlaying)
    {
        lastPreviewPlaying = playing;

        if (playButton != nullptr)
        {
            playButton->setText (playing ? "STOP" : "PLAY");
            playButton->setIcon (playing ? "stop.svg" : "play.svg");
            playButton->setToggleStateViaParameter (playing);
        }
    }

    if (firstPoll || v.hasTake != lastHasTake)
    {
        lastHasTake = v.hasTake;

        if (playButton != nullptr)
            playButton->setEnabled (v.hasTake);
    }

    // Row state: what the transport row shows.
    const auto* lengthMode = processorRef.parameterCache.values[row::lengthMode];
    const bool synced = lengthMode == nullptr || std::lround (lengthMode->load()) == 0;
    const bool separateTail = ! v.swellAndPhrase && v.result != nullptr && v.result->tail.getNumSamples() > 0;

    if (synced != lastLengthIsSync || separateTail != lastSeparateTail || v.swellAndPhrase != lastSwellAndPhrase)
    {
        lastLengthIsSync = synced;
        lastSeparateTail = separateTail;
        lastSwellAndPhrase = v.swellAndPhrase;

        if (phraseToggle != nullptr)
            phraseToggle->setToggleStateViaParameter (v.swellAndPhrase);

        layoutTransportBar();
    }

    // Module order: the rack follows.
    if (v.moduleOrder != lastModuleOrder)
    {
        lastModuleOrder = v.moduleOrder;

        if (rack != nullptr)
            rack->refreshOrder (v.moduleOrder);
    }

    // Compare slot: the top bar's A/B buttons follow.
    if (v.activeSlot != lastActiveSlot)
    {
        lastActiveSlot = v.activeSlot;

        if (topNav != nullptr)
            topNav->refreshSlotButtons();
    }

    // The preset name follows the view (a host's program change, a slot switch).
    if (topNav != nullptr)
        topNav->refreshFromView (v);

    firstPoll = false;
}

//==============================================================================
juce::String VesperonEditor::findDroppableAudioFile (const juce::StringArray& files)
{
    const auto renders = VesperonProcessor::getRendersFolder();

    for (const auto& path : files)
    {
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);

        if (file.existsAsFile() && hasAudioFileExtension (file) && ! file.isAChildOf (renders))
            return file.getFullPathName();
    }

    return {};
}

bool VesperonEditor::acceptsDroppedFiles (const juce::StringArray& files)
{
    const auto path = findDroppableAudioFile (files);
    return path.isNotEmpty() && juce::File (path).existsAsFile();
}

bool VesperonEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Every file drag is taken and the refused ones come to nothing (no overlay, no
    // load). The framework's window remembers the component under the pointer after a
    // drop that no component took, and then finds no target for the next drop over the
    // same place: one refused drag would leave the editor deaf to drops.
    return ! files.isEmpty() && ! processorGone;
}

void VesperonEditor::fileDragEnter (const juce::StringArray& files, int, int)
{
    // Whether these files load is known once: nothing per frame asks the file system.
    fileHover = FileHover::entered;
    hoveringFilesLoad = acceptsDroppedFiles (files);
    lastFileDragMove.reset();
    followFileDrag (false);
}

void VesperonEditor::fileDragMove (const juce::StringArray&, int x, int y)
{
    // The framework calls this right after the enter, then only when the files have
    // moved, and once more at the same place as it takes the drop. While a modal box is
    // up (this editor's, or another instance's in the process) it then swallows the
    // drop: it brings the box to the front and calls neither filesDropped nor
    // fileDragExit. A second move at one place while a box is up is that drop: the
    // files hover no more. (Without a box, filesDropped follows; and in a window that
    // scales the editor two places may round to one, which costs at most the overlay
    // until the next move while a box is up.)
    const juce::Point<int> at (x, y);

    if (lastFileDragMove == at && isCurrentlyBlockedByAnotherModalComponent())
        fileHover = FileHover::none;
    else if (lastFileDragMove.has_value())
        fileHover = FileHover::moving;

    lastFileDragMove = at;
    followFileDrag (false);
}

void VesperonEditor::fileDragExit (const juce::StringArray&)
{
    endFileHover();
}

void VesperonEditor::endFileHover()
{
    fileHover = FileHover::none;
    lastFileDragMove.reset();
    followFileDrag (false);
}

void VesperonEditor::followFileDrag (bool onFrame)
{
    // Run on every frame too: a box that comes up over the editor, or goes, brings the
    // editor no call of the drag's while the pointer holds still or lies on the box's
    // own window. A frame cannot tell whether files that have not moved since their
    // enter still hover: the framework enters the files of a drop it only learns of
    // with the drop, and swallows that drop while a box is up, with no call after it.
    // Their overlay waits for a move.
    const bool hovering = onFrame && ! fileDragOver ? fileHover == FileHover::moving
                                                    : fileHover != FileHover::none;
    const bool dropWouldLoad = hovering && hoveringFilesLoad && ! processorGone
                               && ! isCurrentlyBlockedByAnotherModalComponent();

    if (dropWouldLoad != fileDragOver)
    {
        fileDragOver = dropWouldLoad;
        repaint();
    }
}

void VesperonEditor::filesDropped (const juce::StringArray& files, int, int)
{
    endFileHover();

    if (! acceptsDroppedFiles (files))
        return;

    const auto path = findDroppableAudioFile (files);

    if (! loadAudioFile (juce::File (path)))
        return;

    // A dropped phrase is the take to keep: armed capture would replace it with the
    // next phrase the host plays. The switch goes off outside the undo history, so
    // undoing an edit made before the drop never arms it again.
    if (auto* capture = processorRef.parameters.getParameter (getParameterSpec (row::captureOn).id))
    {
        const juce::ScopedLock lock (processorRef.getMessageStateLock());
        const ParameterState::EditScope outsideHistory (processorRef.parameters, ParameterState::EditScope::Origin::host);

        if (capture->getValue() >= 0.5f)
        {
            capture->beginChangeGesture();
            capture->setValueNotifyingHost (0.0f);
            capture->endChangeGesture();
        }
    }
}

bool VesperonEditor::loadAudioFile (const juce::File& file)
{
    if (processorGone)
        return false;

    // The processor refuses anything that is not a regular file before it opens it:
    // a FIFO or a device named like a WAV would otherwise block the host's window.
    if (processorRef.loadPhraseFile (file))
        return true;

    showUnreadableFileWarning (this);
    return false;
}

void VesperonEditor::chooseAudioFile()
{
    // A new call closes what the last one opened.
    fileBrowser.reset();
    fileChooser.reset();

    juce::Component::SafePointer<VesperonEditor> safe (this);
    constexpr int chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        fileChooser = makeAudioFileChooser();
        fileChooser->launchAsync (chooserFlags, [safe] (const juce::FileChooser& chooser) { loadChosenAudioFile (safe, chooser.getResult()); });
        return;
    }

    // Where juce::FileChooser would show the framework's browser, which can close on a
    // file the pointer never double-clicked (ui::PhraseFileBrowser).
    fileBrowser = std::make_unique<ui::PhraseFileBrowser> (audioFileChooserTitle, audioFileChooserPatterns, chooserFlags);
    fileBrowser->launchAsync ([safe] (const juce::File& chosen) { loadChosenAudioFile (safe, chosen); });
}

void VesperonEditor::loadChosenAudioFile (juce::Component::SafePointer<VesperonEditor> editor, const juce::File& chosen)
{
    if (editor == nullptr)
        return;

    if (chosen.getFullPathName().isEmpty() || ! chosen.existsAsFile())
        return;

    // Unlike a drop, a chosen file leaves "Capture" as it is.
    editor->loadAudioFile (chosen);
}

void VesperonEditor::paintOverChildren (juce::Graphics& g)
{
    if (! fileDragOver)
        return;

    auto& theme = ui::ThemeManager::instance();
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (canvas.getTransform());

    g.setColour (theme.colour (ui::ColourToken::canvas).withMultipliedAlpha (0.82f));
    g.fillRoundedRectangle ({ 10.0f, 10.0f, 980.0f, 680.0f }, 12.0f);

    juce::Path frame;
    frame.addRoundedRectangle (16.0f, 16.0f, 968.0f, 668.0f, 10.0f, 10.0f, true, true, true, true);
    juce::Path dashed;
    const float dashes[] { 10.0f, 8.0f };
    juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, frame, dashes, 2);
    g.setColour (theme.colour (ui::ColourToken::accent400));
    g.fillPath (dashed);

    g.setColour (theme.colour (ui::ColourToken::accent300));
    ui::drawTrackedText (g, "DROP TO CREATE THE REVERSE REVERB", { 10.0f, 323.0f, 980.0f, 30.0f },
                         ui::TextStyleId::preset, juce::Justification::centred);

    g.setColour (theme.colour (ui::ColourToken::textSecondary));
    g.setFont (ui::plainFont (15.0f));
    g.drawFittedText ("WAV, AIFF or FLAC, or a clip dragged from your DAW. The swell is built the moment you let go.",
                      juce::Rectangle<int> (10, 360, 980, 24), juce::Justification::centred, 1);
}

} // namespace vesperon

//==============================================================================
juce::AudioProcessorEditor* vesperon::VesperonProcessor::createEditor()
{
    return new VesperonEditor (*this);
}
