/*
 * Draws and drives a button shown either as a glass key or as a sliding switch, with hover, press,
 * focus, toggle and disabled fades advanced by animationTick. Mouse and Return both go through
 * click(); a screen reader's press runs onClick, or else flips the toggle. A bound button writes
 * its parameter as one complete gesture and learns the new state back through the attachment's
 * callback, while an unbound one sets its state directly. A key or switch whose animations are all
 * at rest is handed to drawLayer under a key of its inputs, and one in motion is painted directly.
 * The icon and label are drawn on top on every paint.
 */
#include "GlassButton.h"

#include "AccentScope.h"
#include "AssetStore.h"
#include "KeyboardFocus.h"
#include "LayerCache.h"
#include "Painters.h"
#include "TextStyles.h"
#include "UIContext.h"

namespace vesperon::ui
{
namespace
{
const ThemeManager& theme() { return ThemeManager::instance(); }
juce::Colour token (ColourToken t) { return ThemeManager::instance().colour (t); }

// Length in seconds of the focus brackets' fade in and out. It is fixed here rather than taken
// from the theme's motion settings.
constexpr double focusSeconds = 0.12;

// A closed rounded rectangle whose corners curve only at the top or only at the bottom.
juce::Path halfRoundedRectangle (juce::Rectangle<float> r, bool top)
{
    // The radius is 3 but never more than half a side, so a rectangle 4 high gets radius 2.
    const auto corner = juce::jmin (3.0f, r.getWidth() / 2.0f, r.getHeight() / 2.0f);
    juce::Path p;
    // The four flags pick the curved corners: the two top ones when top is true, otherwise the two
    // bottom ones.
    p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner, top, top, ! top, ! top);
    return p;
}

// Presents the button to screen readers as a button with one press action. Its title is the label,
// or the tooltip for a button without text.
class ButtonHandler : public juce::AccessibilityHandler
{
public:
    explicit ButtonHandler (GlassButton& b)
        : juce::AccessibilityHandler (b, juce::AccessibilityRole::button,
                                      juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                              [&b] { press (b); })),
          button (b)
    {
    }

    juce::String getTitle() const override
    {
        return button.getText().isNotEmpty() ? button.getText() : button.getTooltip();
    }

private:
    // A screen reader's press: the owner's action, or else a flip of the toggle.
    static void press (GlassButton& b)
    {
        // Unlike click(), this opens no undo transaction. It flips the toggle only when there is
        // no onClick, whatever clickTogglesState says.
        if (b.onClick)
        {
            b.onClick();
            return;
        }

        b.setToggleStateViaParameter (! b.getToggleState());
    }

    GlassButton& button;
};
}

// Focusable, so Return and the focus brackets work. An unbound button keeps a null context and row
// -1, so its clicks open no undo transaction.
GlassButton::GlassButton (AnimationManager& animation) : AnimatedComponent (animation)
{
    setWantsKeyboardFocus (true);
}

GlassButton::GlassButton (UIContext& ctx, int parameterRow) : GlassButton (ctx.animation)
{
    context = &ctx;
    row = parameterRow;

    // An out-of-range row leaves the button unbound and without text, yet it is still a switch
    // that toggles on click.
    if (row >= 0 && row < numParameterSpecs)
    {
        const auto& spec = getParameterSpec (row);
        parameter = ctx.parameters.getParameter (spec.id);
        setText (spec.name);
    }

    clickTogglesState = true;
    style = Style::switchStyle;

    if (parameter != nullptr)
    {
        // For a bound button, this callback is the only path from the parameter into toggleState;
        // a value of 0.5 or more reads as on. sendInitialUpdate makes the switch match the current
        // value at once.
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float value) { setToggleState (value >= 0.5f); }, nullptr);
        attachment->sendInitialUpdate();
    }
}

GlassButton::~GlassButton()
{
    // The callbacks are cleared before the attachment goes, so no toggle change reaching the
    // button during teardown can call into its owner.
    onClick = nullptr;
    onStateChange = nullptr;
    onDoubleClick = nullptr;
    attachment.reset();
}

void GlassButton::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    // Measured once here. switchBounds and paintSwitch reuse it to place the label to the left of
    // the track.
    textWidth = trackedTextWidth (text, TextStyleId::control);
    repaint();
}

