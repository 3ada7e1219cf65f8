#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesperon::ui
{
// When a window gets the keyboard focus back, the framework returns it to the
// component that had it as the window lost it, even when a click has given it to
// another component in between, and without telling that one. A window manager that
// focuses the host's window on every click, before the click arrives, makes that
// happen on every click: the clicked control kept its focus marks for ever and the
// keys went to the old one.
//
// The editor and its focusable controls report here from their focusGained and
// focusLost. A component that gets the focus while another of the same window still
// holds it, never told it lost it, hands the focus back to that one; true when the
// component keeps the focus. Message thread only.
bool keyboardFocusGained (juce::Component& component);
void keyboardFocusLost (juce::Component& component);
}
