#pragma once

// A processor with an editor's context around it, its clips written into a scratch
// music folder, and helpers to hand it render results and paint components.
#include "../processor/TestSupport.h"
#include "ControlTestSupport.h"
#include "EditorTestSupport.h"
#include "DragButton.h"
#include "TestTheme.h"

namespace vesperon::test
{

struct EditorFixture : ControlFixture
{
    ScratchUserFolders folders;

    void SetUp() override { resetTheme(); }
    void TearDown() override { resetTheme(); }

    // What the processor's timer does for the editor on its next tick.
    void publish() { ASSERT_TRUE (processor.refreshEditorView()); }

    void giveTake()
    {
        if (processor.getTake() == nullptr)
        {
            auto take = dsp::makeSharedTake();
            take->buffer.setSize (2, 4800);
            take->buffer.clear();
            processor.setTake (take);
        }

        publish();
    }

    void clearTake()
    {
        processor.clearTake();
        publish();
    }

    // Publishes a result made by hand (a take must exist for the processor to accept it).
    std::shared_ptr<dsp::RenderResult> giveResult (int swell, int phrase, int tail, int renderId, double rate = 48000.0)
    {
        giveTake();
        auto result = makeResult (swell, phrase, tail, renderId, rate);
        processor.setRenderResult (result);
        publish();
        return result;
    }
};

// Where the clip drags of a test end: the files offered and the alerts shown.
struct RecordingOutlet : ui::v2::ClipDragOutlet
{
    juce::StringArray drags;
    juce::StringArray failures;

    void dragFile (const juce::String& path) override { drags.add (path); }
    void showFailure (const juce::String& title, const juce::String& message) override { failures.add (title + "|" + message); }
};

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// Close enough for an opaque fill that anti-aliasing may touch at its edge.
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Some pixel of the area has (nearly) the colour: text is drawn there in it.
inline bool areaShows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, 10))
                return true;

    return false;
}

// A drag event: the pointer at position, pressed at downPosition.
inline juce::MouseEvent dragAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                                juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, 1,
             position != downPosition };
}

} // namespace vesperon::test
