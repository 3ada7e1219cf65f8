/*
 * Tests UIContext over a real processor: that it holds references to the processor's own
 * parameters, cache and the given animation manager; how setParameter names undo steps, snaps and
 * clamps values and always sends a full begin, change and end gesture; and that rows outside the
 * table are ignored. It also checks that destroying the last of two processors empties the shared
 * text, asset and layer caches, and that effect ids map to titles and switch rows. A GestureLog
 * listener attached in SetUp records every notification the processor sends.
 */
#include "AssetStore.h"
#include "EffectNames.h"
#include "LayerCache.h"
#include "Painters.h"
#include "TextStyles.h"
#include "UIContext.h"
#include "VesperonProcessor.h"

#include <gtest/gtest.h>

using namespace vesperon;
using namespace vesperon::ui;

namespace
{
// Counts gesture begins, ends and value changes, and keeps the index and normalised value of the
// last change.
struct GestureLog : juce::AudioProcessorListener
{
    int begins = 0, ends = 0, changes = 0;
    int lastIndex = -1;
    float lastValue = -1.0f;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        ++changes;
        lastIndex = index;
        lastValue = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};

struct UIContextTest : ::testing::Test
{
    VesperonProcessor processor;
    AnimationManager animation;
    // The context is built from members declared above it, so the references it holds point at
    // live objects.
    UIContext context = makeUIContext (processor, animation);
    GestureLog log;

    // The log is attached in each test and removed in TearDown while the processor still exists.
    void SetUp() override { processor.addListener (&log); }
    void TearDown() override { processor.removeListener (&log); }

    // Reads the plain value from the processor's atomic parameter cache; r must be a valid row.
    float plain (int r) const { return processor.parameterCache.values[static_cast<size_t> (r)]->load(); }
    // The name of the step the last edit made, once it is in the history.
    juce::String transaction()
    {
        // Pending values are flushed first, so the last edit has reached the undo history before
        // its name is read.
        processor.parameters.flushPendingValues();
        return processor.undoManager.getUndoDescription();
    }
};
}

TEST_F (UIContextTest, FieldsAreTheProcessorsOwn)
{
    EXPECT_EQ (&context.parameters, &processor.parameters);
    EXPECT_EQ (&context.parameterCache, &processor.parameterCache);
    EXPECT_EQ (&context.animation, &animation);
}

TEST_F (UIContextTest, TransactionNames)
{
    struct Case
    {
        int row;
        const char* undoName;
        const char* transaction;
    };

    // Named after the row's display name unless the control gives its own name.
    for (const auto& c : { Case { row::reverbType, "", "Reverb Type" }, Case { row::lengthSync, "Length", "Length" },
                           Case { row::gapMs, "", "Gap" }, Case { row::gatePattern, "Gate pattern", "Gate pattern" },
                           Case { row::riserOn, "TAPE LIFT", "TAPE LIFT" } })
    {
        // An empty undoName falls back to the row's display name: reverbType with "" gives "Reverb
        // Type".
        context.setParameter (c.row, 1.0f, c.undoName);
        EXPECT_EQ (transaction(), c.transaction) << c.row;
    }

    // A gesture after the transaction is named lands in it.
    context.beginUndoTransaction (row::width);
    auto* width = processor.parameters.getParameter (getParameterSpec (row::width).id);
    width->beginChangeGesture();
    width->setValueNotifyingHost (0.25f);
    width->endChangeGesture();
    EXPECT_EQ (transaction(), juce::String (getParameterSpec (row::width).name));

    // Rows outside the table change nothing and name nothing: the next change still
    // joins the width step.
    const auto before = log.changes;
    const auto steps = processor.undoManager.getUndoDescriptions().size();
    // -1, one past the last row, and 1000 all lie outside the table.
    for (const int r : { -1, numParameterSpecs, 1000 })
    {
        context.setParameter (r, 1.0f, "Nothing");
        context.beginUndoTransaction (r);
    }
    EXPECT_EQ (log.changes, before);
    width->beginChangeGesture();
    width->setValueNotifyingHost (0.5f);
    width->endChangeGesture();
    EXPECT_EQ (transaction(), juce::String (getParameterSpec (row::width).name));
    // The step count is unchanged, so the second width gesture joined the existing step rather
    // than opening a new one.
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), steps);
}

