#pragma once

// The audio side of the SDK host (SdkHost.h): a component set up and processing as a
// host runs it, blocks of audio with the host's parameter changes, and the component's
// state as the host stores it.
#include "SdkHost.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <memory>
#include <string>
#include <vector>

namespace vesperon::sdkhost
{

// The parameter changes of one block as a host sends its automation: one queue per
// parameter, each point given as the host has it, however odd.
class ParameterChanges final : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    void add (Steinberg::Vst::ParamID id, double value, Steinberg::int32 sampleOffset = 0);
    void clear() { queues.clear(); }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

private:
    class Queue final : public HostObject<Steinberg::Vst::IParamValueQueue>
    {
    public:
        explicit Queue (Steinberg::Vst::ParamID parameter) : id (parameter) {}

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }
        tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                     Steinberg::Vst::ParamValue& value) override;
        tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                     Steinberg::int32& index) override;

    private:
        Steinberg::Vst::ParamID id;
        std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
    };

    Queue* queueFor (Steinberg::Vst::ParamID id, Steinberg::int32& index);

    std::vector<std::unique_ptr<Queue>> queues;
};

// A stream over bytes in memory, for the states a host stores and hands back.
class MemoryStream final : public HostObject<Steinberg::IBStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::string content) : bytes (std::move (content)) {}

    const std::string& data() const { return bytes; }

    tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    tresult PLUGIN_API tell (Steinberg::int64* pos) override;

private:
    std::string bytes;
    size_t position = 0;
};

// An instance's component set up for 32-bit stereo blocks at a rate, activated and
// processing from construction until destruction. Every block comes with the host's
// transport at 120 BPM in 4/4, playing or stopped. Made after the instance and gone
// before it.
class Processing
{
public:
    Processing (PluginInstance& instance, double sampleRate, int maximumBlockSize);
    ~Processing();

    Processing (const Processing&) = delete;
    Processing& operator= (const Processing&) = delete;

    const std::string& error() const { return setupError; }
    double sampleRate() const { return context.sampleRate; }
    int maximumBlockSize() const { return blockSize; }

    // One block: the signal on both input channels, the transport playing (and moving
    // on by the block) or stopped, with the host's parameter changes (none when null).
    // False when the component refused the block.
    bool process (const std::vector<float>& signal, bool transportPlaying, ParameterChanges* changes = nullptr);

private:
    IPtr<Steinberg::Vst::IComponent> component;
    IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::Vst::ProcessContext context {};
    int blockSize = 0;
    bool active = false, processing = false;
    std::string setupError;
};

// A phrase played through the track while the transport runs (a decaying tone, under a
// second), then the transport stopped: what the capture takes. False when the component
// refused a block.
bool playPhraseThenStop (Processing& processing);

// The component's state as the host would store it (empty when it gave none).
std::string componentState (Steinberg::Vst::IComponent& component);

// The plug-in's own session XML inside a state the component gave (empty when there
// is none): the framework's binary XML block, its magic and length before the text.
std::string sessionXmlOf (const std::string& state);

} // namespace vesperon::sdkhost
