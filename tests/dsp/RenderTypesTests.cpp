/*
 * Checks the small helpers and value types behind a render: how many beats a note division lasts
 * in a given metre, how RenderSettings compares, what a default RenderSettings and a fresh shared
 * take hold, and the reverb type names.
 */
#include "RenderTypes.h"

#include <gtest/gtest.h>

#include <limits>

TEST (RenderTypes, DivisionBeats)
{
    struct Case { int division, numerator, denominator; double beats; };

    // Divisions 0 to 6 double from 0.25 beats to 16, with 4 a bar of 4/4; bar lengths follow the
    // metre (a 6/8 bar is 3 beats, four 7/8 bars are 14), 0/0 counts as 4/4, and 9 or -1 give 2
    // beats.
    const Case cases[] {
        { 0, 4, 4, 0.25 }, { 1, 4, 4, 0.5 }, { 2, 4, 4, 1.0 }, { 3, 4, 4, 2.0 },
        { 4, 4, 4, 4.0 }, { 5, 4, 4, 8.0 }, { 6, 4, 4, 16.0 },
        { 4, 6, 8, 3.0 }, { 6, 7, 8, 14.0 }, { 4, 0, 0, 4.0 },
        { 9, 4, 4, 2.0 }, { -1, 4, 4, 2.0 }, { 0, 7, 8, 0.25 }, { 2, 3, 2, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (vesperon::divisionBeats (c.division, c.numerator, c.denominator), c.beats)
            << c.division << " in " << c.numerator << "/" << c.denominator;
}

TEST (RenderTypes, SettingsCompareFieldByField)
{
    const vesperon::RenderSettings a, b;
    EXPECT_TRUE (a == b);

    auto swapped = a;
    std::swap (swapped.moduleOrder[2], swapped.moduleOrder[5]);
    EXPECT_FALSE (a == swapped);

    auto nan = a;
    nan.lengthMs = std::numeric_limits<float>::quiet_NaN();
    // A NaN field makes settings unequal even to themselves, and a 0.01 BPM change counts too:
    // fields compare with plain ==, with no tolerance.
    EXPECT_FALSE (nan == nan);

    auto tempo = a;
    tempo.bpm = 120.01;
    EXPECT_TRUE (a != tempo);
}

TEST (RenderTypes, DefaultsAndNames)
{
    const vesperon::RenderSettings s;
    EXPECT_EQ (s.sampleRate, 48000.0);
    EXPECT_EQ (s.reverbType, 3);
    EXPECT_EQ (s.gatePattern, 65535);
    EXPECT_EQ (s.moduleOrder, vesperon::defaultModuleOrder());

    const auto take = vesperon::dsp::makeSharedTake();
    EXPECT_EQ (take->buffer.getNumChannels(), 0);
    EXPECT_EQ (take->buffer.getNumSamples(), 0);
    EXPECT_EQ (take->sampleRate, 48000.0);

    // Types 0 to 7 have names; neither 8 nor -1 has one.
    EXPECT_EQ (vesperon::reverbTypeName (0), "Room");
    EXPECT_EQ (vesperon::reverbTypeName (7), "Echo Back");
    EXPECT_EQ (vesperon::reverbTypeName (8), "");
    EXPECT_EQ (vesperon::reverbTypeName (-1), "");
}