TEST_F (UIContextTest, ValuesAreSnappedAndClampedAndGesturesAlwaysSent)
{
    struct Case
    {
        int row;
        float requested, stored;
    };

    // gapMs 1e6 is clamped to 100 and -80 to -50, while 12.5 is kept; reverbType 2.6 snaps to 3
    // and 99 clamps to 7; gatePattern 1234.4 rounds to 1234.
    for (const auto& c : { Case { row::gapMs, 1.0e6f, 100.0f }, Case { row::gapMs, -80.0f, -50.0f },
                           Case { row::gapMs, 12.5f, 12.5f }, Case { row::reverbType, 2.6f, 3.0f },
                           Case { row::reverbType, 99.0f, 7.0f }, Case { row::gatePattern, 1234.4f, 1234.0f } })
    {
        context.setParameter (c.row, c.requested);
        EXPECT_FLOAT_EQ (plain (c.row), c.stored) << getParameterSpec (c.row).id << " " << c.requested;
    }

    // The same value again: still one begin, one change and one end.
    const auto begins = log.begins, changes = log.changes, ends = log.ends;
    // Writing back the value already stored still produces a complete gesture.
    context.setParameter (row::gapMs, plain (row::gapMs));
    EXPECT_EQ (log.begins, begins + 1);
    EXPECT_EQ (log.changes, changes + 1);
    EXPECT_EQ (log.ends, ends + 1);
    EXPECT_EQ (log.lastIndex, row::gapMs);
}

TEST (LastInstance, EmptiesTheEditorCaches)
{
    auto& cache = TextLayoutCache::instance();
    // Two processors are created, so the caches must survive the first being destroyed and be
    // emptied only when the second goes.
    auto first = std::make_unique<VesperonProcessor>();
    auto second = std::make_unique<VesperonProcessor>();

    getTrackedText ("CAPTURE", TextStyleId::control);
    // Asking for the text layout and the image fills the text cache and the asset store.
    const juce::Image logo = AssetStore::instance().getImage ("ulvak-hex-bolt.png");

    // Glass painted a second time is kept as a layer.
    juce::Image glass (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());

    for (int i = 0; i < 2; ++i)
    {
        juce::Graphics g (glass);
        paintGlassPanel (g, { 4.0f, 4.0f, 30.0f, 20.0f }, 5.0f);
    }

    first.reset();
    EXPECT_FALSE (cache.layouts.empty());
    EXPECT_EQ (AssetStore::instance().getImage ("ulvak-hex-bolt.png").getPixelData(), logo.getPixelData());
    EXPECT_GT (LayerCache::instance().layersHeld(), 0);

    second.reset();
    EXPECT_TRUE (cache.layouts.empty());
    EXPECT_EQ (cache.generation, -1);
    // Different pixel data shows the image was dropped and loaded again after the last processor
    // went.
    EXPECT_NE (AssetStore::instance().getImage ("ulvak-hex-bolt.png").getPixelData(), logo.getPixelData());
    EXPECT_EQ (LayerCache::instance().layersHeld(), 0);
}

TEST (EffectNames, TitlesAndSwitchRowsFollowTheModuleOrder)
{
    // Each effect id maps to its title and to the id of the parameter that switches it on.
    const struct { int id; const char* title; const char* switchId; } cases[] = {
        { 0, "TAPE LIFT", "riserOn" }, { 1, "GRIT", "satOn" },   { 2, "OPEN-UP", "sweepOn" },
        { 3, "DRIFT", "modOn" },       { 4, "PULSE", "tremOn" }, { 5, "GATE", "gateOn" },
        { 6, "FREEZE", "freezeOn" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (effectTitle (c.id), c.title);
        // ASSERT rather than EXPECT, so getParameterSpec is never called with -1.
        ASSERT_GE (effectToggleParameter (c.id), 0);
        EXPECT_STREQ (getParameterSpec (effectToggleParameter (c.id)).id, c.switchId);
    }
    // Ids below 0 or from 7 upward give an empty title and -1.
    for (int id : { -1, 7, 1000 })
    {
        EXPECT_TRUE (effectTitle (id).isEmpty());
        EXPECT_EQ (effectToggleParameter (id), -1);
    }
}
