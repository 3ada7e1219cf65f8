#include "VesperonEditor.h"

#include "InterfaceSettings.h"
#include "Painters.h"
#include "Skins.h"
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
    if (currentScale == clampEditorScale (currentScale) && editorSizeForScale (currentScale) == juce::Point<int> (width, height))
        return currentScale;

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
    dropZone = std::make_unique<ui::v2::DropZone> (context, p);
    canvas.addAndMakeVisible (*dropZone);

    phraseToggle = std::make_unique<ui::GlassButton> (animation);
    phraseToggle->setText ("+ PHRASE");
    phraseToggle->setGlassSize (92, 26);
    phraseToggle->setClickTogglesState (true);
    phraseToggle->setShowToggleLight (true);
    phraseToggle->setToggleStateViaParameter (view->swellAndPhrase);
    phraseToggle->onClick = [this] { onPhraseToggled(); };
    phraseToggle->setTooltip ("On: drag out the swell followed by the phrase (tail mixed in) as one clip, and line up its start. "
                              "Off: drag the swell on its own, and the tail as its own clip.");

    // Later children lie above earlier ones: "+ PHRASE" above the display.
    canvas.addAndMakeVisible (*phraseToggle);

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
}

VesperonEditor::~VesperonEditor()
{
    ui::writeSavedScale (scale);
    animation.stop();
    setLookAndFeel (nullptr);

    // Children go in the reverse order of their creation.
    watcher.reset();
    phraseToggle.reset();
    dropZone.reset();
}

//==============================================================================
void VesperonEditor::paint (juce::Graphics& g)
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

void VesperonEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    scale = scaleForEditorSize (width, height, scale);
    processorRef.editorScale.store (scale);

    canvas.setTransform (juce::AffineTransform::scale (scale).translated (
        (static_cast<float> (width) - 1000.0f * scale) * 0.5f,
        (static_cast<float> (height) - 700.0f * scale) * 0.5f));

    // Each block at its design rectangle, once it exists.
    place (dropZone.get(), editorLayout::dropZone);
    place (phraseToggle.get(), editorLayout::phraseToggle);

    layoutTransportBar();
}

void VesperonEditor::layoutTransportBar()
{
    // The transport row's controls are placed here, from editorLayout::transportRow.
    repaint();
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

    if (! undoKey && ! redoKey)
        return false;

    // A host thread may be loading a state, which clears the history: wait for it.
    // This is a key press, not a frame.
    const juce::ScopedLock lock (processorRef.getMessageStateLock());
    auto& undo = processorRef.undoManager;

    if (undoKey && undo.canUndo())
        return undo.undo();

    if (redoKey && undo.canRedo())
        return undo.redo();

    return false;
}

void VesperonEditor::onPhraseToggled()
{
    processorRef.setDragMode (phraseToggle->getToggleState());

    // When a host call holds the state just now, the next tick publishes the change.
    processorRef.refreshEditorView();
    syncFromProcessor();
}

//==============================================================================
void VesperonEditor::syncFromProcessor()
{
    view = processorRef.getEditorView();
    const auto& v = *view;

    // Playing: the play button follows the audio thread's flag.
    const bool playing = processorRef.previewPlaying.load();

    if (playing != lastPreviewPlaying)
        lastPreviewPlaying = playing;

    if (firstPoll || v.hasTake != lastHasTake)
        lastHasTake = v.hasTake;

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
        lastModuleOrder = v.moduleOrder;

    // Compare slot: the top bar's A/B buttons follow.
    if (v.activeSlot != lastActiveSlot)
        lastActiveSlot = v.activeSlot;

    firstPoll = false;
}

} // namespace vesperon

//==============================================================================
juce::AudioProcessorEditor* vesperon::VesperonProcessor::createEditor()
{
    return new VesperonEditor (*this);
}
