/*
 * Tests of the processor's two compare slots, A at index 0 and B at index 1. Switching stores the
 * active slot's parameter rows, module order, drag mode and preset name and brings back the other
 * slot's, while the capture switch keeps its current value. Copying writes the active slot into
 * the other without leaving it, and a reset switches to its slot before restoring defaults there.
 * Each test starts in slot A.
 */
#include "PresetTestSupport.h"

namespace vesperon::test
{
namespace
{

class CompareSlotTest : public ProcessorTest {};

TEST_F (CompareSlotTest, SwitchingKeepsEachSlotsSettingsButNotCapture)
{
    // B has never been used, so it shows what A holds: shape 50 and the name "Init".
    processor->switchToSlot (1);
    EXPECT_EQ (processor->activeSlot, 1);
    EXPECT_EQ (presets().currentName, "Init");
    EXPECT_FLOAT_EQ (value (row::shape), 50.0f);

    // B: its own settings, capture on.
    set (row::shape, 81.0f);
    processor->setModuleOrder (parseModuleOrder ("freeze"));
    processor->setDragMode (true);
    // Factory preset 4 gives B its reverb type of 2 and its name. The drag mode set just before
    // the load is still on after the round trip, and the order is back to the default one.
    presets().loadFactoryPreset (4);
    set (row::width, 33.0f);   // changed just before the click

    // The switch saves B as it is now, including the width of 33 set a moment ago, and shows A
    // again with its defaults.
    processor->switchToSlot (0);
    EXPECT_FLOAT_EQ (value (row::shape), 50.0f);
    EXPECT_EQ (effectOrder(), "riser,sat,sweep,mod,trem,gate,freeze");
    EXPECT_FALSE (processor->dragsSwellAndPhrase());
    EXPECT_EQ (presets().currentName, "Init");

    // Capture is turned off while A is shown, and B still shows it off after the switch, so
    // capture is never taken from a slot.
    set (row::captureOn, 0.0f);
    processor->switchToSlot (1);
    EXPECT_FLOAT_EQ (value (row::width), 33.0f);
    EXPECT_FLOAT_EQ (value (row::reverbType), 2.0f);
    EXPECT_EQ (effectOrder(), "riser,sat,sweep,mod,trem,gate,freeze") << "the factory load reset the order";
    EXPECT_TRUE (processor->dragsSwellAndPhrase());
    EXPECT_EQ (presets().currentName, "Ghost Vocal");
    EXPECT_EQ (presets().currentIndex, 4);
    EXPECT_FLOAT_EQ (value (row::captureOn), 0.0f) << "capture stays as it is now";

    // A click on the active slot keeps the settings and clears the history.
    processor->undoManager.beginNewTransaction();
    // Moving gate to the front is recorded as an undoable step, so a cleared history afterwards
    // shows the switch cleared it.
    processor->setModuleOrder (parseModuleOrder ("gate"));
    ASSERT_TRUE (processor->undoManager.canUndo());
    processor->switchToSlot (1);
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_EQ (effectOrder(), "gate,riser,sat,sweep,mod,trem,freeze");

    // Neither -1 nor 2 is one of the two slots: both the switch and the reset do nothing, and B
    // stays active with its width of 33.
    for (auto index : { -1, 2 })
    {
        processor->switchToSlot (index);
        processor->resetSlot (index);
        EXPECT_EQ (processor->activeSlot, 1);
        EXPECT_FLOAT_EQ (value (row::width), 33.0f);
    }
}

TEST_F (CompareSlotTest, CopyCarriesARollIntoTheOtherSlot)
{
    // The roll names the state "Random" and marks it modified, and the copy takes both into B
    // while A stays active.
    presets().randomise();
    const auto shape = value (row::shape);
    processor->copyToOtherSlot();
    EXPECT_EQ (processor->activeSlot, 0);

    // This load changes A only, so B must still show the roll when it is switched to.
    presets().loadFactoryPreset (2);
    processor->switchToSlot (1);
    EXPECT_FLOAT_EQ (value (row::shape), shape);
    EXPECT_EQ (presets().currentName, "Random");
    EXPECT_TRUE (presets().modified);

    processor->switchToSlot (0);
    EXPECT_EQ (presets().currentName, "Long Hall Swell");
    EXPECT_FALSE (presets().modified);
}

TEST_F (CompareSlotTest, ResetSwitchesFirstAndRestoresDefaults)
{
    // B gets factory preset 8 and an order with sat first; then A is changed while active, so the
    // reset below has to save A before it resets B.
    processor->switchToSlot (1);
    presets().loadFactoryPreset (8);
    processor->setModuleOrder (parseModuleOrder ("sat"));
    processor->switchToSlot (0);
    set (row::level, -3.0f);
    set (row::captureOn, 0.0f);

    processor->resetSlot (1);
    EXPECT_EQ (processor->activeSlot, 1);

    // Rows before row::lengthMode, captureOn among them, are not preset rows and are checked on
    // their own below.
    for (int r = row::lengthMode; r < numParameterSpecs; ++r)
        EXPECT_FLOAT_EQ (value (r), defaultOf (r)) << getParameterSpec (r).id;

    EXPECT_FLOAT_EQ (value (row::captureOn), 0.0f);
    EXPECT_EQ (effectOrder(), "riser,sat,sweep,mod,trem,gate,freeze");
    EXPECT_EQ (presets().currentName, "Init");
    EXPECT_EQ (presets().currentIndex, 0);
    EXPECT_TRUE (processor->undoManager.canUndo()) << "the reset itself is undoable";

    processor->switchToSlot (0);
    EXPECT_FLOAT_EQ (value (row::level), -3.0f) << "A was saved by the reset's switch";
}

} // namespace
} // namespace vesperon::test
