#pragma once

#include <PresetManager.h>
#include <UserFolders.h>
#include <VesperonProcessor.h>

namespace vesperon::fuzz
{

// One processor for the whole run, with its user folders in a temporary place so
// the fuzzer never touches the real ones.
struct FuzzProcessor
{
    FuzzProcessor()
    {
        platform::setUserFolderOverrides (root.getChildFile ("Music"), root.getChildFile ("AppData"));
        processor = std::make_unique<VesperonProcessor>();
    }

    ~FuzzProcessor()
    {
        processor.reset();
        platform::setUserFolderOverrides ({}, {});
        root.deleteRecursively();
    }

    static FuzzProcessor& get()
    {
        static FuzzProcessor instance;
        return instance;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File root { juce::File::createTempFile ("vesperon-fuzz") };
    std::unique_ptr<VesperonProcessor> processor;
};

} // namespace vesperon::fuzz
