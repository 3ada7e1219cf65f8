#pragma once

// The windows a hosted plug-in opens of its own, its pop-up menus and its boxes, as a
// user meets them. They belong to the plug-in's copy of JUCE, so the host sees none of
// their components: it finds them on the X server by the name JUCE gives their windows
// ("menu" for a menu, the title for a box), grabs what the server shows, and finds the
// entries, rows and buttons in the picture.
#include "HostSupport.h"
#include "HostWindow.h"
#include "Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vesperon::hosttest
{

struct ShownWindow
{
    juce::uint64 id = 0;
    juce::Rectangle<int> bounds;            // on the screen
    juce::Image picture;                    // as the server shows it
    juce::Colour background;
    std::vector<juce::Range<int>> rows;     // the runs of rows with anything on them, top down

    // The buttons (or whatever else stands apart) in row k, left to right.
    std::vector<juce::Range<int>> columnsOfRow (size_t k) const
    {
        const auto& row = rows.at (k);
        return test::contentRuns (picture, inside().withY (row.getStart()).withHeight (row.getLength()), false, background);
    }

    // The screen point at the middle of row k, or of column c in it.
    juce::Point<int> rowCentre (size_t k) const
    {
        return bounds.getPosition() + juce::Point<int> (bounds.getWidth() / 2, rows.at (k).getStart() + rows.at (k).getLength() / 2);
    }

    juce::Point<int> columnCentre (size_t k, size_t c) const
    {
        const auto column = columnsOfRow (k).at (c);
        return { bounds.getX() + column.getStart() + column.getLength() / 2, rowCentre (k).y };
    }

    // The picture less the window's border.
    juce::Rectangle<int> inside() const { return picture.getBounds().reduced (3); }
};

// The visible windows with that name, waited for until one shows that is not among
// `known`; it is grabbed until two grabs in a row find the same rows in it, so that a
// window still drawing itself on a busy machine is not read half drawn.
inline std::optional<ShownWindow> waitForNewWindow (const juce::String& namePattern, const juce::Array<juce::uint64>& known,
                                                     const juce::File& png)
{
    juce::uint64 id = 0;
    const auto appeared = pumpUntil ([&]
    {
        for (auto found : test::x11::findWindows (namePattern))
            if (! known.contains (found))
                id = found;

        return id != 0;
    }, 15000);

    if (! appeared)
        return {};

    std::optional<ShownWindow> last;

    for (int grab = 0; grab < 40; ++grab)
    {
        test::pumpFor (150);
        ShownWindow shown;
        shown.id = id;
        shown.bounds = test::x11::windowGeometry (id);

        if (shown.bounds.isEmpty() || ! test::x11::grabWindow (id, png))
            continue;

        shown.picture = juce::ImageFileFormat::loadFrom (png);

        if (! shown.picture.isValid())
            continue;

        shown.background = test::dominantColour (shown.picture, shown.inside());
        shown.rows = test::contentRuns (shown.picture, shown.inside(), true, shown.background);

        if (last.has_value() && ! shown.rows.empty() && shown.rows == last->rows && shown.bounds == last->bounds)
            return shown;

        last = shown;
    }

    return {};
}

inline juce::Array<juce::uint64> menuWindows() { return test::x11::findWindows ("^menu$"); }

// Clicks the entry under a point of a menu: a menu takes a click only once it has seen
// the pointer over the entry for a moment.
inline bool clickMenuEntry (juce::Point<int> where)
{
    if (! test::x11::movePointer (where))
        return false;

    test::pumpFor (250);

    // Clicked where it stands: a second "mousemove --sync" to the same place would wait
    // for a motion that never comes.
    return test::x11::xdotool ({ "click", "1" });
}

// Clicks a button of the editor that opens a menu, and returns the menu.
inline std::optional<ShownWindow> openMenu (juce::Point<int> button, const juce::File& png)
{
    const auto known = menuWindows();

    if (! test::x11::click (button))
        return {};

    return waitForNewWindow ("^menu$", known, png);
}

// Rests the pointer on entry k of an open menu until its sub-menu opens, and returns it.
inline std::optional<ShownWindow> openSubMenu (const ShownWindow& menu, size_t k, const juce::File& png)
{
    const auto known = menuWindows();

    if (! test::x11::movePointer (menu.rowCentre (k)))
        return {};

    return waitForNewWindow ("^menu$", known, png);
}

// SAVE AS..., the preset browser's last entry while the current preset is a factory
// one; then the name typed over the one the dialog suggests, and Return. The dialog's
// rows are its title, its message, the name field and the buttons SAVE and CANCEL.
inline void saveThroughTheDialog (juce::Point<int> presetButton, const juce::String& name, const juce::File& pictureFolder)
{
    namespace x11 = test::x11;
    const auto menu = openMenu (presetButton, pictureFolder.getChildFile ("host-preset-menu.png"));
    ASSERT_TRUE (menu.has_value());
    ASSERT_FALSE (menu->rows.empty());
    ASSERT_TRUE (clickMenuEntry (menu->rowCentre (menu->rows.size() - 1)));

    const auto dialog = waitForNewWindow ("^SAVE PRESET$", {}, pictureFolder.getChildFile ("host-save-dialog.png"));
    ASSERT_TRUE (dialog.has_value());
    ASSERT_EQ (dialog->rows.size(), 4u);
    ASSERT_EQ (dialog->columnsOfRow (3).size(), 2u);
    ASSERT_TRUE (x11::click (dialog->rowCentre (2)));
    test::pumpFor (100);
    ASSERT_TRUE (x11::key ("ctrl+a"));
    ASSERT_TRUE (x11::xdotool ({ "type", "--delay", "30", name }));
    test::pumpFor (200);
    ASSERT_TRUE (x11::key ("Return"));
}

} // namespace vesperon::hosttest
