/*
 * Paints the shared chrome: helpers that scale a theme colour's alpha, the recessed glass panel,
 * the raised glass card, focus brackets and section titles. The two glass painters build a
 * LayerKey from the area's size, the corner radius, the light flag and every colour token their
 * painting reads, then hand a lambda to drawLayer, which paints it straight or copies a cached
 * image of it. The painting itself lives in the unnamed-namespace functions, which may read only
 * what the key records: anything else would change the picture without changing the key. Their
 * outlines come from topHighlight and lowerShade, each stroked one pixel wide.
 */
#include "Painters.h"

#include "LayerCache.h"
#include "TextStyles.h"

namespace vesperon::ui
{
namespace
{
void strokeOnePixel (juce::Graphics& g, const juce::Path& path)
{
    // Mitered joins and butt caps keep the hairline's corners sharp and stop its ends reaching
    // past their points.
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// The corners of these outlines put their control points at 0.45 of the corner
// size, a little squarer than a circular arc.
juce::Path topHighlight (float left, float top, float right, float bottom, float cx, float cy)
{
    juce::Path p;
    // The outline starts on the left side cy below the top, curves into the top edge, crosses it,
    // curves down the right side and closes along the bottom.
    p.startNewSubPath (left, top + cy);
    p.cubicTo (left, top + 0.45f * cy, left + 0.45f * cx, top, left + cx, top);
    p.lineTo (right - cx, top);
    p.cubicTo (right - 0.45f * cx, top, right, top + 0.45f * cy, right, top + cy);
    p.lineTo (right, bottom);
    p.lineTo (left, bottom);
    p.closeSubPath();
    return p;
}

juce::Path lowerShade (float ix, float iy, float right, float bottom, float cx, float cy)
{
    juce::Path p;
    // The outline starts at the top-left corner, crosses the top, runs down the right side, rounds
    // both bottom corners and returns up the left side.
    p.startNewSubPath (ix, iy);
    p.lineTo (right, iy);
    p.lineTo (right, bottom - cy);
    p.cubicTo (right, bottom - 0.45f * cy, right - 0.45f * cx, bottom, right - cx, bottom);
    p.lineTo (ix + cx, bottom);
    p.cubicTo (ix + 0.45f * cx, bottom, ix, bottom - 0.45f * cy, ix, bottom - cy);
    p.closeSubPath();
    return p;
}

}

juce::Colour themeColour (ColourToken token, float factor)
{
    const auto c = ThemeManager::instance().colour (token);
    // Negative factors count as 0 and factors above 1 can raise the alpha up to 255: an alpha of
    // 200 at 0.42 becomes 84.
    const auto alpha = juce::jmin (255, juce::roundToInt (static_cast<float> (c.getAlpha()) * juce::jmax (factor, 0.0f)));
    return c.withAlpha (static_cast<juce::uint8> (alpha));
}

juce::Colour shadowColour (float factor)
{
    // Light skins keep 22 % of the strength, so a factor of 0.72 becomes about 0.158.
    if (ThemeManager::instance().isLight)
        factor *= 0.22f;

    return juce::Colour (static_cast<juce::uint8> (0), 0, 0, alphaFromFraction (factor));
}

namespace
{
void paintGlassPanelNow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // An empty or inverted area paints nothing, not even its shadow.
    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto& theme = ThemeManager::instance();
    // The radius is capped at half the height so the two ends' corners never overlap: a height of
    // 10 with a radius of 8 gives 5.
    const auto r = juce::jmin (h / 2.0f, cornerRadius);

    g.setColour (shadowColour (0.72f));
    // The shadow is 0.75 wider on each side and sits 0.5 lower, so it shows along the sides and 2
    // units below the bottom but not above the top.
    g.fillRoundedRectangle ({ x - 0.75f, y + 0.5f, juce::jmax (w + 1.5f, 0.0f), juce::jmax (h + 1.5f, 0.0f) }, r + 0.75f);

    g.setColour (theme.colour (ColourToken::controlWell));
    g.fillRoundedRectangle (area, r);

    const auto ix = x + 1.25f, iy = y + 1.25f;
    const auto iw = juce::jmax (w - 2.5f, 0.0f), ih = juce::jmax (h - 2.5f, 0.0f);
    // The glass is inset by 1.25 on every side and its radius shrinks by the same, so its corners
    // stay concentric with the well.
    const auto ir = juce::jmax (r - 1.25f, 0.0f);

