/*
 * Stands in for the host's side of audio processing. ParameterChanges and its Queue carry
 * parameter points into process(). MemoryStream is a growable byte buffer used for reading and
 * writing component state. Processing sets up a component for stereo 32-bit realtime processing
 * and feeds it one block per process() call, under a 120 bpm, 4/4 context whose position moves
 * only while the transport plays. playPhraseThenStop drives a short take through it, and
 * componentState and sessionXmlOf read the saved state back as text.
 */
#include "SdkProcessing.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Steinberg
{
// Gives these interface ids their definitions so queryInterface and FUnknownPtr can compare
// against them in this program.
DEF_CLASS_IID (IBStream)

namespace Vst
{
DEF_CLASS_IID (IAudioProcessor)
DEF_CLASS_IID (IParameterChanges)
DEF_CLASS_IID (IParamValueQueue)
}
} // namespace Steinberg

namespace vesperon::sdkhost
{

using namespace Steinberg;

//==============================================================================
void ParameterChanges::add (Vst::ParamID id, double value, int32 sampleOffset)
{
    // Neither the queue's index nor the point's index is needed here. A second add for the same id
    // appends a second point to the same queue.
    int32 index = 0;
    int32 point = 0;
    queueFor (id, index)->addPoint (sampleOffset, value, point);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    // An index outside the queues yields nullptr rather than a failure code.
    return index >= 0 && index < (int32) queues.size() ? queues[(size_t) index].get() : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    return queueFor (id, index);
}

// A linear search keeps one queue per id. The index handed back is the queue's position, the same
// index getParameterData takes. The queues sit behind unique_ptr, so a returned pointer stays
// valid when the vector grows.
ParameterChanges::Queue* ParameterChanges::queueFor (Vst::ParamID id, int32& index)
{
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->getParameterId() == id)
        {
            index = (int32) i;
            return queues[i].get();
        }
    }

    index = (int32) queues.size();
    queues.push_back (std::make_unique<Queue> (id));
    return queues.back().get();
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= (int32) points.size())
        return kResultFalse;

    std::tie (sampleOffset, value) = points[(size_t) index];
    return kResultTrue;
}

tresult PLUGIN_API ParameterChanges::Queue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points are kept in call order, not sorted by sample offset.
    index = (int32) points.size();
    points.emplace_back (sampleOffset, value);
    return kResultTrue;
}

//==============================================================================
tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // The count is clamped to the bytes left, and a negative request reads nothing. For example,
    // with 10 bytes at position 8, a request for 4 copies 2. The result is success even when
    // nothing is left, so the reader sees the end only through numBytesRead.
    const auto count = (size_t) std::max<int32> (0, std::min<int32> (numBytes, (int32) (bytes.size() - position)));
    std::memcpy (buffer, bytes.data() + position, count);
    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;

    const auto count = (size_t) numBytes;

    // Writing past the end grows the buffer, while writing inside it overwrites bytes in place.
    if (bytes.size() < position + count)
        bytes.resize (position + count);

    std::memcpy (bytes.data() + position, buffer, count);
    position += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than current or end counts from the start. For example, with 10 bytes at
    // position 4, seek (-6, cur) aims at -2 and is refused. A target past the end is refused too,
    // so seeking never grows the stream.
    int64 target = pos;

    if (mode == kIBSeekCur)
        target += (int64) position;
    else if (mode == kIBSeekEnd)
        target += (int64) bytes.size();

    if (target < 0 || target > (int64) bytes.size())
        return kResultFalse;

    position = (size_t) target;

    if (result != nullptr)
        *result = target;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = (int64) position;
    return kResultTrue;
}

//==============================================================================
Processing::Processing (PluginInstance& instance, double sampleRate, int maximumBlockSize)
    : component (instance.audioComponent()), blockSize (maximumBlockSize)
{
    // FUnknownPtr queries the component for IAudioProcessor and stays null if it has none.
    if (component != nullptr)
        processor = FUnknownPtr<Vst::IAudioProcessor> (component);

    if (processor == nullptr)
    {
        setupError = "the component is no audio processor";
        return;
    }

    Vst::SpeakerArrangement stereoIn = Vst::SpeakerArr::kStereo, stereoOut = Vst::SpeakerArr::kStereo;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maximumBlockSize, sampleRate };

    if (processor->setBusArrangements (&stereoIn, 1, &stereoOut, 1) != kResultTrue
        || processor->setupProcessing (setup) != kResultTrue)
    {
        setupError = "the component refused stereo 32-bit processing";
        return;
    }

    context.sampleRate = sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    // Both buses are activated before setActive. processing is set only if activation and
    // setProcessing both succeed, and the destructor undoes only what succeeded, in reverse order.
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    active = component->setActive (true) == kResultOk;
    processing = active && processor->setProcessing (true) == kResultOk;

    if (! processing)
        setupError = "the component would not start processing";
}