void GlassButton::setIcon (const juce::String& fileName)
{
    if (fileName == iconName)
        return;

    iconName = fileName;
    icon = AssetStore::instance().loadDrawable (iconName);
    // An empty colour never equals a real one, so recolourIcon always tints the new drawable.
    appliedIconColour = juce::Colour();
    recolourIcon();
    repaint();
}

void GlassButton::recolourIcon()
{
    if (icon == nullptr)
        return;

    // textColour already covers the disabled, on and hovered looks, so an untinted icon follows
    // all three.
    const auto wanted = iconTint.getAlpha() != 0 ? iconTint : textColour();

    if (wanted == appliedIconColour)
        return;

    // Recolouring a recoloured icon would also catch colours it has taken on, so
    // every colour change starts from the embedded file.
    if (auto fresh = AssetStore::instance().loadDrawable (iconName))
        icon = std::move (fresh);

    appliedIconColour = wanted;

    // Only these three fixed colours in the file are swapped for the wanted one; any other colour
    // is drawn as authored.
    for (const auto original : { juce::Colour (0xffffffff), juce::Colour (0xff000000), juce::Colour (0xffeaf2fa) })
        icon->replaceColour (original, wanted);
}

void GlassButton::setGlassSize (int width, int height)
{
    if (width == glassWidth && height == glassHeight)
        return;

    glassWidth = width;
    glassHeight = height;
    repaint();
}

void GlassButton::setGlassStyle()
{
    if (style == Style::glass)
        return;

    style = Style::glass;
    repaint();
}

void GlassButton::setShowToggleLight (bool show)
{
    showToggleLight = show;
    repaint();
}

void GlassButton::setToggleState (bool state)
{
    if (state == toggleState)
        return;

    toggleState = state;
    toggle.animateTo (state ? 1.0f : 0.0f, theme().motion.settle, easeOutQuart);
    // textColour depends on the toggle state, so clearing the applied colour makes the next paint
    // reload and retint the icon.
    appliedIconColour = juce::Colour();

    // The callback may delete the button (a toggle that closes its own panel).
    juce::Component::SafePointer<GlassButton> alive (this);

    if (onStateChange)
        onStateChange (state);

    // The accessibility event is sent only if the callback left the button alive.
    if (alive != nullptr)
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void GlassButton::setToggleStateViaParameter (bool state)
{
    // Bound: the parameter changes and the attachment's callback sets the state. Unbound: the
    // state is set directly, which still fires onStateChange.
    if (isBound())
        attachment->setValueAsCompleteGesture (state ? 1.0f : 0.0f);
    else
        setToggleState (state);
}

void GlassButton::setEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled == enabled)
        return;

    enabled = shouldBeEnabled;
    disabledFade.animateTo (enabled ? 0.0f : 1.0f, theme().motion.settle, easeOutQuart);
    // The component's own enabled flag is left alone. Mouse clicks are cut off here, and
    // keyPressed checks the flag for Return.
    setInterceptsMouseClicks (enabled, enabled);
}

void GlassButton::click()
{
    // The transaction opens before the parameter changes, so the toggle's gesture falls inside it.
    if (context != nullptr && row >= 0)
        context->beginUndoTransaction (row);

    // onStateChange, reached through the toggle, may delete the button, so onClick runs only if it
    // survived.
    juce::Component::SafePointer<GlassButton> alive (this);

    if (clickTogglesState)
    {
        if (isBound())
            attachment->setValueAsCompleteGesture (toggleState ? 0.0f : 1.0f);
        else
            setToggleState (! toggleState);
    }

    if (alive != nullptr && onClick)
        onClick();
}

void GlassButton::mouseEnter (const juce::MouseEvent&)
{
    if (enabled)
        hover.animateTo (1.0f, theme().motion.hover, easeOutQuart);
}

void GlassButton::mouseExit (const juce::MouseEvent&)
{
    // Leaving also drops a held press, so a key dragged off springs back up.
    hover.animateTo (0.0f, theme().motion.hover, easeOutQuart);
    press.animateTo (0.0f, theme().motion.press, easeOutQuart);
}