    // A vertical gradient from glassHover at the top through glass at 0.42 to graphite900 at the
    // bottom.
    juce::ColourGradient glass (theme.colour (ColourToken::glassHover), ix + iw / 2.0f, iy,
                                theme.colour (ColourToken::graphite900), ix + iw / 2.0f, iy + ih, false);
    glass.addColour (0.42, theme.colour (ColourToken::glass));
    g.setGradientFill (glass);
    g.fillRoundedRectangle ({ ix, iy, iw, ih }, ir);

    g.setColour (themeColour (ColourToken::edge, 0.42f));
    // The half-pixel inset centres the 1-pixel stroke inside the area's edge pixels when the area
    // starts on a whole pixel.
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, r, 1.0f);

    {
        const auto l = ix + 0.5f, t = iy + 0.5f;
        const auto rr = l + iw - 1.0f, b = t + ih - 1.0f;
        // The corner sizes are capped at half the inner width and height so a small panel's curves
        // cannot cross.
        const auto cx = juce::jmin ((iw - 1.0f) / 2.0f, ir), cy = juce::jmin ((ih - 1.0f) / 2.0f, ir);
        g.setColour (themeColour (ColourToken::edgeTop, 0.3f));
        strokeOnePixel (g, topHighlight (l, t, rr, b, cx, cy));
    }

    {
        const auto cx = juce::jmin (iw / 2.0f, ir), cy = juce::jmin (ih / 2.0f, ir);
        g.setColour (shadowColour (0.78f));
        strokeOnePixel (g, lowerShade (ix, iy, ix + iw, iy + ih, cx, cy));
    }
}

void paintGlassCardNow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    const auto& theme = ThemeManager::instance();

    const juce::Rectangle<float> c { area.getX() + 0.5f, area.getY() + 0.5f,
                                     juce::jmax (area.getWidth() - 1.0f, 0.0f), juce::jmax (area.getHeight() - 1.0f, 0.0f) };
    const auto cx0 = c.getX(), cy0 = c.getY(), cw = c.getWidth(), ch = c.getHeight();

    g.setColour (shadowColour (0.74f));
    // The card's shadow is 0.5 wider on each side and reaches 0.75 lower, so it shows most below
    // the card.
    g.fillRoundedRectangle ({ cx0 - 0.5f, cy0 + 0.75f, juce::jmax (cw + 1.0f, 0.0f), juce::jmax (ch + 1.0f, 0.0f) }, cornerRadius + 0.5f);

    // A diagonal gradient from a lightened canvasRaised at the top-left to a darkened canvas at
    // the bottom-right, with alphas of 235 and 242 so the card is close to opaque.
    juce::ColourGradient body (theme.colour (ColourToken::canvasRaised).brighter (0.07f).withAlpha (static_cast<juce::uint8> (235)),
                               cx0, cy0,
                               theme.colour (ColourToken::canvas).darker (0.1f).withAlpha (static_cast<juce::uint8> (242)),
                               cx0 + cw, cy0 + ch, false);
    body.addColour (0.48, themeColour (ColourToken::canvasRaised, 0.86f));
    g.setGradientFill (body);
    g.fillRoundedRectangle (c, cornerRadius);

    g.setColour (themeColour (ColourToken::edge, 0.55f));
    g.drawRoundedRectangle (c, cornerRadius, 1.0f);

    const auto ix = cx0 + 1.25f, iy = cy0 + 1.25f;
    const auto iw = juce::jmax (cw - 2.5f, 0.0f), ih = juce::jmax (ch - 2.5f, 0.0f);
    const auto ir = juce::jmax (cornerRadius - 1.25f, 0.0f);
    const auto kx = juce::jmin (iw / 2.0f, ir), ky = juce::jmin (ih / 2.0f, ir);

    // At 7 % of edgeTop's alpha the card's top highlight is far fainter than the panel's 30 %.
    g.setColour (themeColour (ColourToken::edgeTop, 0.07f));
    strokeOnePixel (g, topHighlight (ix, iy, ix + iw, iy + ih, kx, ky));

    g.setColour (shadowColour (0.36f));
    strokeOnePixel (g, lowerShade (ix, iy, ix + iw, iy + ih, kx, ky));
}
}

