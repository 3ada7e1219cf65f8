// main() for GoogleTest programs that open real windows: JUCE's windows need a
// running application on a bare X server, so the tests run inside one, on its
// message thread. Listing the tests needs no display.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
class TestApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "vesperon-window-tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        juce::MessageManager::callAsync ([this]
        {
            result = RUN_ALL_TESTS();
            setApplicationReturnValue (result);
            quit();

            // A message box left up by a test can keep the loop from seeing the quit;
            // the result is in, so leave without waiting for it.
            std::fflush (stdout);
            std::_Exit (result);
        });
    }

    void shutdown() override {}

    int result = 1;
};

juce::JUCEApplicationBase* createTestApplication() { return new TestApplication(); }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    juce::JUCEApplicationBase::createInstance = &createTestApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