void GlassButton::mouseDown (const juce::MouseEvent& e)
{
    // A right-click that shows the host's parameter menu ends here. Otherwise the press animates
    // as for any other button.
    if (e.mods.isPopupMenu() && showHostParameterMenu (parameter))
        return;

    if (enabled)
        press.animateTo (1.0f, theme().motion.press, easeOutQuart);
}

void GlassButton::mouseUp (const juce::MouseEvent& e)
{
    press.animateTo (0.0f, theme().motion.press, easeOutQuart);

    if (e.mods.isPopupMenu())
        return;

    // A click counts only on release inside the bounds, so dragging off cancels it; a popup-menu
    // release never clicks.
    if (enabled && getLocalBounds().contains (e.getPosition()))
        click();
}

void GlassButton::mouseDoubleClick (const juce::MouseEvent&)
{
    if (parameter != nullptr)
    {
        // A bound button is reset to its parameter's default, read as on at 0.5 or more. Unbound
        // buttons pass the double-click to onDoubleClick instead.
        const auto on = parameter->getDefaultValue() >= 0.5f;

        if (attachment != nullptr)
            attachment->setValueAsCompleteGesture (on ? 1.0f : 0.0f);
        else
            setToggleState (on);

        return;
    }

    if (onDoubleClick)
        onDoubleClick();
}

bool GlassButton::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only a bare Return activates; with Shift, Ctrl or Alt held, the key is left for other
    // handlers.
    if (key.getKeyCode() != juce::KeyPress::returnKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    // A disabled button ignores the mouse; the keyboard must not reach past that.
    if (enabled)
        click();

    // Return is consumed even while disabled, so it does not fall through to other handlers.
    return true;
}

void GlassButton::focusGained (FocusChangeType)
{
    // The brackets fade in only if keyboardFocusGained lets this button keep the focus. When it
    // hands the focus back to an older holder, nothing lights up here.
    if (keyboardFocusGained (*this))
        focus.animateTo (1.0f, focusSeconds, easeOutQuart);
}

void GlassButton::focusLost (FocusChangeType)
{
    keyboardFocusLost (*this);
    focus.animateTo (0.0f, focusSeconds, easeOutQuart);
}

std::unique_ptr<juce::AccessibilityHandler> GlassButton::createAccessibilityHandler()
{
    return std::make_unique<ButtonHandler> (*this);
}

bool GlassButton::animationTick (double dt)
{
    // Every value advances, even once one has reported a change.
    bool changed = hover.advance (dt);
    // The advance call stands left of ||, so short-circuiting never skips it.
    changed = press.advance (dt) || changed;
    changed = focus.advance (dt) || changed;
    changed = toggle.advance (dt) || changed;
    changed = disabledFade.advance (dt) || changed;
    return changed;
}

juce::Colour GlassButton::accentColour() const
{
    return token (ColourToken::accent500);
}

juce::Colour GlassButton::textColour() const
{
    // Disabled outranks on, and on outranks hover. Hover brightens the secondary text by up to
    // 0.07 at full hover.
    if (! enabled)
        return token (ColourToken::disabled);

    if (toggleState)
        return token (ColourToken::accent400);

    return token (ColourToken::textSecondary).brighter (0.07f * hover.current);
}

juce::Rectangle<float> GlassButton::glassBounds() const
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    // With a glass size set, the key has that size, centred. For example, a 100x50 component with
    // glass 80x30 gives (10, 10, 80, 30). Otherwise it spans the full width at height 36, centred
    // vertically.
    if (glassWidth > 0 && glassHeight > 0)
    {
        const auto gw = static_cast<float> (glassWidth), gh = static_cast<float> (glassHeight);
        return { (w - gw) / 2.0f, (h - gh) / 2.0f, gw, gh };
    }

    return { 0.0f, (h - 36.0f) / 2.0f, w, 36.0f };
}

