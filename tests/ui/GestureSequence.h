#pragma once

// The order in which the host sees one control's gestures and changes, for the mouse
// sequences of the knob, the readout and the rack; and mouse events of a drag.
#include "ControlTestSupport.h"

#include <string>

namespace vesperon::test
{
// Every gesture begin ('B'), end ('E') and value change ('V') of every parameter, in
// the order the host would see them.
class GestureSequence : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureSequence (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureSequence() override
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

    // Empty when every parameter's gestures alternate begin, end with none left
    // open; otherwise what went wrong.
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

// A mouse event that belongs to a press somewhere else: what a drag delivers.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> pressedAt,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &c, &c, now, pressedAt, now, clicks, position != pressedAt };
}

struct SequenceFixture : ControlFixture
{
    GestureSequence events { processor };

    juce::RangedAudioParameter& parameter (int r) { return parameterAt (r); }

    // The parameter's index as the host knows it.
    int hostIndex (int r) { return parameterAt (r).getParameterIndex(); }

    juce::String transaction() const { return processor.undoManager.getCurrentTransactionName(); }
};
}
