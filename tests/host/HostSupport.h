#pragma once

// Loading the built bundle through JUCE's VST 3 hosting, and reading the plug-in's own
// bytes out of the state the host stores.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "MessageLoop.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace vesperon::hosttest
{

inline juce::File pluginBundle()
{
    return juce::File (VESPERON_PLUGIN_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

using vesperon::test::pumpUntil;

// A hosted VST 3 instance's state is the host's own XML around the plug-in's bytes
// (base-64 under "IComponent"); the plug-in's bytes are our container, then the
// wrapper's private trailer.
inline juce::MemoryBlock pluginBytesOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

inline juce::MemoryBlock withPluginBytes (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginBytes)
{
    juce::MemoryBlock result;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
    {
        if (auto* element = xml->getChildByName ("IComponent"))
        {
            element->deleteAllTextElements();
            element->addTextElement (pluginBytes.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
        }
    }

    return result;
}

inline juce::ValueTree sessionOf (const juce::MemoryBlock& hostState)
{
    const auto bytes = pluginBytesOf (hostState);

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize()))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

inline juce::MemoryBlock containerOf (const juce::ValueTree& session)
{
    juce::MemoryBlock block;

    if (auto xml = session.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

// A saved state's "TAKE": 16-bit stereo frames, the left channel sample (i), the
// right its negative.
inline juce::ValueTree takeTree (int frames, double sampleRate, const std::function<double (int)>& sample)
{
    // Sized once: growing a block frame by frame copies it again on every frame.
    juce::MemoryBlock pcm (static_cast<size_t> (frames) * 2 * sizeof (juce::int16));
    auto* samples = static_cast<juce::int16*> (pcm.getData());

    for (int i = 0; i < frames; ++i)
    {
        const auto s = (juce::int16) std::lround (sample (i));
        samples[2 * i] = s;
        samples[2 * i + 1] = (juce::int16) -s;
    }

    juce::ValueTree take ("TAKE");
    take.setProperty ("sampleRate", sampleRate, nullptr);
    take.setProperty ("length", frames, nullptr);
    take.setProperty ("pcm16", pcm.toBase64Encoding(), nullptr);
    return take;
}

// How often the hosted plug-in told the host its project changed: the VST 3 "dirty"
// signal (IComponentHandler2::setDirty), which JUCE's hosting hands to its listeners
// as a non-parameter state change, on whatever thread the plug-in's message thread is.
struct ProjectChangedNotices : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    std::atomic<int> count { 0 };
};

// Instances of the bundle, with the plug-in's user folders under a throw-away home.
class HostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        home = test::makeScratchFolder ("vesperon-host-state");
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    static void TearDownTestSuite()
    {
        runtime.reset();
        home.deleteRecursively();
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, pluginBundle().getFullPathName());

        if (found.size() != 1)
        {
            ADD_FAILURE() << "the bundle holds " << found.size() << " plug-ins";
            return {};
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, block, error);
        EXPECT_NE (instance, nullptr) << error;

        if (instance != nullptr)
            instance->prepareToPlay (48000.0, block);

        return instance;
    }

    static juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock data;
        instance.getStateInformation (data);
        return data;
    }

    // Loads the instance's own session changed by `change`, as a host reloading an
    // edited project would.
    static void changeSession (juce::AudioPluginInstance& instance, const std::function<void (juce::ValueTree&)>& change)
    {
        const auto hostState = stateOf (instance);
        auto session = sessionOf (hostState);
        ASSERT_TRUE (session.isValid());
        change (session);
        const auto bytes = withPluginBytes (hostState, containerOf (session));
        instance.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    }

    static void runBlock (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    static constexpr int block = 512;
    static inline juce::File home;
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
};

} // namespace vesperon::hosttest