juce::Rectangle<float> GlassButton::switchBounds() const
{
    const auto W = static_cast<float> (getWidth()), H = static_cast<float> (getHeight());
    const auto labelWidth = text.isNotEmpty() ? textWidth + 8.0f : 0.0f;
    const auto pw = glassWidth > 0 ? static_cast<float> (glassWidth) : 56.0f;
    const auto ph = glassHeight > 0 ? static_cast<float> (glassHeight) : 32.0f;
    const auto h = juce::jmin (H, ph);
    const auto w = juce::jmin (W - labelWidth, pw);
    // The track is the glass size, or 56x32 by default, capped by the height and by the width left
    // after the label (text width plus an 8-pixel gap). Track and label are centred together,
    // label on the left. For example, a 200x40 component with a 60-wide label gives labelWidth 68,
    // track 56x32, x = (200 - 56 - 68) / 2 + 68 = 106 and y = 4.
    return { (W - w - labelWidth) / 2.0f + labelWidth, H / 2.0f - h / 2.0f, w, h };
}

void GlassButton::paint (juce::Graphics& g)
{
    const AccentScope accent (this);
    juce::Graphics::ScopedSaveState save (g);

    // The framework's opacity belongs to the current colour and goes with the next
    // one, so the fade of a disabled button is a layer over everything it draws.
    const bool fading = disabledFade.current > 0.0f;

    // At full fade the whole button is drawn at 0.38 opacity (1 - 0.62).
    if (fading)
        g.beginTransparencyLayer (1.0f - 0.62f * disabledFade.current);

    if (style == Style::switchStyle)
        paintSwitch (g);
    else
        paintGlass (g);

    // The brackets are drawn inside the layer, so they fade with a disabled button.
    if (focus.current > 0.0f)
        paintFocusBrackets (g, style == Style::switchStyle ? switchBounds() : glassBounds(), focus.current);

    if (fading)
        g.endTransparencyLayer();
}

void GlassButton::paintGlass (juce::Graphics& g)
{
    const auto p = press.current, hv = hover.current, t = toggle.current;
    const auto accent = accentColour();

    // A key at rest, or held fully hovered, pressed or on, is kept as it is drawn; one
    // on its way between is painted as it stands.
    if (atRest (p) && atRest (hv) && atRest (t))
    {
        LayerKey key (LayerKind::buttonGlass);
        // The key gathers what paintGlassKey reads: glass size, the three animation values, the
        // toggle light, the theme's lightness, the accent and the tokens painted with.
        key.add (glassBounds().getWidth()).add (glassBounds().getHeight()).add (p).add (hv).add (t).add (showToggleLight);
        key.add (theme().isLight).add (accent);

        for (const auto c : { ColourToken::controlWell, ColourToken::edge, ColourToken::graphite700, ColourToken::edgeTop })
            key.add (c);

        // The values are captured by copy, so the drawing uses the state the key was built from.
        drawLayer (g, glassBounds(), 3.0f, key, [this, p, hv, t, accent] (juce::Graphics& lg, juce::Rectangle<float> area)
        {
            paintGlassKey (lg, area, p, hv, t, accent);
        });
    }
    else
    {
        paintGlassKey (g, glassBounds(), p, hv, t, accent);
    }

    // The icon and text are drawn outside the cached layer, shifted down by the press amount (one
    // pixel at full press), since the icon can be retinted apart from the key.
    const auto body = glassBounds().translated (0.0f, p);
    const auto x = body.getX(), y = body.getY(), w = body.getWidth(), h = body.getHeight();
    // 16 pixels of padding on each side; a key narrower than 32 leaves no width for content.
    auto content = juce::Rectangle<float> (x + 16.0f, y, juce::jmax (w - 32.0f, 0.0f), h);
    const auto c = textColour();

    if (icon != nullptr)
    {
        recolourIcon();
        // The icon always gets a 16-pixel square, centred on a slot that shrinks in a narrow key.
        // An 8-pixel gap follows only when there is text.
        const auto slot = juce::jmin (content.getWidth(), 16.0f);
        const juce::Rectangle<float> square (content.getX() + (slot - 16.0f) / 2.0f,
                                             content.getY() + (content.getHeight() - 16.0f) / 2.0f, 16.0f, 16.0f);
        icon->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
        content.removeFromLeft (slot);

        if (text.isNotEmpty())
            content.removeFromLeft (juce::jmin (content.getWidth(), 8.0f));
    }

    if (text.isNotEmpty())
    {
        g.setColour (c);
        // Text beside an icon starts at the left; text alone is centred.
        drawTrackedText (g, text, content, TextStyleId::control,
                         icon != nullptr ? juce::Justification::centredLeft : juce::Justification::centred);
    }
}