// Glass is drawn at the same few sizes on every frame, so it comes from the layer
// cache; the key holds every colour the painter reads, the light skins' weaker
// shadows included.
void paintGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    LayerKey key (LayerKind::glassPanel);
    // Only the size goes in here, not the position; the light flag stands for shadowColour's
    // weaker shadows.
    key.add (area.getWidth()).add (area.getHeight()).add (cornerRadius).add (ThemeManager::instance().isLight);

    // These are exactly the tokens paintGlassPanelNow reads; a token read there but left out here
    // would leave a stale image after a skin change.
    for (const auto token : { ColourToken::controlWell, ColourToken::glassHover, ColourToken::graphite900, ColourToken::glass,
                              ColourToken::edge, ColourToken::edgeTop })
        key.add (token);

    // A reach of 2 covers the shadow, which reaches 2 below the panel's bottom; the card's reaches
    // 1.25 below.
    drawLayer (g, area, 2.0f, key, [cornerRadius] (juce::Graphics& lg, juce::Rectangle<float> a)
    {
        paintGlassPanelNow (lg, a, cornerRadius);
    });
}

void paintGlassCard (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    LayerKey key (LayerKind::glassCard);
    key.add (area.getWidth()).add (area.getHeight()).add (cornerRadius).add (ThemeManager::instance().isLight);

    for (const auto token : { ColourToken::canvas, ColourToken::canvasRaised, ColourToken::edge, ColourToken::edgeTop })
        key.add (token);

    drawLayer (g, area, 2.0f, key, [cornerRadius] (juce::Graphics& lg, juce::Rectangle<float> a)
    {
        paintGlassCardNow (lg, a, cornerRadius);
    });
}

void paintFocusBrackets (juce::Graphics& g, juce::Rectangle<float> area, float amount)
{
    // Amounts of 0 or less give nothing and amounts above 1 count as 1, so the brackets never go
    // past 0.85 of accent500's alpha: an amount of 0.5 gives 0.425, and the halo gets half of
    // that.
    const auto k = amount <= 0.0f ? 0.0f : juce::jmin (amount, 1.0f) * 0.85f;
    const auto ox = area.getX() - 4.0f, oy = area.getY() - 4.0f;
    const auto ow = juce::jmax (area.getWidth() + 8.0f, 0.0f), oh = juce::jmax (area.getHeight() + 8.0f, 0.0f);

    g.setColour (themeColour (ColourToken::accent500, k / 2.0f));
    // The halo's corner radius is a quarter of its shorter side.
    g.drawRoundedRectangle ({ ox, oy, ow, oh }, juce::jmin (ow, oh) * 0.25f, 1.0f);

    g.setColour (themeColour (ColourToken::accent500, k));
    // Each corner gets a 6-by-2 bar and a 2-by-6 bar that meet in an L.
    g.fillRect (juce::Rectangle<float> { ox, oy, 6.0f, 2.0f });
    g.fillRect (juce::Rectangle<float> { ox, oy, 2.0f, 6.0f });
    g.fillRect (juce::Rectangle<float> { ox + ow - 6.0f, oy, 6.0f, 2.0f });
    g.fillRect (juce::Rectangle<float> { ox + ow - 2.0f, oy, 2.0f, 6.0f });
    g.fillRect (juce::Rectangle<float> { ox, oy + oh - 2.0f, 6.0f, 2.0f });
    g.fillRect (juce::Rectangle<float> { ox, oy + oh - 6.0f, 2.0f, 6.0f });
    g.fillRect (juce::Rectangle<float> { ox + ow - 6.0f, oy + oh - 2.0f, 6.0f, 2.0f });
    g.fillRect (juce::Rectangle<float> { ox + ow - 2.0f, oy + oh - 6.0f, 2.0f, 6.0f });
}

void drawSectionTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title)
{
    const auto tw = trackedTextWidth (title, TextStyleId::module);

    g.setColour (ThemeManager::instance().colour (ColourToken::accent400));
    drawTrackedText (g, title, area, TextStyleId::module, juce::Justification::centred);

    const auto mx = area.getX() + area.getWidth() / 2.0f, my = area.getY() + area.getHeight() / 2.0f;
    // The left hairline ends 10 units before the title's left edge, and the right one starts 10
    // units after its right edge.
    const auto leftEnd = mx - tw / 2.0f - 10.0f;
    // Each hairline is at most 26 long and no longer than the room left of the title, and both
    // sides take that same length.
    const auto len = juce::jmin (leftEnd - area.getX(), 26.0f);

    g.setColour (themeColour (ColourToken::edgeTop, 0.32f));

    // Hairlines of 3 units or less are dropped, including the negative lengths a title wider than
    // the area produces.
    if (len > 3.0f)
    {
        g.fillRect (juce::Rectangle<float> { leftEnd - len, my, len, 1.0f });
        g.fillRect (juce::Rectangle<float> { mx + tw / 2.0f + 10.0f, my, len, 1.0f });
    }
}
}
