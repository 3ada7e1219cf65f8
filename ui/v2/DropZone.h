#pragma once

#include "Animation.h"
#include "ModuleOrder.h"
#include "RenderTypes.h"
#include "UIContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vesperon
{
class VesperonProcessor;
}

namespace vesperon::ui::v2
{

// What the display says while there is no render yet.
struct CaptureStatus
{
    juce::String title;    // upper case
    juce::String detail;   // one sentence
    bool active = false;
    bool alert = false;
};

CaptureStatus describeCaptureStatus (VesperonProcessor& processor);

// One value per bar: the largest absolute sample of each stretch of samplesPerBar
// samples over all channels; zeros where the buffer has nothing.
std::vector<float> computePeaks (const juce::AudioBuffer<float>& buffer, double samplesPerBar, int count);
float maxPeak (const std::vector<float>& peaks);

// The pill's text: the length label, then the gap or overlap and the tail mode.
juce::String infoPillText (const juce::String& lengthLabel, float gapMs, int tailMode);

// Bar alpha ramps, for bar i of n.
float swellBarAlpha (int i, int n);
float tailBarAlpha (int i, int n);
float phraseBarAlpha (int i, int n);

// The large display in the middle of the editor: the render around a fixed drop
// line, or the capture state in words while there is no render. It never changes
// anything by itself and repaints only when what it shows has changed.
class DropZone : public AnimatedComponent
{
public:
    enum Zone : int
    {
        none = 0,
        lengthBar = 1,
        curveRing = 2,
        curveChip = 3,
        gapDiamond = 4,
        swellBody = 5
    };

    struct Layout
    {
        float dropX = 0.0f;
        float pixelsPerSecond = 0.0f;
        float swellSeconds = 0.0f;
        float left = 0.0f;
        float top = 0.0f;
        float width = 0.0f;
        float height = 0.0f;

        float swellWidth() const { return pixelsPerSecond * swellSeconds; }
        float swellStart() const { return dropX - swellWidth(); }
        float bottom() const { return top + height; }
        float baseline() const { return bottom() - 6.0f; }
        float curveSpan() const { return height - 14.0f; }
        float centreY() const { return top + height / 2.0f; }
    };

    DropZone (UIContext& context, VesperonProcessor& processor);
    ~DropZone() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool animationTick (double dt) override;

    // The handle or body under a point of the component; none without a render.
    using juce::Component::hitTest;
    Zone hitTest (juce::Point<float> p) const;

    // Changes a parameter inside a gesture the caller holds open: snapped to a legal
    // value, no transaction named.
    void setParameterDirect (int row, float plainValue);

    Layout computeLayout() const;
    float curveValue (float x) const;
    juce::Point<float> ringCentre (const Layout& layout) const;
    juce::Rectangle<float> curveChipBounds (const Layout& layout) const;
    float gapX (const Layout& layout) const;

    void rebuildPeaks();

    bool isZoneHot (Zone zone) const { return zone == hoverZone || zone == pressZone; }

    // What the last paint drew from, for whoever needs to know the cache is current.
    const std::vector<float>& getSwellPeaks() const { return swellPeaks; }
    const std::vector<float>& getPhrasePeaks() const { return phrasePeaks; }
    const std::vector<float>& getTailPeaks() const { return tailPeaks; }
    int getPeaksRenderId() const { return peaksRenderId; }
    int getPeaksRebuildCount() const { return peaksRebuilds; }

    // The 64-bit digest of everything the display shows.
    std::int64_t computeViewHash();

private:
    float plain (int row) const;
    bool isOn (int row) const { return plain (row) >= 0.5f; }
    int choice (int row) const;

    void paintStatus (juce::Graphics& g);
    void paintWaveform (juce::Graphics& g, const Layout& layout, const std::vector<float>& peaks, float x0, float maxValue,
                        juce::Colour colour, const std::function<float (int, int)>& ramp);
    void paintChip (juce::Graphics& g, const juce::String& text, bool secondAccent);
    void paintGrid (juce::Graphics& g, const Layout& layout, double tempo);
    void paintInfoPill (juce::Graphics& g, const dsp::RenderResult& result);

    UIContext& context;
    VesperonProcessor& processor;

    std::vector<float> swellPeaks, phrasePeaks, tailPeaks;
    int peaksRenderId = 0;
    float peaksPixelsPerSecond = 0.0f;
    int peaksWidth = 0;
    int peaksRebuilds = 0;

    // The parameter gesture the current press holds open, or -1.
    void beginGesture (int row);
    void endGesture();
    juce::RangedAudioParameter* parameterAt (int row) const;
    void beginTransaction (const juce::String& name);
    void dragLength (int dx, float factor);

    int gestureRow = -1;

    Zone hoverZone = none;
    Zone pressZone = none;
    float dragStartValue = 0.0f;
    float dragStartPixelsPerSecond = 220.0f;
    bool pressMoved = false;

    std::int64_t lastViewHash = 0;
    float chipX = 14.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropZone)
};

} // namespace vesperon::ui::v2