// The key itself, pressed down by p, without its icon and text.
void GlassButton::paintGlassKey (juce::Graphics& g, juce::Rectangle<float> glass, float p, float hv, float t, juce::Colour accent) const
{
    const auto body = glass.translated (0.0f, p);
    const auto x = body.getX(), y = body.getY(), w = body.getWidth(), h = body.getHeight();

    // The drop shadow fades from 0.58 toward nothing as the key goes down, and is skipped at full
    // press.
    if (p < 1.0f)
    {
        g.setColour (shadowColour ((1.0f - p) * 0.58f));
        g.fillRoundedRectangle (body.translated (0.0f, 1.75f).expanded (0.75f), 3.75f);
    }

    g.setColour (token (ColourToken::controlWell));
    g.fillRoundedRectangle (body.expanded (1.0f), 4.0f);

    g.setColour (themeColour (ColourToken::edge, 0.34f));
    g.drawRoundedRectangle (body.expanded (0.5f), 3.5f, 1.0f);

    // The face darkens with press and brightens with hover. The gradient runs from lighter at the
    // top, through the base at 52%, to darker at the bottom.
    const auto base = token (ColourToken::graphite700).brighter (0.06f * hv).darker (0.1f * p);
    juce::ColourGradient gradient (base.brighter (0.12f), x + w / 2.0f, y, base.darker (0.23f), x + w / 2.0f, y + h, false);
    gradient.addColour (0.52, base);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (body, 3.0f);

    if (t > 0.0f)
    {
        g.setColour (accent.withAlpha (0.12f * t));
        g.fillRoundedRectangle (body, 3.0f);
    }

    const auto inner = body.reduced (0.75f);
    // The top rim dims and the bottom rim brightens as p rises: 0.3 and 0.06 at rest become 0.06
    // and 0.3 at full press.
    g.setColour (themeColour (ColourToken::edgeTop, 0.3f - 0.24f * p));
    g.strokePath (halfRoundedRectangle (inner, true), juce::PathStrokeType (1.5f));
    g.setColour (themeColour (ColourToken::edgeTop, 0.06f + 0.24f * p));
    g.strokePath (halfRoundedRectangle (inner, false), juce::PathStrokeType (1.5f));

    g.setColour (shadowColour (0.42f));
    g.drawRoundedRectangle (body.reduced (0.25f), 3.0f, 1.0f);

    if (showToggleLight && t > 0.0f)
    {
        // The light is never fainter than 0.35 once t is above zero. It is a 2-pixel bar 42% of
        // the key's height, centred vertically and 6 pixels in from the left.
        g.setColour (accent.withAlpha (juce::jmax (t, 0.35f)));
        g.fillRoundedRectangle ({ x + 6.0f, y + h / 2.0f - 0.21f * h, 2.0f, 0.42f * h }, 1.0f);
    }
}

void GlassButton::paintSwitch (juce::Graphics& g)
{
    const auto s = switchBounds();
    const auto x = s.getX(), w = s.getWidth();
    const auto p = press.current, hv = hover.current, t = toggle.current;
    const auto accent = accentColour();

    if (text.isNotEmpty())
    {
        // The label turns to the accent once the toggle passes halfway. It is drawn outside the
        // cached layer, ending 8 pixels left of the track.
        g.setColour (t > 0.5f ? accent.brighter (0.12f) : token (ColourToken::textSecondary).brighter (0.07f * hv));
        drawTrackedText (g, text, { x - 8.0f - textWidth, 0.0f, textWidth, static_cast<float> (getHeight()) },
                         TextStyleId::control, juce::Justification::centredLeft);
    }

    if (atRest (p) && atRest (hv) && atRest (t))
    {
        LayerKey key (LayerKind::buttonSwitch);
        // The key holds what paintSwitchTrack reads: track size, animation values, theme
        // lightness, accent and the tokens painted with.
        key.add (w).add (s.getHeight()).add (p).add (hv).add (t).add (theme().isLight).add (accent);

        for (const auto c : { ColourToken::graphite900, ColourToken::accent300, ColourToken::edgeTop, ColourToken::ceramicFace,
                              ColourToken::steel })
            key.add (c);

        drawLayer (g, s, 3.0f, key, [this, p, hv, t, accent] (juce::Graphics& lg, juce::Rectangle<float> area)
        {
            paintSwitchTrack (lg, area, p, hv, t, accent);
        });
    }
    else
    {
        paintSwitchTrack (g, s, p, hv, t, accent);
    }
}

