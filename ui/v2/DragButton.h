#pragma once

#include "Animation.h"
#include "UIContext.h"

namespace vesperon
{
class VesperonProcessor;
}

namespace vesperon::ui::v2
{

// Which clip a drag-out exports.
enum class ClipKind : int
{
    swell = 0,
    tail = 1,
    swellAndPhrase = 2
};

// Where a clip drag ends once the processor has answered: the system's external file
// drag, or the alert that says the clip could not be written. The system's own is
// used unless a test puts another in place for a scope.
struct ClipDragOutlet
{
    virtual ~ClipDragOutlet() = default;
    virtual void dragFile (const juce::String& path) = 0;
    virtual void showFailure (const juce::String& title, const juce::String& message) = 0;
};

class ScopedClipDragOutlet
{
public:
    explicit ScopedClipDragOutlet (ClipDragOutlet& outlet);
    ~ScopedClipDragOutlet();

private:
    ClipDragOutlet* previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedClipDragOutlet)
};

// What a drag of the file at path offers a drop target: its file:// URI, every byte of
// the path outside the unreserved characters and '/' percent-encoded, as one line of a
// text/uri-list (ended by CRLF). The system's drag hands a URI on as it is; a plain
// path it would offer unencoded, and the clip's folder and name hold spaces.
juce::String fileUriListEntry (const juce::String& path);

// Every drag-out of the editor: writes (or reuses) the clip file of the current render
// and hands it to the system as a file the target may copy but not move. Without a
// render it does nothing; a clip that cannot be written is said so in an alert.
// Message thread.
void startClipDrag (VesperonProcessor& processor, ClipKind kind);

// A button in the transport row that drags a clip out once the pointer has moved
// 4 pixels from the press.
class DragButton : public AnimatedComponent,
                   public juce::SettableTooltipClient
{
public:
    DragButton (UIContext& context, VesperonProcessor& processor, ClipKind kind, juce::String label, bool primary);
    ~DragButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool animationTick (double dt) override;

    // The glass body for a press amount 0..1: it shrinks by 4 pixels in width and 2 in
    // height at full press, staying centred.
    juce::Rectangle<float> bodyBounds (float pressAmount) const;

    ClipKind kind;
    juce::String label;
    const bool primary;

private:
    VesperonProcessor& processor;
    AnimatedValue hover, press;
    bool dragStarted = false;
    bool hadResult = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragButton)
};

} // namespace vesperon::ui::v2
