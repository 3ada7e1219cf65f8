#pragma once

#include "Skins.h"
#include "TextStyles.h"

// Puts the process-wide theme back to its state before any skin, so a test does not
// depend on what earlier tests in the same process applied.
inline void resetTheme()
{
    using namespace vesperon::ui;
    auto& theme = ThemeManager::instance();
    theme.applyFallbacks();
    theme.loadTokens();
    theme.isLight = false;
    theme.isDaylight = false;
    secondAccentColours() = {};
    currentSkin = 0;
    TextLayoutCache::instance().clear();
}
