#include "ReverbTypes.h"

#include "BufferHelpers.h"
#include "DspMath.h"

#include <memory>

namespace vesperon
{

namespace
{
    // Small enough that a cancelled render stops within a few milliseconds.
    constexpr int engineBlock = 8192;

    // Grains of the octave shift between two looks at the cancel flag: a few thousand
    // samples, like one engine block.
    constexpr juce::int64 cancelCheckGrains = 4;

    void addScaledCopy (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, float gain) noexcept
    {
        for (int c = 0; c < std::min (destination.getNumChannels(), source.getNumChannels()); ++c)
            juce::FloatVectorOperations::addWithMultiply (destination.getWritePointer (c), source.getReadPointer (c), gain,
                                                          std::min (destination.getNumSamples(), source.getNumSamples()));
    }
}

int reverbMemorySamples (float decaySeconds, double sampleRate) noexcept
{
    const double samples = std::ceil (reverbMemoryDecays * std::max ((double) decaySeconds, 0.05) * sampleRate);
    return (int) std::min (samples, (double) std::numeric_limits<int>::max());
}

namespace
{
    int octaveGrain (double sampleRate) noexcept { return std::max (32, (int) (0.06 * sampleRate)); }

    juce::int64 echoSpacing (double bpm, double sampleRate) noexcept
    {
        return std::max ((juce::int64) 1, roundHalfAway (30.0 / clampTo (bpm, 20.0, 999.0) * sampleRate));
    }
}

juce::int64 reverbTypeLookback (int type, float decaySeconds, double bpm, double sampleRate) noexcept
{
    const juce::int64 memory = reverbMemorySamples (decaySeconds, sampleRate);

    if (type == 6)
        return 3 * memory + octaveGrain (sampleRate);

    if (type == 7)
        return memory + 10 * echoSpacing (bpm, sampleRate);

    return memory;
}

int reverbTypeStartGrid (int type, double sampleRate) noexcept
{
    return type == 6 ? octaveGrain (sampleRate) / 2 : 1;
}

void runReverbEngine (juce::AudioBuffer<float>& buffer, double sampleRate, const ReverbTypeTuning& tuning,
                      float decaySeconds, const CancelFlag* cancel, int firstNeeded, juce::int64 startOffset)
{
    if (buffer.getNumChannels() < 2)
        return;

    // A decaying loop reaches the subnormal range, which is slow and never audible.
    const juce::ScopedNoDenormals noDenormals;

    auto engine = std::make_unique<ReverbEngine>();
    engine->prepare (sampleRate, tuning, decaySeconds);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int n = buffer.getNumSamples();
    const int skipped = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n,
                                            (juce::int64) firstNeeded - reverbMemorySamples (decaySeconds, sampleRate));

    if (skipped > 0)
        buffer.clear (0, skipped);

    // As if the skipped input had been silence: the engine's clocks move on, its state stays empty.
    if (skipped + startOffset > 0)
        engine->skipSilence (skipped + startOffset);

    for (int start = skipped; start < n; start += engineBlock)
    {
        if (isCancelled (cancel))
            return;

        const int count = std::min (engineBlock, n - start);
        engine->process (left + start, right + start, count);
    }
}

void shiftOctaveUp (juce::AudioBuffer<float>& buffer, double sampleRate, const CancelFlag* cancel)
{
    const int n = buffer.getNumSamples();
    const int grain = octaveGrain (sampleRate);
    const int hop = grain / 2;

    std::vector<float> window ((size_t) grain);

    for (int j = 0; j < grain; ++j)
        window[(size_t) j] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) j / (double) grain));

    juce::AudioBuffer<float> out (buffer.getNumChannels(), n);
    out.clear();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* in = buffer.getReadPointer (c);
        auto* dst = out.getWritePointer (c);

        for (juce::int64 s = 0; s < n; s += hop)
        {
            if ((s / hop) % cancelCheckGrains == 0 && isCancelled (cancel))
                return;

            // The doubled read is the one that leaves the buffer first.
            const juce::int64 count = std::min ((juce::int64) grain, ((juce::int64) n - s + 1) / 2);

            for (juce::int64 j = 0; j < count; ++j)
                dst[s + j] += window[(size_t) j] * in[s + 2 * j];
        }
    }

    buffer = std::move (out);
}

void applyPingPongEcho (juce::AudioBuffer<float>& buffer, double bpm, double sampleRate)
{
    const int n = buffer.getNumSamples();
    const juce::int64 delay = echoSpacing (bpm, sampleRate);

    juce::AudioBuffer<float> out (2, n);
    out.clear();

    if (buffer.getNumChannels() >= 2)
    {
        float gain = 0.62f;

        for (juce::int64 k = 1; k * delay < n; ++k)
        {
            const int offset = (int) (k * delay);
            const bool swapped = (k % 2) == 1;

            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::addWithMultiply (out.getWritePointer (swapped ? 1 - c : c) + offset,
                                                              buffer.getReadPointer (c), gain, n - offset);

            const float next = gain * 0.62f;

            if (! (next > 0.01f))
                break;

            gain = next;
        }
    }

    buffer = std::move (out);
}

void applyReverbType (juce::AudioBuffer<float>& buffer, int type, const ReverbTypeTuning& tuning, float decaySeconds,
                      double bpm, double sampleRate, const CancelFlag* cancel, int firstNeeded, juce::int64 startOffset)
{
    const juce::ScopedNoDenormals noDenormals;

    if (type == 6)
    {
        // An octave-up sample reads the input only at or after its own position, so each
        // layer needs its input from one reverb memory earlier than its output.
        const int memory = reverbMemorySamples (decaySeconds, sampleRate);
        const int layer1 = (int) std::max ((juce::int64) 0, (juce::int64) firstNeeded - 2 * (juce::int64) memory);
        const int layer2 = (int) std::max ((juce::int64) 0, (juce::int64) firstNeeded - memory);

        // Three reverb runs and two whole-buffer shifts: a cancelled render stops between
        // any two of them as well as inside each.
        runReverbEngine (buffer, sampleRate, tuning, decaySeconds, cancel, layer1, startOffset);

        if (isCancelled (cancel))
            return;

        juce::AudioBuffer<float> up1 (buffer);
        shiftOctaveUp (up1, sampleRate, cancel);
        runReverbEngine (up1, sampleRate, tuning, decaySeconds, cancel, layer2, startOffset);

        if (isCancelled (cancel))
            return;

        juce::AudioBuffer<float> up2 (up1);
        shiftOctaveUp (up2, sampleRate, cancel);
        runReverbEngine (up2, sampleRate, tuning, decaySeconds, cancel, firstNeeded, startOffset);

        if (isCancelled (cancel))
            return;

        addScaledCopy (buffer, up1, 0.55f);
        addScaledCopy (buffer, up2, 0.3f);
    }
    else if (type == 7)
    {
        applyPingPongEcho (buffer, bpm, sampleRate);

        if (isCancelled (cancel))
            return;

        juce::AudioBuffer<float> wet (buffer);
        runReverbEngine (wet, sampleRate, tuning, decaySeconds, cancel, firstNeeded, startOffset);
        addScaledCopy (buffer, wet, 0.35f);
    }
    else
    {
        runReverbEngine (buffer, sampleRate, tuning, decaySeconds, cancel, firstNeeded, startOffset);
    }
}

} // namespace vesperon
