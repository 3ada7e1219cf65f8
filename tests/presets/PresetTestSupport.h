#pragma once

#include "ScratchFolder.h"

#include <ParameterSpec.h>
#include <PresetManager.h>
#include <UserFolders.h>
#include <VesperonProcessor.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vesperon::test
{

// XML text of `levels` elements named tag, each inside the one before.
inline juce::String nestedElements (int levels, const std::string& tag)
{
    std::string text;

    for (int i = 0; i < levels; ++i)
        text += "<" + tag + ">";

    for (int i = 0; i < levels; ++i)
        text += "</" + tag + ">";

    return juce::String (text);
}

// A processor whose user folders live in a fresh temporary folder.
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = makeScratchFolder ("vesperon-presets");
        ASSERT_TRUE (root.isDirectory());
        platform::setUserFolderOverrides (root.getChildFile ("Music"), root.getChildFile ("AppData"));
        processor = std::make_unique<VesperonProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        platform::setUserFolderOverrides ({}, {});
        root.deleteRecursively();
    }

    juce::File presetsFolder() const
    {
        return root.getChildFile ("AppData/Ulvak Vazerivavur/The Vesperon/Presets");
    }

    PresetManager& presets() { return *processor->presetManager; }

    float value (int row) const
    {
        return processor->parameters.getRawParameterValue (getParameterSpec (row).id)->load();
    }

    float defaultOf (int row) const
    {
        auto* p = processor->parameters.getParameter (getParameterSpec (row).id);
        return p->convertFrom0to1 (p->getDefaultValue());
    }

    void set (int row, float plain)
    {
        auto* p = processor->parameters.getParameter (getParameterSpec (row).id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    juce::String effectOrder() const
    {
        return processor->parameters.state.getProperty ("effectOrder").toString();
    }

    // Writes a preset file by hand, as another program or an older version might.
    void writePreset (const juce::String& name, const juce::String& xml) const
    {
        ASSERT_TRUE (presetsFolder().getChildFile (name + ".reverb").replaceWithText (xml));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File root;
    std::unique_ptr<VesperonProcessor> processor;
};

} // namespace vesperon::test
