// main() for GoogleTest programs that open real windows: the tests run inside a JUCE
// application (TestApplication.h). Listing the tests needs no display.
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <iostream>

int main (int argc, char* argv[])
{
    ::testing::InitGoogleTest (&argc, argv);

    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    // ctest runs these programs one case at a time by name: a name that matches
    // nothing must fail rather than pass with no test run.
    return vesperon::test::runAsJuceApplication (argc, argv, [] (const juce::StringArray&)
    {
        const int result = RUN_ALL_TESTS();

        if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0)
        {
            std::cerr << "no test matches --gtest_filter=" << ::testing::GTEST_FLAG (filter) << "\n";
            return 1;
        }

        return result;
    });
}
