#include "VesperonProcessor.h"

#include "FiniteSamples.h"
#include "PhraseFile.h"
#include "RenderMemory.h"
#include "TextStyles.h"

#include <algorithm>
#include <cmath>

namespace vesperon
{

std::atomic<int> VesperonProcessor::instanceCount { 0 };

namespace
{
    constexpr int tickMs = 33;
    constexpr double takeSeconds = 10.0;
    constexpr float trimLevel = 0.00316f;

    int roundIndex (float v) noexcept { return static_cast<int> (std::lroundf (v)); }

    const juce::Identifier effectOrderProperty ("effectOrder");
    const juce::Identifier dragModeProperty ("dragMode");
}

VesperonProcessor::VesperonProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      // The lock is a later member: the parameter state only keeps the reference.
      parameters (*this, &undoManager, "PARAMETERS", createParameterLayout(), messageStateLock)
{
    // "Capture" is the one parameter a host may not automate, and a host need not count
    // its edits as changes of the project (Ardour does not): switched off after a save,
    // it came back on with the project, and the next roll replaced the take kept.
    parameters.onUserValueChanged = [this] (int r)
    {
        if (r == row::captureOn)
            noteSavedStateChanged();
    };

    createPresetManager();
    renderWorker.startThread();

    ++instanceCount;
    parameterCache = ParameterCache (parameters);
    normaliseStateProperties();
    inputCapture.prepare (48000.0, takeSeconds);
    compareSlots[0] = captureSlotState();
    compareSlots[1] = captureSlotState();
    parameters.state.addListener (&rootPropertyWatch);
    startTimer (tickMs);
}

VesperonProcessor::~VesperonProcessor()
{
    stopTimer();
    parameters.state.removeListener (&rootPropertyWatch);
    letOpenEditorsGo();

    // Every block a render of this instance took is back in the render-memory pool
    // once its thread has ended.
    renderWorker.stop();

    // The editor's text layouts and decoded assets, and the memory renders keep for
    // the next render, are shared by every instance in the process; the last one to go
    // empties them.
    if (--instanceCount == 0)
    {
        ui::clearUiCaches();
        RenderMemory::releaseKept();
    }
}

void VesperonProcessor::addOpenEditor (OpenEditor& editor)
{
    openEditors.push_back (&editor);
    ++openEditorCount;
}

void VesperonProcessor::removeOpenEditor (OpenEditor& editor)
{
    const auto it = std::find (openEditors.begin(), openEditors.end(), &editor);

    if (it != openEditors.end())
    {
        openEditors.erase (it);
        --openEditorCount;
    }
}

void VesperonProcessor::letOpenEditorsGo()
{
    if (openEditorCount.load() == 0)
        return;

    // The host may release the instance on a thread of its own while the editor ticks
    // and paints on the message thread; that thread waits here between two messages.
    const juce::MessageManagerLock messageThread;

    while (! openEditors.empty())
    {
        auto* editor = openEditors.back();
        openEditors.pop_back();
        --openEditorCount;
        editor->instanceGoing();
    }
}

//==============================================================================
const juce::String VesperonProcessor::getName() const { return "The Vesperon"; }

void VesperonProcessor::prepareToPlay (double sampleRate, int)
{
    // The host activates processing from its own thread; the capture buffer must not be
    // resized under a timer tick that is collecting from it.
    const juce::ScopedLock lock (messageStateLock);

    // A rate that is not a positive number keeps the last valid one (48 kHz until the
    // first), so no render and no capture is ever set up for it.
    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        currentSampleRate.store (sampleRate);

    inputCapture.prepare (currentSampleRate.load(), takeSeconds);
}

void VesperonProcessor::releaseResources() {}

double VesperonProcessor::getTailLengthSeconds() const { return 0.0; }
bool VesperonProcessor::acceptsMidi() const { return false; }
bool VesperonProcessor::producesMidi() const { return false; }
bool VesperonProcessor::supportsMPE() const { return false; }
bool VesperonProcessor::isMidiEffect() const { return false; }

// createEditor lives with the editor (ui/VesperonEditor.cpp).
bool VesperonProcessor::hasEditor() const { return true; }

bool VesperonProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return in == out || (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo());
}

//==============================================================================
void VesperonProcessor::timerCallback()
{
    bool stateChanged = false;

    {
        // A host call on another thread holds the lock for a moment; the next tick catches up.
        const juce::ScopedTryLock lock (messageStateLock);

        if (! lock.isLocked())
            return;

        parameters.flushPendingValues();

        juce::AudioBuffer<float> captured;

        if (inputCapture.collectTake (captured))
        {
            auto take = dsp::makeSharedTake();
            take->buffer = std::move (captured);
            take->sampleRate = inputCapture.getSampleRate();
            setTake (std::move (take));
        }

        if (auto result = renderWorker.takeLatestResult())
            setRenderResult (std::move (result));

        requestRender (false);
        publishEditorView();
        stateChanged = savedStateChanged.exchange (false);
    }

    // Outside the lock: the host may answer on this thread, by saving the state.
    if (stateChanged)
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void VesperonProcessor::noteSavedStateChanged()
{
    const juce::ScopedLock lock (messageStateLock);

    if (hostCallDepth == 0)
        savedStateChanged.store (true);
}

void VesperonProcessor::RootPropertyWatch::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Parameter values are written into the children here too; the host has those.
    if (tree == processor.parameters.state && (property == effectOrderProperty || property == dragModeProperty))
        processor.noteSavedStateChanged();
}

