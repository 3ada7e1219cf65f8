// main() for GoogleTest programs that open real windows: the tests run inside a JUCE
// application (TestApplication.h). Listing the tests needs no display.
#include "TestApplication.h"

#include <gtest/gtest.h>

int main (int argc, char* argv[])
{
    ::testing::InitGoogleTest (&argc, argv);

    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    return vesperon::test::runAsJuceApplication (argc, argv, [] (const juce::StringArray&) { return RUN_ALL_TESTS(); });
}
