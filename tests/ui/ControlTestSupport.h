#pragma once

// What the control tests share: a processor with its UI context, a recorder of what
// the host sees of every parameter, and mouse events made by hand.
#include "UIContext.h"
#include "VesperonProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>
#include <vector>

namespace vesperon::test
{
// Every gesture begin ('B'), end ('E') and value change ('V') of every parameter, in
// the order the host would see them.
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureRecorder (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void clear() { events.clear(); }

    // The events of one parameter as a string, for example "BVVE".
    std::string of (int index) const
    {
        const auto found = events.find (index);
        return found != events.end() ? found->second : std::string();
    }

    int count (char kind) const
    {
        int n = 0;
        for (const auto& [index, text] : events)
            for (const auto c : text)
                n += c == kind ? 1 : 0;
        return n;
    }

    // Every parameter's gestures strictly alternate begin, end, and none is left open.
    // The text says what went wrong.
    std::string balance() const
    {
        for (const auto& [index, text] : events)
        {
            bool open = false;
            for (const auto c : text)
            {
                if (c == 'B' && open)
                    return "nested begin on parameter " + std::to_string (index) + ": " + text;
                if (c == 'E' && ! open)
                    return "end without begin on parameter " + std::to_string (index) + ": " + text;
                if (c == 'B' || c == 'E')
                    open = c == 'B';
            }
            if (open)
                return "gesture left open on parameter " + std::to_string (index) + ": " + text;
        }
        return {};
    }

private:
    void parameterValueChanged (int index, float) override { events[index] += 'V'; }
    void parameterGestureChanged (int index, bool starting) override { events[index] += starting ? 'B' : 'E'; }

    juce::AudioProcessor& processor;
    std::map<int, std::string> events;
};

// A mouse event on a component as JUCE would deliver it: position, the press it
// belongs to, the buttons and keys held and the click count.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> pressedAt,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pressedAt, now, clicks, position != pressedAt };
}

// A processor, its context and a recorder of its parameters.
struct ControlFixture
{
    VesperonProcessor processor;
    ui::AnimationManager animation;
    ui::UIContext context = ui::makeUIContext (processor, animation);
    GestureRecorder gestures { processor };

    juce::RangedAudioParameter& parameter (int row)
    {
        return *processor.parameters.getParameter (getParameterSpec (row).id);
    }

    // The parameter's index as the host knows it.
    int hostIndex (int row) { return parameter (row).getParameterIndex(); }

    void setPlain (int row, float plain)
    {
        auto& p = parameter (row);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    float plain (int row) { auto& p = parameter (row); return p.convertFrom0to1 (p.getValue()); }
    juce::String transaction() const { return processor.undoManager.getCurrentTransactionName(); }
};
}
