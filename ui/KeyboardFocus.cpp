#include "KeyboardFocus.h"

namespace vesperon::ui
{
namespace
{
// The framework keeps one focused component per process, so one holder is enough.
juce::Component::SafePointer<juce::Component>& holder()
{
    static juce::Component::SafePointer<juce::Component> h;
    return h;
}
}

bool keyboardFocusGained (juce::Component& component)
{
    auto& h = holder();
    auto* passedOver = h.getComponent();

    // Focus moved on the ordinary way tells the old holder first, which clears it here.
    // Only within one window: a window of another editor is never refocused from here.
    if (passedOver != nullptr && passedOver != &component && passedOver->getPeer() == component.getPeer()
        && passedOver->isShowing() && passedOver->getWantsKeyboardFocus())
    {
        passedOver->grabKeyboardFocus();
        return component.hasKeyboardFocus (false);
    }

    h = &component;
    return true;
}

void keyboardFocusLost (juce::Component& component)
{
    auto& h = holder();

    if (h.getComponent() == &component)
        h = nullptr;
}
}
