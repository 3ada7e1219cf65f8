/*
 * Turns a press-and-drag on a transport button into an external file drag of the current render's
 * clip. The button's mouse handlers call startClipDrag once per press. That function refreshes the
 * processor's editor view, picks the swell, tail or swell-and-phrase file, checks it on disk and
 * passes it to whichever ClipDragOutlet is current. currentOutlet holds one process-wide pointer,
 * which ScopedClipDragOutlet swaps for a scope and then restores. paint and animationTick read the
 * view's result on every call, so the button's lit state follows whether a render exists.
 */
#include "DragButton.h"

#include "AccentScope.h"
#include "ColourMath.h"
#include "FileAttributes.h"
#include "Painters.h"
#include "TextStyles.h"
#include "VesperonProcessor.h"

namespace vesperon::ui::v2
{

namespace
{
struct SystemClipDragOutlet final : ClipDragOutlet
{
    // The single URI line goes to the framework's external drag; false lets the target copy but
    // not move the file, and no source component or completion callback is given.
    void dragFile (const juce::String& path) override
    {
        juce::DragAndDropContainer::performExternalDragDropOfFiles (juce::StringArray (fileUriListEntry (path)), false, nullptr, nullptr);
    }

    void showFailure (const juce::String& title, const juce::String& message) override
    {
        // Over the control that was pressed, in the editor's look and feel.
        auto* pressed = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        // The component under the main mouse source, which may be null, anchors the alert; with no
        // callback, OK only closes the box.
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withAssociatedComponent (pressed)
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle (title)
                                          .withMessage (message)
                                          .withButton ("OK"),
                                      nullptr);
    }
};

// Returned by reference so ScopedClipDragOutlet can replace the pointer. Each scope restores the
// pointer it found, so scopes must end in the reverse order of their creation.
ClipDragOutlet*& currentOutlet()
{
    static SystemClipDragOutlet system;
    static ClipDragOutlet* outlet = &system;
    return outlet;
}

// Each colour channel moved toward white: c becomes 255 - (255 - c) * k.
juce::Colour towardWhite (juce::Colour c, float k)
{
    // Truncates rather than rounds. Example: with k = 1 / 1.1 a channel of 100 becomes 255 - 155 x
    // 0.909 = 114.1, so 114; with k = 1 / 1.2 it becomes 125. A k of 1 leaves the colour as it is,
    // and alpha is always kept.
    const auto lift = [k] (juce::uint8 v) { return static_cast<juce::uint8> (255.0f - (255.0f - static_cast<float> (v)) * k); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

juce::Colour token (ColourToken t) { return ThemeManager::instance().colour (t); }
} // namespace

juce::String fileUriListEntry (const juce::String& path)
{
    juce::String uri ("file://");

    for (int start = 0;;)
    {
        const int slash = path.indexOfChar (start, '/');
        // As a parameter, without round brackets: only letters, digits and "-._~" stay.
        uri << juce::URL::addEscapeChars (path.substring (start, slash < 0 ? path.length() : slash), true, false);

        if (slash < 0)
            break;

        uri << '/';
        start = slash + 1;
    }

    return uri + "\r\n";
}

ScopedClipDragOutlet::ScopedClipDragOutlet (ClipDragOutlet& outlet) : previous (currentOutlet()) { currentOutlet() = &outlet; }
ScopedClipDragOutlet::~ScopedClipDragOutlet() { currentOutlet() = previous; }

void startClipDrag (VesperonProcessor& processor, ClipKind kind)
{
    // The drag follows what the button shows, brought up to date if the state is free.
    processor.refreshEditorView();

    if (processor.getEditorView()->result == nullptr)
        return;

    const auto path = kind == ClipKind::swellAndPhrase ? processor.getSwellAndPhraseFile()
                    : kind == ClipKind::tail           ? processor.getTailFile()
                                                       : processor.getSwellFile();
    // An empty path skips the file-system query and takes default-constructed attributes.
    const auto written = path.isNotEmpty() ? platform::getFileAttributes (juce::File (path)) : platform::FileAttributes {};

    // A missing file, or a folder in its place, counts as a failed write, and the message names
    // the renders folder.
    if (! written.exists || written.isFolder)
    {
        currentOutlet()->showFailure ("COULD NOT WRITE THE CLIP", "The Vesperon could not write to "
                                                                      + VesperonProcessor::getRendersFolder().getFullPathName()
                                                                      + ". Check that the folder exists and is writable.");
        return;
    }

    currentOutlet()->dragFile (path);
}

//==============================================================================
DragButton::DragButton (UIContext& context, VesperonProcessor& p, ClipKind k, juce::String text, bool isPrimary)
    : AnimatedComponent (context.animation), kind (k), label (std::move (text)), primary (isPrimary), processor (p)
{
    for (auto* v : { &hover, &press })
    {
        v->duration = 0.22;
        v->easing = easeOutQuart;
    }

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setName (label);
}

DragButton::~DragButton() = default;

void DragButton::mouseEnter (const juce::MouseEvent&)
{
    hover.animateTo (1.0f, ThemeManager::instance().motion.hover, easeOutQuart);
}

void DragButton::mouseExit (const juce::MouseEvent&)
{
    hover.animateTo (0.0f, ThemeManager::instance().motion.hover, easeOutQuart);
}

void DragButton::mouseDown (const juce::MouseEvent&)
{
    dragStarted = false;
    press.animateTo (1.0f, ThemeManager::instance().motion.press, easeOutQuart);
}

void DragButton::mouseDrag (const juce::MouseEvent& e)
{
    // At most one drag per press, and only once the pointer is 4 px from the press point; a
    // shorter movement does nothing.
    if (dragStarted || e.getDistanceFromDragStart() < 4)
        return;

    dragStarted = true;
    startClipDrag (processor, kind);
}

void DragButton::mouseUp (const juce::MouseEvent&)
{
    press.animateTo (0.0f, ThemeManager::instance().motion.press, easeOutQuart);
    dragStarted = false;
}

bool DragButton::animationTick (double dt)
{
    const bool hoverMoved = hover.advance (dt);
    const bool pressMoved = press.advance (dt);
    const bool hasResult = processor.getEditorView()->result != nullptr;
    // Repaints while either animation moves, and once when a render appears or goes, because paint
    // lights the button only when there is a result.
    const bool repaint = hoverMoved || pressMoved || hasResult != hadResult;
    hadResult = hasResult;
    return repaint;
}

// Example for a 100 x 40 button: the inset area is 92 x 32. At rest the body is 92 x 32 at (4, 4);
// at full press it is 88 x 30 at (6, 5).
juce::Rectangle<float> DragButton::bodyBounds (float p) const
{
    const float w = juce::jmax (static_cast<float> (getWidth()) - 8.0f, 0.0f);
    const float hh = juce::jmax (static_cast<float> (getHeight()) - 8.0f, 0.0f);
    const float bodyW = w - 4.0f * p;
    const float bodyH = hh - 2.0f * p;
    return { (w - bodyW) / 2.0f + 4.0f, (hh - bodyH) / 2.0f + 4.0f, bodyW, bodyH };
}

void DragButton::paint (juce::Graphics& g)
{
    const AccentScope accent (this);
    const bool r = processor.getEditorView()->result != nullptr;
    const float h = hover.current;
    const auto body = bodyBounds (press.current);
    const float x = body.getX(), y = body.getY(), bodyW = body.getWidth(), bodyH = body.getHeight();
    constexpr float corner = 5.0f;

    if (r && primary)
    {
        // The glow rises from 0.1 to 0.16 with hover. Three rings are drawn from the widest (7.5
        // px out, a third of the alpha) to the tightest (2.5 px out, full alpha).
        const float glow = 0.1f + 0.06f * h;

        for (int n = 3; n >= 1; --n)
        {
            const auto fn = static_cast<float> (n);
            const float e = 2.5f * fn;
            g.setColour (themeColour (ColourToken::accent500, glow / fn));
            g.fillRoundedRectangle ({ x - e, y - e, juce::jmax (bodyW + 2.0f * e, 0.0f), juce::jmax (bodyH + 2.0f * e, 0.0f) }, e + 6.0f);
        }
    }

    g.setColour (shadowColour (0.7f));
    g.fillRoundedRectangle (body.translated (0.0f, 1.5f), corner);

    g.setGradientFill (juce::ColourGradient (towardWhite (token (ColourToken::graphite700), 1.0f / (1.1f + 0.1f * h)), x, y,
                                             token (ColourToken::graphite800), x, y + bodyH, false));
    g.fillRoundedRectangle (body, corner);

    if (r)
    {
        g.setGradientFill (juce::ColourGradient (themeColour (ColourToken::accent500, primary ? 0.48f + 0.1f * h : 0.2f + 0.1f * h), x, y,
                                                 themeColour (ColourToken::accent500, primary ? 0.22f : 0.06f), x, y + bodyH, false));
        g.fillRoundedRectangle (body, corner);
    }

    g.setColour (themeColour (ColourToken::edgeTop, 0.35f));
    g.fillRect (juce::Rectangle<float> (x + 5.0f, y + 1.0f, bodyW - 10.0f, 1.0f));

    g.setColour (r ? themeColour (ColourToken::accent400, (primary ? 0.75f : 0.5f) + 0.25f * h) : themeColour (ColourToken::edge, 0.6f));
    g.drawRoundedRectangle (body, corner, 1.2f);

    const auto content = ! r ? token (ColourToken::textTertiary) : primary ? token (ColourToken::textPrimary) : token (ColourToken::accent300);
    const float tw = trackedTextWidth (label, TextStyleId::module);
    // The grip-and-label block is the text width plus 20, at most the body width less 16, and is
    // centred. Example: a 60 px label in a 200 px body gives an 80 px block: up to 10 px of dots,
    // a 10 px gap, then 60 px of text.
    const float cw = juce::jmin (tw + 20.0f, bodyW - 16.0f);
    const float bx = x + (bodyW - cw) / 2.0f;
    const float gw = juce::jmin (cw, 10.0f);
    const float gap = juce::jmin (cw - gw, 10.0f);

    g.setColour (alphaTimes (content, 0.8f));

    // The grip is two columns of 2.4 px dots 4.5 px apart and three rows 5 px apart, about centred
    // on the body's middle.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            g.fillEllipse (bx + 4.5f * static_cast<float> (j), y + bodyH / 2.0f - 6.0f + 5.0f * static_cast<float> (i), 2.4f, 2.4f);

    g.setColour (content);
    drawTrackedText (g, label, { bx + gw + gap, y, cw - gw - gap, bodyH }, TextStyleId::module, juce::Justification::centredLeft);
}

} // namespace vesperon::ui::v2
