#pragma once

// Runs a test program's body inside a JUCE application: JUCE windows on a bare X
// server need one (a console program dies on BadAtom). The body runs once the
// application's message loop is up; its result is the program's exit status.
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <functional>

namespace vesperon::test
{

namespace detail
{
    using TestBody = std::function<int (const juce::StringArray& arguments)>;

    inline TestBody& testBody()
    {
        static TestBody body;
        return body;
    }

    struct TestApplication : juce::JUCEApplicationBase
    {
        const juce::String getApplicationName() override { return "vesperon-test"; }
        const juce::String getApplicationVersion() override { return "1.1.0"; }
        bool moreThanOneInstanceAllowed() override { return true; }

        void initialise (const juce::String&) override
        {
            juce::MessageManager::callAsync ([this]
            {
                const int result = testBody() (getCommandLineParameterArray());

                // Once a hosted plug-in's editor has come and gone, JUCE 7's dispatch
                // loop can miss its own quit message (seen with stdin not a terminal,
                // as under ctest) and wait for ever. End the program here instead,
                // after the shutdown steps the loop would have taken.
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
}

inline int runAsJuceApplication (int argc, char* argv[], detail::TestBody body)
{
    detail::testBody() = std::move (body);
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new detail::TestApplication(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}

} // namespace vesperon::test