void VesperonProcessor::setTake (std::shared_ptr<dsp::Take> take)
{
    const juce::ScopedLock lock (messageStateLock);

    {
        const std::lock_guard<std::mutex> guard (takeMutex);
        currentTake = std::move (take);
    }

    lastRequestValid = false;
    requestRender (true);
    noteSavedStateChanged();
}

std::shared_ptr<dsp::Take> VesperonProcessor::getTake() const
{
    const std::lock_guard<std::mutex> guard (takeMutex);
    return currentTake;
}

std::shared_ptr<dsp::RenderResult> VesperonProcessor::getCurrentResult() const
{
    const juce::ScopedLock lock (messageStateLock);
    return currentResult;
}

void VesperonProcessor::clearTake()
{
    const juce::ScopedLock lock (messageStateLock);
    previewStopRequested.store (true);
    bool hadTake = false;

    {
        const std::lock_guard<std::mutex> guard (takeMutex);
        hadTake = currentTake != nullptr;
        currentTake.reset();
    }

    currentResult.reset();
    publishPreviewResult (nullptr);
    lastRequestValid = false;

    if (hadTake)
        noteSavedStateChanged();
}

void VesperonProcessor::publishPreviewResult (std::shared_ptr<dsp::RenderResult> result)
{
    const auto* source = result.get();
    const int swellLength = source != nullptr ? source->swell.getNumSamples() : 0;

    {
        const juce::SpinLock::ScopedLockType lock (previewLock);
        std::swap (previewResult, result);
        previewSource = source;
        previewSwellLength.store (swellLength);
    }

    // result now holds the replaced one: released here, after the audio thread can no
    // longer reach it.
    result.reset();
}

void VesperonProcessor::setTakeFromBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return;

    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return;

    const auto limit = static_cast<juce::int64> (std::min (sampleRate * takeSeconds, 2.0e9));
    const int n = static_cast<int> (std::min<juce::int64> (limit, buffer.getNumSamples()));

    if (n <= 0)
        return;

    auto take = dsp::makeSharedTake();
    take->sampleRate = sampleRate;
    take->buffer.setSize (2, n);
    take->buffer.copyFrom (0, 0, buffer, 0, 0, n);
    take->buffer.copyFrom (1, 0, buffer, std::min (buffer.getNumChannels() - 1, 1), 0, n);
    silenceBrokenSamples (take->buffer);
    setTake (std::move (take));
}

bool VesperonProcessor::loadPhraseFile (const juce::File& file)
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;

    if (! readPhraseFile (file, takeSeconds, audio, rate))
        return false;

    const int channels = audio.getNumChannels();
    const int n = audio.getNumSamples();
    silenceBrokenSamples (audio);   // before the trim: a file of nothing else holds only silence

    int start = -1;

    for (int i = 0; i < n && start < 0; ++i)
        for (int c = 0; c < channels; ++c)
            if (std::abs (audio.getSample (c, i)) >= trimLevel)
            {
                start = i;
                break;
            }

    if (start < 0)
        return false;

    juce::AudioBuffer<float> trimmed (channels, n - start);

    for (int c = 0; c < channels; ++c)
        trimmed.copyFrom (c, 0, audio, c, start, n - start);

    setTakeFromBuffer (trimmed, rate);
    return true;
}

void VesperonProcessor::setRenderResult (std::shared_ptr<dsp::RenderResult> result)
{
    const juce::ScopedLock lock (messageStateLock);

    if (getTake() == nullptr)
        return;

    currentResult = result;
    publishPreviewResult (std::move (result));
}

void VesperonProcessor::requestRender (bool force)
{
    const juce::ScopedLock lock (messageStateLock);
    auto take = getTake();

    if (take == nullptr)
        return;

    const auto s = makeRenderSettings();

    if (! force && lastRequestValid && s == lastRequest)
        return;

    lastRequest = s;
    lastRequestValid = true;
    renderWorker.postJob (std::move (take), s);
}

float VesperonProcessor::plainValue (int r) const noexcept
{
    const auto* value = parameterCache.values[static_cast<size_t> (r)];
    const float v = value != nullptr ? value->load() : getParameterSpec (r).defaultValue;
    return std::isfinite (v) ? v : getParameterSpec (r).defaultValue;
}

