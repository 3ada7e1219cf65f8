#include "ControlTestSupport.h"
#include "TestTheme.h"
#include "v2/GateSteps.h"

using namespace vesperon;
using namespace vesperon::ui;
using namespace vesperon::test;

namespace
{
struct GateStepsTest : ControlFixture
{
    void SetUp() override
    {
        resetTheme();
        processor.undoManager.clearUndoHistory();
    }

    int pattern() const { return static_cast<int> (plain (row::gatePattern)); }
    int patternIndex() const { return parameterAt (row::gatePattern).getParameterIndex(); }
    juce::RangedAudioParameter& parameterAt (int r) const { return *processor.parameters.getParameter (getParameterSpec (r).id); }

    // What the parameter state's timer does while the user drags.
    void flush() { processor.parameters.copyState(); }
};

// "d x" presses, "m x" drags, "u" releases, on a 200 x 40 row.
void play (v2::GateSteps& steps, const juce::String& script, const std::function<void()>& afterEach = {})
{
    auto tokens = juce::StringArray::fromTokens (script, " ", "");
    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto& t = tokens[i];
        if (t == "u")
            steps.mouseUp (mouseAt (steps, 0.0f, 20.0f));
        else
        {
            const auto x = tokens[++i].getFloatValue();
            if (t == "d")
                steps.mouseDown (mouseAt (steps, x, 20.0f));
            else
                steps.mouseDrag (mouseAt (steps, x, 20.0f, juce::ModifierKeys::leftButtonModifier, 1, true));
        }
        if (afterEach)
            afterEach();
    }
}
}

TEST_F (GateStepsTest, StepUnderThePointer)
{
    struct Case
    {
        int width;
        float x;
        int step;
    };

    // The hit columns are 12.5 px wide from x = 0, while the drawn cells start at
    // 3.75 and are 12.125 px apart: x = 13 is drawn in cell 0 but hits cell 1.
    const Case cases[] = {
        { 200, 0.0f, 0 },    { 200, 12.4f, 0 },   { 200, 13.0f, 1 },   { 200, 187.4f, 14 },
        { 200, 187.5f, 15 }, { 200, 199.9f, 15 }, { 200, 500.0f, 15 }, { 200, -50.0f, 0 },
        { 0, 30.0f, 0 },     { 160, 85.0f, 8 },
    };

    for (const auto& c : cases)
    {
        v2::GateSteps steps (context);
        steps.setSize (c.width, 40);
        EXPECT_EQ (steps.stepAt (c.x), c.step) << c.width << " px at x = " << c.x;
    }
}

TEST_F (GateStepsTest, PaintByDrag)
{
    struct Case
    {
        int start;
        const char* script;
        int end;
    };

    const Case cases[] = {
        // Pressing an on cell paints off; a fast move skips the cells between.
        { 65535, "d 5 m 30 u", 65535 & ~1 & ~4 },
        // Back over a cell painted in this drag changes nothing.
        { 65535, "d 5 m 18 m 5 u", 65535 & ~1 & ~2 },
        // Pressing an off cell paints on, also past the left end.
        { 0, "d 40 m 55 m -30 u", 8 | 16 | 1 },
        // Past the right end is the last cell.
        { 0, "d 190 m 400 m 180 m 1000 u", 0x8000 | 0x4000 },
        // Drags after the release paint nothing.
        { 1, "d 5 u m 100 m 150", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + ": " + c.script);
        setPlain (row::gateOn, 1.0f);
        setPlain (row::gatePattern, static_cast<float> (c.start));
        const auto begins = gestures.begins;

        v2::GateSteps steps (context);
        steps.setSize (200, 40);
        play (steps, c.script);

        EXPECT_EQ (pattern(), c.end);
        EXPECT_EQ (gestures.begins - begins, 1);   // one drag, one gesture; the gate was on
        EXPECT_TRUE (gestures.balanced());
        EXPECT_FALSE (steps.dragging);
    }
}

TEST_F (GateStepsTest, FirstTouchSwitchesTheGateOnInTheSameUndoStep)
{
    setPlain (row::gatePattern, 0.0f);
    ASSERT_EQ (plain (row::gateOn), 0.0f);
    flush();
    processor.undoManager.clearUndoHistory();

    v2::GateSteps steps (context);
    steps.setSize (200, 40);
    play (steps, "d 5 m 20 m 33 u", [this] { flush(); });

    EXPECT_EQ (plain (row::gateOn), 1.0f);
    EXPECT_EQ (pattern(), 7);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions(), juce::StringArray ("Gate pattern"));
    EXPECT_TRUE (gestures.balanced());

    processor.undoManager.undo();
    EXPECT_EQ (pattern(), 0);
    EXPECT_EQ (plain (row::gateOn), 0.0f);

    // With the gate already on, the press touches only the pattern.
    setPlain (row::gateOn, 1.0f);
    const auto gateChanges = gestures.changesOf (parameterAt (row::gateOn).getParameterIndex());
    play (steps, "d 5 u");
    EXPECT_EQ (gestures.changesOf (parameterAt (row::gateOn).getParameterIndex()), gateChanges);
    EXPECT_EQ (pattern(), 1);
}

TEST_F (GateStepsTest, HostSeesBalancedGesturesWhateverTheMouseDoes)
{
    const char* const sequences[] = { "d 5", "d 5 m 100", "d 5 m 100 u", "d 5 u d 5 u", "d 5 d 60 u", "u", "m 50 u" };

    for (const auto* sequence : sequences)
    {
        for (const bool deleteMidway : { false, true })
        {
            SCOPED_TRACE (juce::String (sequence) + (deleteMidway ? " then deleted" : ""));
            auto steps = std::make_unique<v2::GateSteps> (context);
            steps->setSize (200, 40);
            play (*steps, sequence);

            if (! deleteMidway)
                steps->mouseUp (mouseAt (*steps, 0.0f, 0.0f));

            steps.reset();
            EXPECT_TRUE (gestures.balanced());
        }
    }
}

TEST_F (GateStepsTest, AccessibleTitleAndCursor)
{
    v2::GateSteps steps (context);
    EXPECT_EQ (steps.getTitle(), "Gate steps");
    EXPECT_TRUE (steps.getName().isEmpty());
    EXPECT_EQ (steps.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}
