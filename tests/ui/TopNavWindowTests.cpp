// The top bar driven through the real editor in a real window with X pointer and key
// events (xdotool), and the JUCE application that runs this program's tests.
#include "EditorTestSupport.h"
#include "FactoryPresets.h"
#include "MessageLoop.h"
#include "PresetManager.h"
#include "UserPresetFiles.h"
#include "VesperonEditor.h"
#include "XWindowTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vesperon;

namespace
{
class TopBarTestApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "ui_topbar_tests"; }
    const juce::String getApplicationVersion() override { return "1.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        juce::MessageManager::callAsync ([this]
        {
            const int result = RUN_ALL_TESTS();

            // As in the host window test: end here rather than trust the dispatch loop
            // to see its quit message once windows have come and gone.
            shutdown();
            juce::DeletedAtShutdown::deleteAll();
            juce::MessageManager::deleteInstance();
            std::exit (result);
        });
    }

    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
};
} // namespace

int main (int argc, char* argv[])
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new TopBarTestApplication(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