RenderSettings VesperonProcessor::makeRenderSettings() const
{
    RenderSettings s;
    const auto sw = [this] (int r) { return plainValue (r) >= 0.5f; };
    const auto index = [this] (int r) { return roundIndex (plainValue (r)); };
    const auto clampedIndex = [&index] (int r, int hi) { return juce::jlimit (0, hi, index (r)); };

    s.sampleRate = currentSampleRate.load();
    s.lengthIsSync = index (row::lengthMode) == 0;
    s.lengthSync = index (row::lengthSync);
    s.lengthMs = plainValue (row::lengthMs);
    s.bpm = std::round (hostBpm.load() * 100.0) / 100.0;
    s.timeSigNumerator = hostTimeSignatureNumerator.load();
    s.timeSigDenominator = hostTimeSignatureDenominator.load();
    s.reverbType = clampedIndex (row::reverbType, 7);
    s.shape = plainValue (row::shape);
    s.width = plainValue (row::width);
    s.level = plainValue (row::level);
    s.highPass = plainValue (row::highPass);
    s.lowCut = index (row::lowCut);
    s.lowPass = plainValue (row::lowPass);
    s.riserOn = sw (row::riserOn);
    s.riserPitch = plainValue (row::riserPitch);
    s.riserCurve = plainValue (row::riserCurve);
    s.satOn = sw (row::satOn);
    s.satDrive = plainValue (row::satDrive);
    s.satMix = plainValue (row::satMix);
    s.sweepOn = sw (row::sweepOn);
    s.sweepFrom = plainValue (row::sweepFrom);
    s.sweepCurve = plainValue (row::sweepCurve);
    s.modOn = sw (row::modOn);
    s.modRate = plainValue (row::modRate);
    s.modDepth = plainValue (row::modDepth);
    s.tremOn = sw (row::tremOn);
    s.tremRate = index (row::tremRate);
    s.tremDepth = plainValue (row::tremDepth);
    s.curve = clampedIndex (row::curve, 3);
    s.gapMs = plainValue (row::gapMs);
    s.tailMode = clampedIndex (row::tailMode, 2);
    s.tailSmooth = plainValue (row::tailSmooth);
    s.reVerb = plainValue (row::reVerb);
    s.freezeOn = sw (row::freezeOn);
    s.freezeHold = plainValue (row::freezeHold);
    s.gateOn = sw (row::gateOn);
    s.gatePattern = clampedIndex (row::gatePattern, 65535);
    s.gateRate = clampedIndex (row::gateRate, 2);
    s.moduleOrder = getModuleOrder();
    return s;
}

//==============================================================================
void VesperonProcessor::startPreview()
{
    const juce::ScopedLock lock (messageStateLock);

    if (currentResult != nullptr)
        previewStartRequested.store (true);
}

void VesperonProcessor::stopPreview()
{
    previewStopRequested.store (true);
}

void VesperonProcessor::setPreviewLoop (bool loop)
{
    if (previewLoop.exchange (loop) != loop)
        noteSavedStateChanged();
}

std::pair<float, float> VesperonProcessor::getPreviewProgress() const noexcept
{
    const int s = previewSwellLength.load();

    if (! previewPlaying.load() || s <= 0)
        return { -1.0f, -1.0f };

    const int p = previewPosition.load();

    if (p < s)
        return { static_cast<float> (p) / static_cast<float> (s), -1.0f };

    return { -1.0f, static_cast<float> (static_cast<double> (p - s) / currentSampleRate.load()) };
}

//==============================================================================
void VesperonProcessor::setDragMode (bool swellAndPhrase)
{
    const juce::ScopedLock lock (messageStateLock);
    parameters.state.setProperty ("dragMode", swellAndPhrase ? "swellAndPhrase" : "swell", nullptr);
}

bool VesperonProcessor::dragsSwellAndPhrase() const
{
    const juce::ScopedLock lock (messageStateLock);
    return parameters.state.getProperty ("dragMode").toString() == "swellAndPhrase";
}

void VesperonProcessor::setModuleOrder (const ModuleOrder& order)
{
    const juce::ScopedLock lock (messageStateLock);
    parameters.state.setProperty ("effectOrder", formatModuleOrder (order), &undoManager);
}

ModuleOrder VesperonProcessor::getModuleOrder() const
{
    const juce::ScopedLock lock (messageStateLock);
    return parseModuleOrder (parameters.state.getProperty ("effectOrder").toString());
}

void VesperonProcessor::normaliseStateProperties()
{
    const juce::ScopedLock lock (messageStateLock);
    auto& root = parameters.state;
    root.setProperty ("effectOrder", formatModuleOrder (parseModuleOrder (root.getProperty ("effectOrder").toString())), nullptr);

    const auto mode = root.getProperty ("dragMode").toString();

    if (mode != "swell" && mode != "swellAndPhrase")
        root.setProperty ("dragMode", "swell", nullptr);
}

} // namespace vesperon

// The framework's factory: one processor per plug-in instance, owned by the caller.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vesperon::VesperonProcessor();
}
