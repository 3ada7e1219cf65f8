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

    // Within one run of indices every slot is read before it is written and no two
    // samples share a slot, so the loop has no carried dependency.
    void runAllpassBlock (ReverbAllpass& ap, float* samples, int n) noexcept
    {
        float* const __restrict ring = ap.buffer.data();
        float* const __restrict x = samples;
        const float g = ap.gain;
        int index = ap.index;

        for (int k = 0; k < n;)
        {
            const int run = std::min (n - k, ap.length - index);

            for (int j = 0; j < run; ++j)
            {
                const float b = ring[index + j];
                const float w = x[k + j] + g * b;
                ring[index + j] = w;
                x[k + j] = b - g * w;
            }

            k += run;
            index += run;

            if (index == ap.length)
                index = 0;
        }

        ap.index = index;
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
        lfoStepCos[i] = std::cos (2.0 * juce::MathConstants<double>::pi * line.lfoIncrement);
        lfoStepSin[i] = std::sin (2.0 * juce::MathConstants<double>::pi * line.lfoIncrement);
        lfoSlope[i] = tuning.modDepthMs > 0.0f ? 2.0 * juce::MathConstants<double>::pi * std::abs (line.lfoIncrement)
                                                     * line.modDepthSamples * 0.5
                                               : 0.0;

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

    double shortestLine = lines[0].delaySamples;

    for (const auto& line : lines)
        shortestLine = std::min (shortestLine, line.delaySamples);

    blockSize = std::max (1, std::min (maxBlock, (int) std::floor (shortestLine) - 1));

    preDelaySamples = (int) ((double) tuning.preDelayMs * 0.001 * sr);
    preDelayRing.assign ((size_t) std::max (1, preDelaySamples + 1) * 2, 0.0f);
    preDelayIndex = 0;
}

void ReverbEngine::skipSilence (long long numSamples) noexcept
{
    for (auto& line : lines)
    {
        line.lfoPhase += line.lfoIncrement * (double) numSamples;
        line.lfoPhase -= std::floor (line.lfoPhase);
        line.writeIndex = (int) ((line.writeIndex + numSamples) & line.mask);
    }

    for (auto* group : { &diffusersLeft, &diffusersRight })
        for (auto& ap : *group)
            ap.index = (int) ((ap.index + numSamples) % ap.length);

    if (preDelaySamples > 0)
        preDelayIndex = (int) ((preDelayIndex + numSamples) % (long long) (preDelayRing.size() / 2));
}

void ReverbEngine::process (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += blockSize)
        processBlock (left + start, right + start, std::min (blockSize, numSamples - start));
}

