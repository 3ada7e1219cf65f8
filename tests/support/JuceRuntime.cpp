// One JUCE runtime for the whole test program, made before the first test and ended
// after the last one (a function-local static would outlive JUCE's own statics).
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
    struct JuceRuntime : ::testing::Environment
    {
        void SetUp() override { runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { runtime.reset(); }
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
    };

    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceRuntime);
}
