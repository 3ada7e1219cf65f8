// A load puts every parameter back exactly as a host reads it, whatever in-between
// values the host had left.
#include "PresetTestSupport.h"

#include <array>
#include <functional>

namespace vesperon::test
{
namespace
{

// Reads and writes every parameter through the normalised 0 to 1 interface a host uses, not
// through the plain values the other helpers use.
class ExactReload : public ProcessorTest
{
protected:
    juce::RangedAudioParameter& parameterAt (int r) const
    {
        // Looks up the parameter by the spec's id and dereferences it, so each spec id must name a
        // parameter of the processor's tree.
        return *processor->parameters.getParameter (getParameterSpec (r).id);
    }

    // What a host reads: the normalised value of every parameter.
    std::array<float, numParameterSpecs> hostView() const
    {
        // Indexed by row, in the same order as the spec table, so two views compare row by row.
        std::array<float, numParameterSpecs> view {};

        for (int r = 0; r < numParameterSpecs; ++r)
            view[(size_t) r] = parameterAt (r).getValue();

        return view;
    }

    // A host's automation: any normalised value, between steps too.
    void scatter (int seed) const
    {
        // A fixed seed gives the same scatter each run, so a failure names a seed that reproduces
        // it.
        juce::Random random (seed);

        // nextFloat lies in [0, 1), so stepped parameters can be left between two of their steps,
        // which a load must snap back exactly.
        for (int r = 0; r < numParameterSpecs; ++r)
            parameterAt (r).setValueNotifyingHost (random.nextFloat());
    }
};

TEST_F (ExactReload, EveryLoadPutsEveryParameterBackOnItsStoredValue)
{
    juce::MemoryBlock saved;

    // Capture is the user's, not a preset's; a slot switch keeps only whether it is on.
    enum class Capture { stored, untouched, onOrOff };

    struct Case
    {
        const char* what;
        std::function<void()> prepare, leave, load;
        Capture capture;
    };

    // Most cases need no step away from the state before reloading it.
    const auto nothing = [] {};

    const Case cases[] {
        { "state",
          [&] { presets().loadFactoryPreset (9); set (row::width, 137.5f); set (row::captureOn, 0.0f); saved = stateOf(); },
          nothing,
          [&] { processor->setStateInformation (saved.getData(), (int) saved.getSize()); },
          Capture::stored },
        { "host program", [&] { processor->setCurrentProgram (11); }, nothing, [&] { processor->setCurrentProgram (11); }, Capture::untouched },
        { "factory preset", [&] { presets().loadFactoryPreset (4); }, nothing, [&] { presets().loadFactoryPreset (4); }, Capture::untouched },
        { "user preset",
          [&] { presets().loadFactoryPreset (12); set (row::shape, 33.0f); ASSERT_TRUE (presets().saveUserPreset ("Keep")); },
          nothing,
          [&] { ASSERT_TRUE (presets().loadUserPreset ("Keep")); },
          Capture::untouched },
        { "compare slot",
          [&] { processor->switchToSlot (1); presets().loadFactoryPreset (5); set (row::gapMs, 12.5f); },
          [&] { processor->switchToSlot (0); },
          [&] { processor->switchToSlot (1); },
          Capture::onOrOff },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so nothing one case changed is there when the next one
        // prepares.
        processor = std::make_unique<VesperonProcessor>();
        c.prepare();
        // Taken once after prepare; every seed's reload must match it bit for bit, hence exact
        // equality rather than a tolerance.
        const auto expected = hostView();

        for (int seed = 1; seed <= 5; ++seed)
        {
            // For the compare slot, leaving switches to A, so the scatter lands on A and the load
            // is the switch back to B.
            c.leave();
            scatter (seed);
            // Capture as it stands before the load, snapped to on or off at 0.5: a scatter that
            // leaves 0.7 means the switch must show exactly 1.
            const auto captureWasOn = processor->parameterCache.values[row::captureOn]->load() >= 0.5f;
            c.load();
            const auto view = hostView();

            for (int r = row::lengthMode; r < numParameterSpecs; ++r)
                EXPECT_EQ (view[(size_t) r], expected[(size_t) r]) << c.what << ", seed " << seed << ": " << getParameterSpec (r).id;

            if (c.capture == Capture::stored)
            {
                EXPECT_EQ (view[row::captureOn], expected[row::captureOn]) << c.what << ", seed " << seed;
            }
            else if (c.capture == Capture::onOrOff)
            {
                EXPECT_EQ (view[row::captureOn], captureWasOn ? 1.0f : 0.0f) << c.what << ", seed " << seed;
            }
        }
    }
}

} // namespace
} // namespace vesperon::test
