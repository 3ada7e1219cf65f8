#pragma once

// For a GoogleTest program that opens real windows: JUCE windows need a running
// application on a bare X server, so the program is a JUCEApplication that runs the
// test cases from its message loop. Its main() is
//
//     int main (int argc, char* argv[]) { return vesperon::test::runTestsInApplication (argc, argv, "name"); }
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace vesperon::test
{

class WindowTestApplication : public juce::JUCEApplicationBase
{
public:
    static inline juce::String name;

    const juce::String getApplicationName() override { return name; }
    const juce::String getApplicationVersion() override { return "1.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        juce::MessageManager::callAsync ([this]
        {
            const int result = RUN_ALL_TESTS();

            // Once windows have come and gone, JUCE 7's dispatch loop here can miss its
            // own quit message and wait for ever: end after the steps it would take.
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

inline int runTestsInApplication (int argc, char* argv[], const juce::String& name)
{
    ::testing::InitGoogleTest (&argc, argv);
    WindowTestApplication::name = name;
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new WindowTestApplication(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}

} // namespace vesperon::test
