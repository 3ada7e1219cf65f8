#pragma once

#include "EditorView.h"
#include "InputCapture.h"
#include "ParameterCache.h"
#include "ParameterState.h"
#include "ParameterSpec.h"
#include "SavedState.h"

#include "RenderTypes.h"
#include "RenderWorker.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vesperon
{

class PresetManager;

// Deletes the preset manager where its type is complete (VesperonProcessorState.cpp).
struct PresetManagerDeleter
{
    void operator() (PresetManager*) const noexcept;
};

// A clip file written for one render, or the base name shared by its clips.
struct ExportCacheEntry
{
    int renderId = 0;
    juce::String path;
};

// The plug-in instance: parameters, take and render hand-over, capture, preview,
// clip export, state and presets.
//
// Threads: processBlock runs on the audio thread and touches only atomics, the
// parameter cache, the capture and one try of previewLock. Everything else is
// message-thread state. On Linux the host may call state, program and parameter
// functions on its own thread while JUCE's wrapper still runs our timer on a thread
// of its own, so those entry points and the timer serialise on messageStateLock.
//
// messageStateLock also guards the parameter state's tree and the undo manager: state,
// program, preset and slot loads, the flushing of parameter values into the tree
// (ParameterState, from our tick) and every undo-manager call. The editor follows the
// same rule: it names transactions, undoes and redoes through parameters.beginTransaction,
// parameters.undo and parameters.redo (which also flush pending edits first), and holds
// getMessageStateLock() around any other use of undoManager (canUndo/canRedo,
// getUndoDescription). Nothing holding the lock ever waits for the message thread, so
// a host call blocked on it cannot deadlock against the editor.
class VesperonProcessor : public juce::AudioProcessor,
                          private juce::Timer
{
public:
    VesperonProcessor();
    ~VesperonProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // After the editor loaded a preset: a factory preset is also the host's program of
    // that number, so the program is recorded and the host told (message thread).
    void reportFactoryPresetAsProgram();

    //==============================================================================
    // Take and render hand-over (message thread).
    void clearTake();
    bool loadPhraseFile (const juce::File& file);
    void setTakeFromBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate);
    void setTake (std::shared_ptr<dsp::Take> take);
    std::shared_ptr<dsp::Take> getTake() const;   // any thread but the audio thread
    void setRenderResult (std::shared_ptr<dsp::RenderResult> result);
    void requestRender (bool force);
    RenderSettings makeRenderSettings() const;

    // The latest accepted render, or null (message thread).
    std::shared_ptr<dsp::RenderResult> getCurrentResult() const;

    // One timer tick: collect a capture, publish a result, post a changed request.
    void timerCallback() override;

    //==============================================================================
    // Preview.
    void startPreview();
    void stopPreview();
    void setPreviewLoop (bool loop);   // the LOOP switch, saved with the state (message thread)
    std::pair<float, float> getPreviewProgress() const noexcept;   // (swellFraction, secondsAfterSwell)

    //==============================================================================
    // Clip export (message thread). Empty text on failure.
    juce::String getSwellFile();
    juce::String getTailFile();
    juce::String getSwellAndPhraseFile();
    juce::String getRenderBaseName (const dsp::RenderResult& result);
    static juce::String writeRenderWav (const juce::AudioBuffer<float>& buffer, double sampleRate, const juce::String& name);
    static juce::File getRendersFolder();

    //==============================================================================
    // State properties on the parameter state's root (message thread).
    void setDragMode (bool swellAndPhrase);
    bool dragsSwellAndPhrase() const;
    void setModuleOrder (const ModuleOrder& order);
    ModuleOrder getModuleOrder() const;
    void normaliseStateProperties();

    //==============================================================================
    // Compare slots (message thread).
    juce::ValueTree captureSlotState();
    void copyToOtherSlot();
    void switchToSlot (int index);
    void resetSlot (int index);
    void restorePresetInfo (const juce::ValueTree& slot);

    // Held by the timer tick and by every message-thread entry point a host may call
    // from its own thread; recursive, never taken on the audio thread.
    juce::CriticalSection& getMessageStateLock() noexcept { return messageStateLock; }

    //==============================================================================
    // The editor's view of this instance (see EditorView.h). getEditorView never
    // returns null and never waits for a host call; refreshEditorView rebuilds the
    // view now when the lock is free at once and returns false when it is not.
    std::shared_ptr<const EditorView> getEditorView() const;
    bool refreshEditorView();

    //==============================================================================
    // An editor open on this instance. A host may release the instance while its view
    // is still open (JUCE's wrapper then deletes the processor under the live editor),
    // so before anything the instance owns goes, each editor still open is told, with
    // the message thread held, and lets go of everything that reaches the instance.
    struct OpenEditor
    {
        virtual ~OpenEditor() = default;
        virtual void instanceGoing() = 0;
    };

    // From the editor's construction to its destruction, on the message thread (or
    // with it held); an editor that was told the instance is going is removed already.
    void addOpenEditor (OpenEditor& editor);
    void removeOpenEditor (OpenEditor& editor);

    //==============================================================================
    juce::UndoManager undoManager;
    ParameterState parameters;
    ParameterCache parameterCache;
    std::unique_ptr<PresetManager, PresetManagerDeleter> presetManager;
    InputCapture inputCapture;

private:
    RenderWorker renderWorker;

    mutable std::mutex takeMutex;
    std::shared_ptr<dsp::Take> currentTake;
    std::shared_ptr<dsp::RenderResult> currentResult;

    // The saved text of the take saved last; saves use it outside messageStateLock.
    TakeTextCache takeTexts;

    RenderSettings lastRequest;
    bool lastRequestValid = false;

    ExportCacheEntry swellClipCache, tailClipCache, swellAndPhraseClipCache, baseNameCache;

    juce::SpinLock previewLock;
    std::shared_ptr<dsp::RenderResult> previewResult;
    const dsp::RenderResult* previewSource = nullptr;

public:
    std::atomic<bool> previewStartRequested { false };
    std::atomic<bool> previewStopRequested { false };
    std::atomic<bool> previewPlaying { false };
    std::atomic<bool> previewLoop { false };
    std::atomic<int> previewPosition { 0 };
    std::atomic<int> previewSwellLength { 0 };

    std::atomic<double> hostBpm { 120.0 };
    std::atomic<int> hostTimeSignatureNumerator { 4 };
    std::atomic<int> hostTimeSignatureDenominator { 4 };
    std::atomic<bool> hostPositionKnown { false };
    std::atomic<double> currentSampleRate { 48000.0 };

    juce::ValueTree compareSlots[2];

    int activeSlot = 0;
    int currentProgram = 0;
    // Written by the editor as it is resized, read by a host thread saving the state.
    std::atomic<float> editorScale { 0.0f };
    int selectedEffect = 0;

    static std::atomic<int> instanceCount;

private:
    juce::CriticalSection messageStateLock;

    // What the saved state holds beyond the automatable parameters (the host hears of
    // those itself) changed by the user's hand or by the plug-in: the take, "Capture",
    // the module order, the drag mode, the compare slots, the preset, the loop switch.
    // The next tick tells the host, on the message thread, so that it knows the project
    // has changed. A change a host call makes (a state load, a program change, a set of
    // a parameter) is the host's own and is not reported: a project would show as
    // modified the moment it was opened.
    std::atomic<bool> savedStateChanged { false };
    int hostCallDepth = 0;   // under messageStateLock
    void noteSavedStateChanged();

    // Opened, with messageStateLock held, by the host's calls that change the state.
    struct HostCall
    {
        explicit HostCall (VesperonProcessor& p) noexcept : processor (p) { ++processor.hostCallDepth; }
        ~HostCall() { --processor.hostCallDepth; }
        VesperonProcessor& processor;
        JUCE_DECLARE_NON_COPYABLE (HostCall)
    };

    // The module order and the drag mode live on the parameter state's root, and more
    // than our own setters write them (presets, the undo history).
    struct RootPropertyWatch : juce::ValueTree::Listener
    {
        explicit RootPropertyWatch (VesperonProcessor& p) noexcept : processor (p) {}
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
        VesperonProcessor& processor;
    };

    RootPropertyWatch rootPropertyWatch { *this };

    // Guarded by the message thread; the count lets a destructor on a host thread see
    // without waiting for the message thread that no editor is open.
    std::vector<OpenEditor*> openEditors;
    std::atomic<int> openEditorCount { 0 };
    void letOpenEditorsGo();

    // Swapped as a whole (std::atomic_load / atomic_store); rebuilt under the lock.
    std::shared_ptr<const EditorView> editorView = std::make_shared<const EditorView>();
    void publishEditorView();

    // Constructs presetManager (construction step after the parameter state).
    void createPresetManager();

    // The plain value of a row for the render snapshot; a non-finite value (a host or
    // a stored file can send one) reads as the row's default.
    float plainValue (int row) const noexcept;
    void publishPreviewResult (std::shared_ptr<dsp::RenderResult> result);
    juce::String exportClip (ExportCacheEntry& cache, int which);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VesperonProcessor)
};

} // namespace vesperon