Processing::~Processing()
{
    if (processing)
        processor->setProcessing (false);

    if (active)
        component->setActive (false);
}

bool Processing::process (const std::vector<float>& signal, bool transportPlaying, ParameterChanges* changes)
{
    if (! processing)
        return false;

    // A longer signal is cut to blockSize and a shorter one makes a shorter block. The same
    // samples go to both input channels.
    const auto n = (int32) std::min<size_t> (signal.size(), (size_t) blockSize);
    std::vector<float> inLeft (signal.begin(), signal.begin() + n), inRight = inLeft;
    std::vector<float> outLeft ((size_t) n), outRight ((size_t) n);
    float* inputs[] { inLeft.data(), inRight.data() };
    float* outputs[] { outLeft.data(), outRight.data() };

    Vst::AudioBusBuffers inBus, outBus;
    inBus.numChannels = 2;
    inBus.channelBuffers32 = inputs;
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outputs;

    // The plug-in's output parameter changes are collected here and then dropped.
    ParameterChanges outputChanges;
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = n;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = changes;
    data.outputParameterChanges = &outputChanges;

    // The state is rebuilt on every block, so kPlaying from an earlier block is cleared once the
    // transport stops.
    context.state = (uint32) Vst::ProcessContext::kTempoValid | (uint32) Vst::ProcessContext::kTimeSigValid;

    if (transportPlaying)
        context.state |= (uint32) Vst::ProcessContext::kPlaying;

    data.processContext = &context;
    const bool processed = processor->process (data) == kResultTrue;

    // Position advances only while playing, so stopped blocks all sit at the same project time.
    if (transportPlaying)
        context.projectTimeSamples += n;

    return processed;
}

bool playPhraseThenStop (Processing& processing)
{
    const auto rate = processing.sampleRate();
    const auto size = (size_t) processing.maximumBlockSize();
    const std::vector<float> silence (size, 0.0f);
    std::vector<float> block (size);

    // The take is 40 blocks of a 440 Hz sine at amplitude 0.5 decaying as exp(-5t). At 48000 Hz
    // with 512-sample blocks that is 20480 samples, about 0.43 s. t runs on across blocks through
    // b * size + i.
    for (size_t b = 0; b < 40; ++b)
    {
        for (size_t i = 0; i < size; ++i)
        {
            const double t = (double) (b * size + i) / rate;
            block[i] = (float) (0.5 * std::exp (-5.0 * t) * std::sin (2.0 * 3.14159265358979323846 * 440.0 * t));
        }

        if (! processing.process (block, true))
            return false;
    }

    // One silent block still playing, then four with the transport stopped. The first refused
    // block ends the run with false.
    if (! processing.process (silence, true))
        return false;

    for (int b = 0; b < 4; ++b)
        if (! processing.process (silence, false))
            return false;

    return true;
}

//==============================================================================
std::string componentState (Vst::IComponent& component)
{
    MemoryStream stream;
    // A failed getState yields an empty string.
    return component.getState (&stream) == kResultOk ? stream.data() : std::string();
}

std::string sessionXmlOf (const std::string& state)
{
    // The framework's binary XML: "VC2!", the text's length (32 bits, little-endian),
    // then the text.
    if (state.size() < 8 || state.compare (0, 4, "VC2!") != 0)
        return {};

    // Bytes 4..7 are read from the highest down, giving little-endian. For example, bytes 10 00 00
    // 00 (hex) give 16.
    uint32 length = 0;

    for (int i = 3; i >= 0; --i)
        length = (length << 8) | (uint8) state[(size_t) (4 + i)];

    // The length is clamped to the bytes present, and the text is cut at its first NUL.
    const auto text = state.substr (8, std::min<size_t> (length, state.size() - 8));
    return text.substr (0, text.find ('\0'));
}

} // namespace vesperon::sdkhost
