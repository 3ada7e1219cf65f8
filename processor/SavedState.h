#pragma once

#include <RenderTypes.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <mutex>

namespace vesperon
{

// The processor values stored on the root of a saved session.
struct SessionValues
{
    float editorScale = 0.0f;   // 0: not set yet
    int activeSlot = 0;
    int program = 0;
    int selectedEffect = 0;
    bool previewLoop = false;
};

// The "TAKE" tree of a take: interleaved 16-bit little-endian samples in the
// framework's own base-64 text form, which stored projects depend on.
juce::ValueTree takeToValueTree (const dsp::Take& take);

// A new stereo take from a "TAKE" tree, or null when the tree does not hold a
// usable take. Sizes and the rate are checked before anything is decoded, so a
// tree cannot make us allocate more than its own text could carry: a take longer
// than 10 s at its rate, or a text longer than a 10 s take at the highest rate
// needs, is refused unread.
std::shared_ptr<dsp::Take> takeFromValueTree (const juce::ValueTree& tree);

// The whole "VESPERON_SESSION" tree. The parameter copy is appended as it is.
juce::ValueTree makeSessionTree (const juce::ValueTree& parameterCopy,
                                 const SessionValues& values,
                                 const std::array<juce::ValueTree, 2>& slots,
                                 const dsp::Take* take);

void writeSessionTree (const juce::ValueTree& session, juce::MemoryBlock& destData);

// The "TAKE" element of a take as the saved state's single-line XML holds it.
juce::MemoryBlock takeElementText (const dsp::Take& take);

// The same bytes as writeSessionTree with a last child appended to the session, given
// that child's element text: the framework's XML writer goes through a text character
// by character, and a take's is some 10 MB for 10 s at 192 kHz.
void writeSessionTree (const juce::ValueTree& session, const juce::MemoryBlock& lastChildText, juce::MemoryBlock& destData);

// The element text of the take a save finds, kept for the saves after it: a take never
// changes once shared. Any thread; saves of one take on several threads at once make
// its text once.
class TakeTextCache
{
public:
    // Null when there is no take.
    std::shared_ptr<const juce::MemoryBlock> textFor (const std::shared_ptr<const dsp::Take>& take);

private:
    std::mutex mutex;
    std::weak_ptr<const dsp::Take> encodedTake;   // a take that has gone never matches a new one
    std::shared_ptr<const juce::MemoryBlock> encodedText;
};

// The session tree of a saved state, or an invalid tree when the block is not a
// saved state of ours (then nothing at all may change).
juce::ValueTree readSessionTree (const void* data, int sizeInBytes);

// The root values with their defaults and clamps; "program" stays inside the
// program list and a scale that is not a finite number reads as not set.
SessionValues readSessionValues (const juce::ValueTree& session, int numPrograms);

// The compare-slot trees a session carries: entry i is invalid where the session
// gives no usable tree for that slot (which then keeps what it held).
std::array<juce::ValueTree, 2> readSessionSlots (const juce::ValueTree& session);

// A deep copy of a parameter-state tree in which every parameter value that is not
// a finite number is replaced by that parameter's default.
juce::ValueTree withFiniteParameterValues (const juce::ValueTree& tree,
                                           juce::AudioProcessorValueTreeState& parameters);

} // namespace vesperon