void ReverbEngine::processBlock (float* left, float* right, int n) noexcept
{
    // Reads of this block reach at most sample (end - shortest delay + 1), which was
    // written before the block began; the feedback writes therefore wait until every
    // tap of the block is read, in stages that each vectorise.
    float inL[maxBlock], inR[maxBlock];

    if (preDelaySamples > 0)
    {
        const int frames = (int) (preDelayRing.size() / 2);

        // The ring holds preDelaySamples + 1 frames: the frame after the one just
        // written is the oldest, exactly preDelaySamples old.
        for (int k = 0; k < n; ++k)
        {
            preDelayRing[(size_t) preDelayIndex * 2] = left[k];
            preDelayRing[(size_t) preDelayIndex * 2 + 1] = right[k];

            if (++preDelayIndex == frames)
                preDelayIndex = 0;

            inL[k] = preDelayRing[(size_t) preDelayIndex * 2];
            inR[k] = preDelayRing[(size_t) preDelayIndex * 2 + 1];
        }
    }
    else
    {
        std::copy (left, left + n, inL);
        std::copy (right, right + n, inR);
    }

    for (auto& ap : diffusersLeft)
        runAllpassBlock (ap, inL, n);

    for (auto& ap : diffusersRight)
        runAllpassBlock (ap, inR, n);

    double delays[8][maxBlock];   // line-major: the reads below run along one line

    if (lines[0].modDepthSamples > 0.0)
    {
        // sin (2 pi phase) exactly at the block start, then rotated one step per sample;
        // over one block the rotation drifts by less than 1e-13.
        double sine[8], cosine[8], base[8], halfDepth[8];

        for (size_t i = 0; i < 8; ++i)
        {
            auto& line = lines[i];
            const double x = line.lfoPhase >= 0.5 ? line.lfoPhase - 1.0 : line.lfoPhase;
            const double quarterOn = x + 0.25;
            sine[i] = sinTwoPiCentred (x);
            cosine[i] = sinTwoPiCentred (quarterOn >= 0.5 ? quarterOn - 1.0 : quarterOn);
            base[i] = line.delaySamples;
            halfDepth[i] = line.modDepthSamples * 0.5;

            line.lfoPhase += line.lfoIncrement * (double) n;
            line.lfoPhase -= std::floor (line.lfoPhase);
        }

        // Two lines per vector (GCC and clang vector extensions): the rotation is a chain
        // from one sample to the next, so only the eight lines can run side by side.
        typedef double Pair __attribute__ ((vector_size (16)));
        Pair sinePair[4], cosinePair[4], basePair[4], depthPair[4], stepCos[4], stepSin[4];

        for (size_t j = 0; j < 4; ++j)
        {
            sinePair[j] = Pair { sine[2 * j], sine[2 * j + 1] };
            cosinePair[j] = Pair { cosine[2 * j], cosine[2 * j + 1] };
            basePair[j] = Pair { base[2 * j], base[2 * j + 1] };
            depthPair[j] = Pair { halfDepth[2 * j], halfDepth[2 * j + 1] };
            stepCos[j] = Pair { lfoStepCos[2 * j], lfoStepCos[2 * j + 1] };
            stepSin[j] = Pair { lfoStepSin[2 * j], lfoStepSin[2 * j + 1] };
        }

        for (int k = 0; k < n; ++k)
        {
            for (size_t j = 0; j < 4; ++j)
            {
                const Pair d = basePair[j] + (sinePair[j] + 1.0) * depthPair[j];
                delays[2 * j][k] = d[0];
                delays[2 * j + 1][k] = d[1];
                const Pair next = sinePair[j] * stepCos[j] + cosinePair[j] * stepSin[j];
                cosinePair[j] = cosinePair[j] * stepCos[j] - sinePair[j] * stepSin[j];
                sinePair[j] = next;
            }
        }
    }
    else
    {
        for (size_t i = 0; i < 8; ++i)
            std::fill (delays[i], delays[i] + n, lines[i].delaySamples);
    }

    float taps[8][maxBlock];

    for (size_t i = 0; i < 8; ++i)
    {
        const float* const ring = lines[i].buffer.data();
        const int mask = lines[i].mask;
        const int start = lines[i].writeIndex;
        const double* const d = delays[i];
        float* const out = taps[i];

        // writeIndex - d splits into whole samples and a fraction; the fraction comes
        // from d alone, which keeps it exact however far the ring index has run.
        // The modulation moves a delay by well under a sample per block, so mostly its
        // whole part stays put and the block reads one stretch of the ring (in at most
        // two pieces where the ring wraps).
        // A sine moves no faster than its slope, so the block's delays lie within this
        // reach of the first one (a hair wider for the rotation's rounding).
        const double reach = lfoSlope[i] * (double) (n - 1) + (lfoSlope[i] > 0.0 ? 1.0e-9 : 0.0);
        const double lowest = d[0] - reach, highest = d[0] + reach;

        const int lowWhole = (int) lowest;                       // d > 0: truncation is floor

        if ((int) highest == lowWhole && lowest > (double) lowWhole)
        {
            const double whole = (double) lowWhole;
            // Samples k0 .. k1 - 1 read from[k - k0] and the sample after it.
            auto interpolate = [&] (const float* from, int k0, int k1) noexcept
            {
                for (int k = k0; k < k1; ++k)
                {
                    const auto frac = (float) (1.0 - (d[k] - whole));
                    out[k] = from[k - k0] + (from[k - k0 + 1] - from[k - k0]) * frac;
                }
            };

            // Sample k reads ring[first + k], wrapping once the ring ends.
            const int first = (start - lowWhole - 1) & mask;
            const int lastInRing = std::min (n, mask - first);

            interpolate (ring + first, 0, lastInRing);

            if (lastInRing < n)
            {
                const float a = ring[mask], b = ring[0];
                out[lastInRing] = a + (b - a) * (float) (1.0 - (d[lastInRing] - whole));
                interpolate (ring, lastInRing + 1, n);
            }

            continue;
        }

        for (int k = 0; k < n; ++k)
        {
            const int delayWhole = (int) d[k];
            const double delayFrac = d[k] - (double) delayWhole;
            const int past = delayFrac > 0.0 ? 1 : 0;
            const int whole = start + k - delayWhole - past;
            const auto frac = (float) ((double) past - delayFrac);
            const float a = ring[whole & mask];
            const float b = ring[(whole + 1) & mask];
            out[k] = a + (b - a) * frac;
        }
    }

    float damp[8], gains[8];

    for (size_t i = 0; i < 8; ++i)
    {
        damp[i] = lines[i].dampState;
        gains[i] = lines[i].feedbackGain;
    }

    const float coef = dampCoef;
    float feedback[8][maxBlock];   // line-major, so each line's writes below are one or two runs

    for (int k = 0; k < n; ++k)
    {
        float y[8];

        for (size_t i = 0; i < 8; ++i)
        {
            const float tap = taps[i][k];
            damp[i] = tap + (damp[i] - tap) * coef;
            y[i] = damp[i] * gains[i];
        }

        left[k] = 0.5f * (y[0] - y[2] + y[4] - y[6]);
        right[k] = 0.5f * (y[1] - y[3] + y[5] - y[7]);

        hadamard8 (y);

        const float feedL = 0.5f * inL[k], feedR = 0.5f * inR[k];

        for (size_t i = 0; i < 8; ++i)
            feedback[i][k] = (i < 4 ? feedL : feedR) + y[i];
    }

    for (size_t i = 0; i < 8; ++i)
    {
        auto& line = lines[i];
        const int beforeWrap = std::min (n, line.mask + 1 - line.writeIndex);
        std::copy (feedback[i], feedback[i] + beforeWrap, line.buffer.data() + line.writeIndex);
        std::copy (feedback[i] + beforeWrap, feedback[i] + n, line.buffer.data());
    }

    for (size_t i = 0; i < 8; ++i)
    {
        lines[i].dampState = damp[i];
        lines[i].writeIndex = (lines[i].writeIndex + n) & lines[i].mask;
    }
}

} // namespace vesperon
