// What a screen reader can set on every control of the editor that shows a parameter.
#include "ControlTestSupport.h"
#include "GlassButton.h"
#include "Knob.h"
#include "TileSelector.h"
#include "ValueReadout.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace vesperon;
using namespace vesperon::ui;
using namespace vesperon::test;

namespace
{
// Texts and numbers that hold no finite number.
const char* const notANumber[] { "nan", "inf", "-inf", "", "abc", "1e999" };
const double notFinite[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };

using AccessibleValueTest = ControlFixture;
}

// Each control on a value away from its default and from 0, where a stray 0, minimum or
// NaN would show; every value interface a control offers is handed each text and
// number, and no parameter moves, no gesture starts and no text changes.
TEST_F (AccessibleValueTest, NoFiniteNumberLeavesEveryControlAsItWas)
{
    setPlain (row::width, 150.0f);
    setPlain (row::level, -6.0f);
    setPlain (row::highPass, 317.0f);
    setPlain (row::lengthMs, 2500.0f);
    setPlain (row::reverbType, 5.0f);
    setPlain (row::riserOn, 1.0f);

    UlvakKnob width (context, row::width), level (context, row::level), highPass (context, row::highPass);
    ValueReadout length (context, row::lengthMs, "LENGTH");
    length.setInteractive();
    TileSelector reverbTypes (context, row::reverbType, 4);
    GlassButton riser (context, row::riserOn);

    // The segmented control and the gate steps keep the framework's own handler, which
    // has no value to set.
    struct Control
    {
        const char* name;
        std::function<std::unique_ptr<juce::AccessibilityHandler>()> handler;
    };

    const Control controls[] { { "knob on WIDTH", [&] { return width.createAccessibilityHandler(); } },
                               { "knob on LEVEL", [&] { return level.createAccessibilityHandler(); } },
                               { "knob on HIGH PASS (skewed)", [&] { return highPass.createAccessibilityHandler(); } },
                               { "LENGTH readout", [&] { return length.createAccessibilityHandler(); } },
                               { "reverb type tiles", [&] { return reverbTypes.createAccessibilityHandler(); } },
                               { "riser switch", [&] { return riser.createAccessibilityHandler(); } } };

    std::vector<float> before;
    for (int r = 0; r < numParameterSpecs; ++r)
        before.push_back (parameterAt (r).getValue());

    for (const auto& control : controls)
    {
        SCOPED_TRACE (control.name);
        auto handler = control.handler();
        ASSERT_NE (handler, nullptr);
        auto* value = handler->getValueInterface();

        if (value == nullptr)
            continue;

        const auto shown = value->getCurrentValueAsString();

        for (const auto* text : notANumber)
        {
            value->setValueAsString (text);
            EXPECT_EQ (value->getCurrentValueAsString(), shown) << '"' << text << '"';
        }

        for (const auto number : notFinite)
        {
            value->setValue (number);
            EXPECT_EQ (value->getCurrentValueAsString(), shown) << number;
        }
    }

    for (int r = 0; r < numParameterSpecs; ++r)
        EXPECT_EQ (parameterAt (r).getValue(), before[static_cast<size_t> (r)]) << getParameterSpec (r).id;

    EXPECT_EQ (gestures.begins, 0);
    EXPECT_TRUE (gestures.balanced());
}
