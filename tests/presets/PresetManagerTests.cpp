/*
 * Tests of the factory preset table and of the preset manager's stepping, index limits and random
 * rolls. The combined list holds the 14 factory presets at indices 0 to 13, followed by the user
 * presets from 14 on, and next and previous wrap at either end. Stepping passes over user files
 * that have gone or no longer load, listing the folder at most once per press, which a FolderWatch
 * on the presets folder counts. A roll takes a fixed sequence of draws from juce::Random, and its
 * test replays them with a second generator of the same seed.
 */
#include "PresetTestSupport.h"

#include <FactoryPresets.h>
#include <Randomiser.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>

namespace vesperon::test
{
namespace
{

TEST (FactoryPresetTable, NamesCategoriesAndLookupsOutsideTheTable)
{
    ASSERT_EQ (getNumFactoryPresets(), 14);
    EXPECT_EQ (getFactoryPresetName (0), "Classic Plate");
    EXPECT_EQ (getFactoryPresetName (1), "Short Room Suck");
    EXPECT_EQ (getFactoryPresetName (13), "Shimmer Drift");
    EXPECT_EQ (getFactoryPresetCategory (7), "Drums and FX");
    EXPECT_EQ (getFactoryPresetCategories(), juce::StringArray ({ "Start here", "Vocals", "Drums and FX", "Motion" }));

    // Indices outside 0 to 13, the integer extremes included, give empty names and categories.
    for (auto index : { -1, 14, INT_MAX, INT_MIN })
    {
        EXPECT_TRUE (getFactoryPresetName (index).isEmpty());
        EXPECT_TRUE (getFactoryPresetCategory (index).isEmpty());
    }
}

class PresetManagerTest : public ProcessorTest {};

TEST_F (PresetManagerTest, FactoryPresetsResetEverythingButCapture)
{
    EXPECT_EQ (presets().currentName, "Init");
    EXPECT_EQ (presets().currentIndex, 0);

    set (row::captureOn, 0.0f);
    // An order set before a factory load, which the load must put back to the default.
    processor->setModuleOrder (parseModuleOrder ("freeze,gate"));
    presets().loadFactoryPreset (7);   // "Snare Suck"
    EXPECT_FLOAT_EQ (value (row::lowCut), 3.0f);
    EXPECT_FLOAT_EQ (value (row::satOn), 1.0f);
    EXPECT_FLOAT_EQ (value (row::satDrive), 35.0f);
    EXPECT_FLOAT_EQ (value (row::shape), 85.0f);
    EXPECT_FLOAT_EQ (value (row::captureOn), 0.0f);
    EXPECT_EQ (effectOrder(), "riser,sat,sweep,mod,trem,gate,freeze");
    EXPECT_EQ (presets().currentName, "Snare Suck");
    EXPECT_EQ (presets().currentIndex, 7);

    // Drives every preset row to its top value, or to 1 where the top is not above 0, before the
    // load of preset 0 must bring each back to its default.
    for (int r = row::lengthMode; r < numParameterSpecs; ++r)
        set (r, getParameterSpec (r).maxValue > 0.0f ? getParameterSpec (r).maxValue : 1.0f);

    presets().loadFactoryPreset (0);   // "Classic Plate": its settings are the defaults

    for (int r = row::lengthMode; r < numParameterSpecs; ++r)
        EXPECT_FLOAT_EQ (value (r), defaultOf (r)) << getParameterSpec (r).id;

    EXPECT_FLOAT_EQ (value (row::captureOn), 0.0f);

    presets().loadFactoryPreset (13);
    EXPECT_FLOAT_EQ (value (row::reverbType), 5.0f);
    EXPECT_FLOAT_EQ (value (row::modRate), 0.5f);

    // Out-of-range indices load nothing, so the index stays at 13 from the last load.
    for (auto index : { -1, 14 })
    {
        presets().loadFactoryPreset (index);
        EXPECT_EQ (presets().currentIndex, 13);
    }
}

TEST_F (PresetManagerTest, StepsThroughTheCombinedListAndWraps)
{
    presets().loadNext();
    EXPECT_EQ (presets().currentIndex, 1) << "Init sits at 0, so next is preset 1";
    EXPECT_EQ (presets().currentName, "Short Room Suck");

    presets().loadFactoryPreset (0);
    // With no user presets, previous from 0 wraps to 13 and next from 13 wraps back to 0.
    presets().loadPrevious();
    EXPECT_EQ (presets().currentIndex, 13);
    presets().loadNext();
    EXPECT_EQ (presets().currentIndex, 0);

    ASSERT_TRUE (presets().saveUserPreset ("Alpha"));
    ASSERT_TRUE (presets().saveUserPreset ("Beta"));
    presets().loadFactoryPreset (13);
    // Alpha and Beta sit at 14 and 15: next from 13 goes to 14, two more nexts reach 15 and wrap
    // to 0, and previous from 0 goes to the last entry, Beta.
    presets().loadNext();
    EXPECT_EQ (presets().currentIndex, 14);
    EXPECT_EQ (presets().currentName, "Alpha");
    presets().loadNext();
    presets().loadNext();
    EXPECT_EQ (presets().currentIndex, 0);
    presets().loadPrevious();
    EXPECT_EQ (presets().currentName, "Beta");

    presets().loadFactoryPreset (5);
    // A roll keeps the index, 5, while naming the state "Random", so the next step goes from 5 to
    // 6.
    presets().randomise();
    EXPECT_EQ (presets().currentName, "Random");
    EXPECT_TRUE (presets().modified);
    EXPECT_EQ (presets().currentIndex, 5);
    presets().loadNext();
    EXPECT_EQ (presets().currentIndex, 6);
    EXPECT_FALSE (presets().modified);
}

TEST_F (PresetManagerTest, StepsOnPastFilesDeletedBehindItsBack)
{
    // A, B, C and D take indices 14 to 17.
    for (auto name : { "A", "B", "C", "D" })
        ASSERT_TRUE (presets().saveUserPreset (name));

    ASSERT_TRUE (presets().loadUserPreset ("A"));
    // B is deleted without the manager knowing: next from A passes it and lands on C, and the list
    // is rebuilt without B, so C is now 15.
    ASSERT_TRUE (presetsFolder().getChildFile ("B.reverb").deleteFile());
    presets().loadNext();
    EXPECT_EQ (presets().currentName, "C");
    EXPECT_EQ (presets().currentIndex, 15);
    EXPECT_EQ (presets().userPresetNames, juce::StringArray ({ "A", "C", "D" }));

    // Backwards over a vanished entry, and over one that no longer reads.
    ASSERT_TRUE (presets().loadUserPreset ("D"));
    ASSERT_TRUE (presetsFolder().getChildFile ("C.reverb").deleteFile());
    // Previous from D passes the vanished C and lands on A.
    presets().loadPrevious();
    EXPECT_EQ (presets().currentName, "A");

    // D is now unreadable: next from A passes it and wraps to 0.
    ASSERT_TRUE (presetsFolder().getChildFile ("D.reverb").replaceWithText ("not xml"));
    presets().loadNext();
    EXPECT_EQ (presets().currentIndex, 0) << "the unreadable D is stepped over";

    // Every user file gone at once.
    presets().loadFactoryPreset (13);
    ASSERT_TRUE (presetsFolder().getChildFile ("A.reverb").deleteFile());
    ASSERT_TRUE (presetsFolder().getChildFile ("D.reverb").deleteFile());
    // Both remaining files are gone, so next from 13 wraps to 0 and the list is empty.
    presets().loadNext();
    EXPECT_EQ (presets().currentIndex, 0);
    EXPECT_TRUE (presets().userPresetNames.isEmpty());
}

// A press that passes many files that do not load lists the folder once, not once per
// file, and opens each file once: with thousands of them a press used to hold the host,
// and every host state call waiting on the same lock, for a minute and more.
TEST_F (PresetManagerTest, AStepPassesUnreadableFilesListingTheFolderOnce)
{
    constexpr int unreadable = 300;

    for (int i = 0; i < unreadable; ++i)
        writePreset ("bad " + juce::String (i), i % 2 == 0 ? "not xml" : "<PARAMETERS><PARAM id=");

    const auto folder = presetsFolder();
    // Two entries that are not regular files, a named pipe and a symbolic link to /dev/zero, which
    // the step must also pass.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("bad fifo.reverb").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", folder.getChildFile ("bad zero.reverb").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (presets().saveUserPreset ("good"));   // after every "bad ..." in the list
    const auto passed = presets().userPresetNames.indexOf ("good");
    // Every "bad ..." name sorts before "good": 300 files plus the pipe and the link put it at
    // position 302.
    ASSERT_EQ (passed, unreadable + 2);

    FolderWatch watch (folder);
    ASSERT_TRUE (watch.isWatching());

    presets().loadFactoryPreset (13);
    // Drops the events of the setup, so only the press below is counted.
    watch.clear();
    presets().loadNext();
    ASSERT_TRUE (watch.collect());
    EXPECT_EQ (presets().currentName, "good");
    // 14 factory presets plus position 302 gives 316.
    EXPECT_EQ (presets().currentIndex, getNumFactoryPresets() + passed);
    EXPECT_EQ (watch.listings, 1) << "one listing, to drop files that have gone";
    EXPECT_GE ((int) watch.opens.size(), unreadable + 1);   // each file passed (the link opens outside)
    EXPECT_EQ (watch.mostOpensOfOneFile(), 1);

    // Back over all of them to the last factory preset.
    watch.clear();
    // Previous from "good" passes all 302 unreadable entries and lands on the last factory preset.
    presets().loadPrevious();
    ASSERT_TRUE (watch.collect());
    EXPECT_EQ (presets().currentIndex, 13);
    EXPECT_EQ (watch.listings, 1);
    EXPECT_GE ((int) watch.opens.size(), unreadable + 1);
    EXPECT_EQ (watch.mostOpensOfOneFile(), 1);

    // A step that passes nothing lists nothing.
    watch.clear();
    // Previous from 13 reaches 12 and next returns to 13: factory presets need no listing.
    presets().loadPrevious();
    presets().loadNext();
    ASSERT_TRUE (watch.collect());
    EXPECT_EQ (watch.listings, 0);
}

TEST_F (PresetManagerTest, IndicesFromOutsideStayInsideTheList)
{
    // Each index past the end is held to the last entry, 13, and a next from there wraps to 0 as
    // from any last entry.
    for (auto index : { INT_MAX, 14, 5000 })
    {
        presets().restoreCurrentPreset (index, "From a project", true);
        EXPECT_EQ (presets().currentIndex, 13);
        EXPECT_TRUE (presets().modified);
        presets().loadNext();
        EXPECT_EQ (presets().currentIndex, 0);
    }

    // The smallest int is held to 0, and previous from there wraps to 13.
    presets().restoreCurrentPreset (INT_MIN, "x", false);
    EXPECT_EQ (presets().currentIndex, 0);
    presets().loadPrevious();
    EXPECT_EQ (presets().currentIndex, 13);
}

// The generator's draws, in the order and with the formulas of the roll.
TEST (RandomiserDraws, FollowTheFixedOrderOfDraws)
{
    for (juce::int64 seed : { 1, 42, 12345 })
    {
        // One generator feeds the roll and the other is drawn by hand in the same order, so each
        // expected value must match the roll's.
        juce::Random random (seed), expected (seed);
        const auto settings = drawRandomSettings (random);

        const auto u = [&] { return expected.nextFloat(); };
        // range maps a uniform draw onto [a, b); logRange does the same on the logarithms, so each
        // ratio of values is equally likely.
        const auto range = [&] (float a, float b) { return a + u() * (b - a); };
        const auto logRange = [&] (float a, float b) { return std::exp (range (std::log (a), std::log (b))); };
        std::vector<std::pair<int, float>> want;
        // Rows set without a draw use none of the sequence: lengthMode and lowCut are always 0.
        want.push_back ({ row::lengthMode, 0.0f });
        // nextInt (5) gives 0 to 4, so the sync length is 1 to 5.
        want.push_back ({ row::lengthSync, (float) expected.nextInt (5) + 1.0f });
        want.push_back ({ row::reverbType, (float) expected.nextInt (8) });
        want.push_back ({ row::shape, range (20, 85) });
        want.push_back ({ row::width, range (80, 170) });
        // Each conditional row draws u() first and draws its range only when the test passes, so
        // such a row takes one draw or two, and any change in this order shifts every later value.
        want.push_back ({ row::highPass, u() < 0.5f ? logRange (60, 500) : 20.0f });
        want.push_back ({ row::lowCut, 0.0f });
        want.push_back ({ row::lowPass, u() < 0.4f ? logRange (3000, 14000) : 20000.0f });
        want.push_back ({ row::riserOn, u() < 0.25f ? 1.0f : 0.0f });
        // nextInt (20) gives 0 to 19, so the pitch is a whole number from -5 down to -24.
        want.push_back ({ row::riserPitch, -5.0f - (float) expected.nextInt (20) });
        want.push_back ({ row::riserCurve, range (25, 75) });
        want.push_back ({ row::satOn, u() < 0.25f ? 1.0f : 0.0f });
        want.push_back ({ row::satDrive, range (20, 70) });
        want.push_back ({ row::sweepOn, u() < 0.25f ? 1.0f : 0.0f });
        want.push_back ({ row::sweepFrom, logRange (150, 2000) });
        want.push_back ({ row::modOn, u() < 0.25f ? 1.0f : 0.0f });
        want.push_back ({ row::modRate, range (0.3f, 3.0f) });
        want.push_back ({ row::modDepth, range (30, 90) });
        want.push_back ({ row::tremOn, u() < 0.2f ? 1.0f : 0.0f });
        want.push_back ({ row::tremRate, (float) expected.nextInt (6) });
        want.push_back ({ row::tremDepth, range (50, 100) });

        ASSERT_EQ (settings.size(), want.size());

        for (size_t i = 0; i < want.size(); ++i)
        {
            EXPECT_EQ (settings[i].parameterIndex, want[i].first) << i;
            EXPECT_FLOAT_EQ (settings[i].value, want[i].second) << getParameterSpec (want[i].first).id;
        }

        // Both generators have made the same number of draws.
        EXPECT_EQ (random.nextInt(), expected.nextInt());
    }
}

TEST_F (PresetManagerTest, RollsStayInTheirRangesAndLeaveTheRestAlone)
{
    set (row::captureOn, 0.0f);
    processor->setDragMode (true);
    // Capture, drag mode and the preset index are set before the rolls, so afterwards each can be
    // checked as untouched.
    presets().loadFactoryPreset (3);

    juce::StringArray seen;

    for (int roll = 0; roll < 200; ++roll)
    {
        presets().randomise();
        EXPECT_EQ (value (row::lengthMode), 0.0f);
        EXPECT_EQ (value (row::lowCut), 0.0f);
        EXPECT_GE (value (row::lengthSync), 1.0f);
        EXPECT_LE (value (row::lengthSync), 5.0f);
        const auto pitch = value (row::riserPitch);
        EXPECT_EQ (pitch, std::round (pitch));
        EXPECT_GE (pitch, -24.0f);
        EXPECT_LE (pitch, -5.0f);
        const auto highPass = value (row::highPass);
        // The ends of each log range get a small margin, since exp of a logarithm can come back a
        // little past them.
        EXPECT_TRUE (highPass == 20.0f || (highPass >= 59.99f && highPass <= 500.01f)) << highPass;
        const auto lowPass = value (row::lowPass);
        EXPECT_TRUE (lowPass == 20000.0f || (lowPass >= 2999.9f && lowPass <= 14000.1f)) << lowPass;
        seen.addIfNotAlreadyThere (juce::String (value (row::shape)));
    }

    // Different shape values across the rolls show that each roll goes on drawing from one
    // sequence instead of restarting it.
    EXPECT_GT (seen.size(), 1) << "rolls continue one sequence";
    EXPECT_EQ (value (row::captureOn), 0.0f);
    EXPECT_EQ (presets().currentIndex, 3);
    EXPECT_EQ (presets().currentName, "Random");
    EXPECT_EQ (effectOrder(), "riser,sat,sweep,mod,trem,gate,freeze");
    EXPECT_TRUE (processor->dragsSwellAndPhrase());

    // Rows the roll never draws, and the module order, are set before one more roll, which must
    // leave every one of them as it was.
    set (row::level, -7.0f);
    set (row::gatePattern, 1234.0f);
    set (row::tailMode, 2.0f);
    set (row::reVerb, 12.0f);
    processor->setModuleOrder (parseModuleOrder ("gate"));
    presets().randomise();
    EXPECT_FLOAT_EQ (value (row::level), -7.0f);
    EXPECT_FLOAT_EQ (value (row::gatePattern), 1234.0f);
    EXPECT_FLOAT_EQ (value (row::tailMode), 2.0f);
    EXPECT_FLOAT_EQ (value (row::reVerb), 12.0f);
    EXPECT_EQ (effectOrder(), "gate,riser,sat,sweep,mod,trem,freeze");
}

} // namespace
} // namespace vesperon::test
