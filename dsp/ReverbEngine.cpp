#include "ReverbEngine.h"

#include "DspMath.h"

#include <juce_core/juce_core.h>

namespace vesperon
{

ReverbTypeTuning ReverbTypeTuning::forType (int type) noexcept
{
    static constexpr ReverbTypeTuning table[] {
        { 0.42f, 0.62f, 5500.0f, 3.0f, 0.0f, 0.0f, 0.65f },    // Room
        { 0.68f, 0.72f, 7500.0f, 7.0f, 0.1f, 0.6f, 0.85f },    // Chamber
        { 1.05f, 0.75f, 6500.0f, 12.0f, 0.3f, 0.4f, 1.1f },    // Hall
        { 0.58f, 0.86f, 11000.0f, 0.0f, 0.18f, 0.9f, 1.0f },   // Plate
        { 1.55f, 0.8f, 4800.0f, 18.0f, 0.25f, 0.3f, 1.55f },   // Cathedral
        { 1.25f, 0.9f, 8500.0f, 9.0f, 0.9f, 0.7f, 1.35f },     // Bloom
        { 1.2f, 0.88f, 14000.0f, 6.0f, 0.4f, 0.5f, 1.3f },     // Shimmer
        { 0.85f, 0.55f, 9000.0f, 0.0f, 0.1f, 0.6f, 1.0f },     // Echo Back
    };

    return (type >= 0 && type < 8) ? table[type] : table[3];
}

namespace
{
    int nextPowerOfTwoAbove (int x) noexcept
    {
        int n = 1;

        while (n <= x)
            n <<= 1;

        return n;
    }

    inline float runAllpass (ReverbAllpass& ap, float x) noexcept
    {
        const float b = ap.buffer[(size_t) ap.index];
        const float w = x + ap.gain * b;
        ap.buffer[(size_t) ap.index] = w;

        if (++ap.index == ap.length)
            ap.index = 0;

        return b - ap.gain * w;
    }
}

void ReverbEngine::prepare (double newSampleRate, const ReverbTypeTuning& newTuning, float decaySeconds)
{
    sampleRate = newSampleRate;
    tuning = newTuning;
    const double sr = sampleRate;
    const double decay = std::max ((double) decaySeconds, 0.05);

    for (size_t i = 0; i < lines.size(); ++i)
    {
        auto& line = lines[i];
        line.delaySamples = (double) (tuning.size * kReverbLineMs[i]) * 0.001 * sr;
        line.modDepthSamples = (double) tuning.modDepthMs * 0.001 * sr;
        line.lfoPhase = 0.125 * (double) i;
        line.lfoIncrement = (0.85 + 0.05 * (double) i) * (double) tuning.modRateHz / sr;

        const int ringSize = nextPowerOfTwoAbove ((int) std::ceil (line.delaySamples + line.modDepthSamples) + 3);
        line.buffer.assign ((size_t) ringSize, 0.0f);
        line.mask = ringSize - 1;
        line.writeIndex = 0;
        line.feedbackGain = (float) std::pow (10.0, -3.0 * (line.delaySamples / sr) / decay);
        line.dampState = 0.0f;
    }

    dampCoef = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * (double) tuning.dampHz / sr);

    auto prepareDiffusers = [&] (std::array<ReverbAllpass, 4>& group, const std::array<float, 4>& ms)
    {
        for (size_t j = 0; j < group.size(); ++j)
        {
            auto& ap = group[j];
            ap.length = std::max (1, (int) ((double) (std::max (tuning.size, 0.5f) * ms[j]) * 0.001 * sr));
            ap.buffer.assign ((size_t) ap.length, 0.0f);
            ap.index = 0;
            ap.gain = 0.75f * tuning.diffusion;
        }
    };

    prepareDiffusers (diffusersLeft, kReverbDiffuserMs[0]);
    prepareDiffusers (diffusersRight, kReverbDiffuserMs[1]);

    preDelaySamples = (int) ((double) tuning.preDelayMs * 0.001 * sr);
    preDelayRing.assign ((size_t) std::max (1, preDelaySamples + 1) * 2, 0.0f);
    preDelayIndex = 0;
}

void ReverbEngine::process (float* left, float* right, int numSamples) noexcept
{
    const int frames = (int) (preDelayRing.size() / 2);
    const bool modulated = lines[0].modDepthSamples > 0.0;

    for (int s = 0; s < numSamples; ++s)
    {
        float xL = left[s];
        float xR = right[s];

        if (preDelaySamples > 0)
        {
            preDelayRing[(size_t) preDelayIndex * 2] = xL;
            preDelayRing[(size_t) preDelayIndex * 2 + 1] = xR;
            int readIndex = preDelayIndex + frames - preDelaySamples;

            if (readIndex >= frames)
                readIndex -= frames;

            xL = preDelayRing[(size_t) readIndex * 2];
            xR = preDelayRing[(size_t) readIndex * 2 + 1];

            if (++preDelayIndex == frames)
                preDelayIndex = 0;
        }

        float dL = xL, dR = xR;

        for (auto& ap : diffusersLeft)
            dL = runAllpass (ap, dL);

        for (auto& ap : diffusersRight)
            dR = runAllpass (ap, dR);

        float y[8];

        for (size_t i = 0; i < 8; ++i)
        {
            auto& line = lines[i];
            double d = line.delaySamples;

            if (modulated)
            {
                d += (sinTwoPi (line.lfoPhase) + 1.0) * line.modDepthSamples * 0.5;
                line.lfoPhase += line.lfoIncrement;

                if (line.lfoPhase >= 1.0)
                    line.lfoPhase -= 1.0;
            }

            const double position = (double) line.writeIndex - d;
            const int n = floorToInt (position);
            const double frac = position - (double) n;
            const float a = line.buffer[(size_t) (n & line.mask)];
            const float b = line.buffer[(size_t) ((n + 1) & line.mask)];
            const float tap = (float) ((double) a + (double) (b - a) * frac);
            line.dampState = tap + (line.dampState - tap) * dampCoef;
            y[i] = line.dampState * line.feedbackGain;
        }

        left[s] = 0.5f * (y[0] - y[2] + y[4] - y[6]);
        right[s] = 0.5f * (y[1] - y[3] + y[5] - y[7]);

        hadamard8 (y);

        for (size_t i = 0; i < 8; ++i)
        {
            auto& line = lines[i];
            line.buffer[(size_t) line.writeIndex] = (i < 4 ? 0.5f * dL : 0.5f * dR) + y[i];
            line.writeIndex = (line.writeIndex + 1) & line.mask;
        }
    }
}

void hadamard8 (float* v) noexcept
{
    for (int span = 1; span < 8; span <<= 1)
        for (int start = 0; start < 8; start += span * 2)
            for (int j = start; j < start + span; ++j)
            {
                const float p = v[j], q = v[j + span];
                v[j] = p + q;
                v[j + span] = p - q;
            }

    for (int j = 0; j < 8; ++j)
        v[j] *= 0.35355338f;
}

} // namespace vesperon