// The track and its thumb, t of the way to the on side.
void GlassButton::paintSwitchTrack (juce::Graphics& g, juce::Rectangle<float> s, float p, float hv, float t, juce::Colour accent) const
{
    const auto x = s.getX(), y = s.getY(), w = s.getWidth(), h = s.getHeight();

    // The glow and accent fills are skipped below 0.001, so a switch at rest off draws none.
    if (t > 0.001f)
    {
        g.setColour (accent.withAlpha (0.16f * t));
        g.fillRoundedRectangle (s.expanded (2.0f), 5.0f);
    }

    // The track blends from a darkened graphite at t = 0 to a darkened accent at t = 1.
    const auto base = token (ColourToken::graphite900).darker (0.18f).interpolatedWith (accent.darker (0.36f), t);
    juce::ColourGradient track (base.brighter (0.16f * t), x + w / 2.0f, y, base.darker (0.28f), x + w / 2.0f, y + h, false);
    g.setGradientFill (track);
    g.fillRoundedRectangle (s, 3.0f);

    if (t > 0.001f)
    {
        g.setColour (themeColour (ColourToken::accent300, 0.13f + 0.17f * t));
        g.fillRoundedRectangle (s.reduced (2.0f), 1.0f);
    }

    g.setColour (shadowColour (0.55f));
    g.strokePath (halfRoundedRectangle (s.reduced (0.75f), true), juce::PathStrokeType (1.0f));

    g.setColour (t > 0.001f ? accent.brighter (0.2f).withAlpha (0.3f + 0.45f * t) : themeColour (ColourToken::edgeTop, 0.1f));
    g.drawRoundedRectangle (s.reduced (0.5f), 3.0f, 1.0f);

    const auto d = h - 4.0f;
    // The thumb has diameter h - 4 and an inset of 2 pixels. Its left edge moves from x + 2 to x +
    // w - d - 2 as t goes to 1, and it drops by p. For example, a 56x32 track gives d = 28 and
    // travel from x + 2 to x + 26.
    const auto tx = x + 2.0f + t * (w - d - 4.0f);
    const auto ty = y + 2.0f + p;
    const auto r = d / 2.0f;

    if (p < 1.0f)
    {
        g.setColour (shadowColour (0.5f * (1.0f - p)));
        g.fillRoundedRectangle ({ tx, ty + 1.5f, d, d }, r);
    }

    const auto face = token (ColourToken::ceramicFace).interpolatedWith (token (ColourToken::accent300), 0.16f);
    // Off, the thumb is a desaturated, darkened steel. On, it blends into the ceramic face tinted
    // 16% toward accent300.
    const auto tb = token (ColourToken::steel).withMultipliedSaturation (0.18f).darker (0.34f).interpolatedWith (face, t);
    juce::ColourGradient thumb (tb.withMultipliedBrightness (1.6f), tx + r, ty, tb.withMultipliedBrightness (0.62f), tx + r,
                                ty + d, false);
    thumb.addColour (0.5, tb.withMultipliedBrightness (1.1f));
    g.setGradientFill (thumb);
    g.fillRoundedRectangle ({ tx, ty, d, d }, r);

    if (t > 0.001f)
    {
        g.setColour (accent.withAlpha (0.28f + 0.45f * t));
        g.drawRoundedRectangle ({ tx - 0.5f, ty - 0.5f, d + 1.0f, d + 1.0f }, r, 1.0f);
    }

    // The top highlight line brightens with hover and stops 5 pixels short of each side of the
    // thumb.
    g.setColour (juce::Colours::white.withAlpha (0.38f + 0.1f * hv));
    g.drawLine (tx + 5.0f, ty + 1.0f, tx + d - 5.0f, ty + 1.0f, 1.0f);

    g.setColour (shadowColour (0.4f));
    g.drawRoundedRectangle ({ tx + 0.5f, ty + 0.5f, d - 1.0f, d - 1.0f }, r, 1.0f);
}
}
