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
        for (int k = 0; k < maxBlock; ++k)
        {
            // cos x - 1 as -2 sin^2 (x / 2): no cancellation for the tiny angles here.
            const double angle = 2.0 * juce::MathConstants<double>::pi * line.lfoIncrement * (double) k;
            const double halfSine = std::sin (0.5 * angle);
            lfoCosMinusOne[i][(size_t) k] = (float) (-2.0 * halfSine * halfSine);
            lfoSin[i][(size_t) k] = (float) std::sin (angle);
        }

        lfoSlope[i] = tuning.modDepthMs > 0.0f ? 2.0 * juce::MathConstants<double>::pi * std::abs (line.lfoIncrement)
                                                     * line.modDepthSamples * 0.5
                                               : 0.0;

        const int ringSize = nextPowerOfTwoAbove ((int) std::ceil (line.delaySamples + line.modDepthSamples) + 3);
        line.buffer.length = (size_t) ringSize;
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
            ap.buffer.length = (size_t) ap.length;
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

    // A block's delays must stay within one sample of where they started.
    for (const double slope : lfoSlope)
        if (slope * (double) blockSize > 0.5)
            blockSize = std::max (1, (int) (0.5 / slope));

    preDelaySamples = (int) ((double) tuning.preDelayMs * 0.001 * sr);
    preDelayRing.length = (size_t) std::max (1, preDelaySamples + 1) * 2;
    preDelayIndex = 0;

    // Every ring in one block, silent.
    size_t total = preDelayRing.length;

    for (const auto& line : lines)
        total += line.buffer.length;

    for (const auto* group : { &diffusersLeft, &diffusersRight })
        for (const auto& ap : *group)
            total += ap.buffer.length;

    memory = RenderMemory (total);
    std::fill (memory.data(), memory.data() + total, 0.0f);
    float* next = memory.data();

    auto place = [&next] (FloatRun& run)
    {
        run.start = next;
        next += run.length;
    };

    for (auto& line : lines)
        place (line.buffer);

    for (auto* group : { &diffusersLeft, &diffusersRight })
        for (auto& ap : *group)
            place (ap.buffer);

    place (preDelayRing);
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

// Where every line's delay starts in the block ahead, and how it moves along it.
// Inlined into each build of process() below.
__attribute__ ((always_inline)) inline void ReverbEngine::startBlock() noexcept
{
    const bool modulated = lines[0].modDepthSamples > 0.0;

    // sin and cos (2 pi phase) of every line at the block start: eight independent
    // polynomials side by side, which the compiler interleaves (one at a time, each is a
    // long chain of dependent steps).
    double sines[8], cosines[8];

    if (modulated)
    {
        double centred[8], quarterOn[8];

        for (size_t i = 0; i < 8; ++i)
        {
            const double phase = lines[i].lfoPhase;
            centred[i] = phase >= 0.5 ? phase - 1.0 : phase;
            const double q = centred[i] + 0.25;
            quarterOn[i] = q >= 0.5 ? q - 1.0 : q;
        }

        for (size_t i = 0; i < 8; ++i)
            sines[i] = sinTwoPiCentred (centred[i]);

        for (size_t i = 0; i < 8; ++i)
            cosines[i] = sinTwoPiCentred (quarterOn[i]);
    }

    for (size_t i = 0; i < 8; ++i)
    {
        auto& line = lines[i];

        // The delay at the block start, exactly, and for modulated lines the offset from
        // it per sample: offset[k] = hd * (sin * (cos (k step) - 1) + cos * sin (k step)).
        double startDelay = line.delaySamples;
        float offsetBySine = 0.0f, offsetByCosine = 0.0f;

        if (modulated)
        {
            const double sine = sines[i], cosine = cosines[i];
            const double halfDepth = line.modDepthSamples * 0.5;
            startDelay += (sine + 1.0) * halfDepth;
            offsetBySine = (float) (halfDepth * sine);
            offsetByCosine = (float) (halfDepth * cosine);

            line.lfoPhase += line.lfoIncrement * (double) blockSize;
            line.lfoPhase -= std::floor (line.lfoPhase);
        }

        // writeIndex - delay = (writeIndex - whole - 1) + fraction, with whole < delay <= whole + 1
        // at the block start; the fraction comes from the delay alone, which keeps it exact
        // however far the ring index has run.
        int whole = (int) startDelay;

        if ((double) whole == startDelay)
            --whole;

        blockWhole[i] = whole;
        blockFraction[i] = (float) ((double) whole + 1.0 - startDelay);
        blockOffsetBySine[i] = offsetBySine;
        blockOffsetByCosine[i] = offsetByCosine;
    }
}

// Samples startInBlock .. startInBlock + n - 1 of the block under way. Inlined into each build of process().
__attribute__ ((always_inline)) inline void ReverbEngine::processBlock (float* left, float* right, int startInBlock, int n) noexcept
{
    // Reads of this block reach at most sample (end - shortest delay + 1), which was
    // written before the block began; the feedback writes therefore wait until every
    // tap of the block is read, in stages that each vectorise.
    float inL[maxBlock], inR[maxBlock];

    if (preDelaySamples > 0)
    {
        const int frames = (int) (preDelayRing.size() / 2);

        // The ring holds preDelaySamples + 1 frames: the frame after the one just
        // written is the oldest, exactly preDelaySamples old. Within a run that does not
        // wrap, every frame is read one step before it is overwritten, so the run reads
        // all its frames first and then writes them (two loops without branches).
        float* const ring = preDelayRing.data();

        for (int k = 0; k < n;)
        {
            const int run = std::min (n - k, frames - 1 - preDelayIndex);

            if (run == 0)
            {
                ring[(size_t) preDelayIndex * 2] = left[k];
                ring[(size_t) preDelayIndex * 2 + 1] = right[k];
                preDelayIndex = 0;
                inL[k] = ring[0];
                inR[k] = ring[1];
                ++k;
                continue;
            }

            const float* const from = ring + (size_t) (preDelayIndex + 1) * 2;
            float* const to = ring + (size_t) preDelayIndex * 2;

            for (int j = 0; j < run; ++j)
            {
                inL[k + j] = from[2 * j];
                inR[k + j] = from[2 * j + 1];
            }

            for (int j = 0; j < run; ++j)
            {
                to[2 * j] = left[k + j];
                to[2 * j + 1] = right[k + j];
            }

            preDelayIndex += run;
            k += run;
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

    const bool modulated = lines[0].modDepthSamples > 0.0;
    float taps[8][maxBlock];   // line-major: every stage below runs along one line

    for (size_t i = 0; i < 8; ++i)
    {
        auto& line = lines[i];
        const float* const ring = line.buffer.data();
        const int mask = line.mask;
        float* const out = taps[i];
        const float startFraction = blockFraction[i];
        const float offsetBySine = blockOffsetBySine[i], offsetByCosine = blockOffsetByCosine[i];
        const float* const tableCos = lfoCosMinusOne[i].data() + startInBlock;
        const float* const tableSin = lfoSin[i].data() + startInBlock;
        float fraction[maxBlock];

        if (modulated)
            for (int k = 0; k < n; ++k)
                fraction[k] = startFraction - (offsetBySine * tableCos[k] + offsetByCosine * tableSin[k]);
        else
            std::fill (fraction, fraction + n, startFraction);

        // A sine moves no faster than its slope, so the block's fractions lie within this
        // reach of the first one. Mostly they stay inside [0, 1): the block then reads one
        // stretch of the ring (in at most two pieces where the ring wraps).
        const double reach = lfoSlope[i] * (double) (startInBlock + n - 1) * 1.0001 + 1.0e-6;
        const int first = (line.writeIndex - blockWhole[i] - 1) & mask;

        if ((double) startFraction - reach >= 0.0 && (double) startFraction + reach < 1.0)
        {
            // Samples k0 .. k1 - 1 read from[k - k0] and the sample after it.
            auto interpolate = [&] (const float* from, int k0, int k1) noexcept
            {
                for (int k = k0; k < k1; ++k)
                    out[k] = from[k - k0] + (from[k - k0 + 1] - from[k - k0]) * fraction[k];
            };

            const int lastInRing = std::min (n, mask - first);
            interpolate (ring + first, 0, lastInRing);

            if (lastInRing < n)
            {
                const float a = ring[mask], b = ring[0];
                out[lastInRing] = a + (b - a) * fraction[lastInRing];
                interpolate (ring, lastInRing + 1, n);
            }

            continue;
        }

        // The delay crosses a whole sample inside the block: step the read back or on.
        for (int k = 0; k < n; ++k)
        {
            float f = fraction[k];
            int index = first + k;

            if (f < 0.0f)
            {
                f += 1.0f;
                --index;
            }
            else if (f >= 1.0f)
            {
                f -= 1.0f;
                ++index;
            }

            const float a = ring[index & mask];
            const float b = ring[(index + 1) & mask];
            out[k] = a + (b - a) * f;
        }
    }

    // The one-pole damping is a chain from sample to sample; the eight lines' chains run
    // side by side.
    float damp[8], gains[8];

    for (size_t i = 0; i < 8; ++i)
    {
        damp[i] = lines[i].dampState;
        gains[i] = lines[i].feedbackGain;
    }

    const float coef = dampCoef;

    for (int k = 0; k < n; ++k)
    {
        for (size_t i = 0; i < 8; ++i)
        {
            const float tap = taps[i][k];
            damp[i] = tap + (damp[i] - tap) * coef;
            taps[i][k] = damp[i] * gains[i];
        }
    }

    for (size_t i = 0; i < 8; ++i)
        lines[i].dampState = damp[i];

    // Output taps, the Hadamard mix and the feedback, each along the block.
    float* const __restrict y0 = taps[0];
    float* const __restrict y1 = taps[1];
    float* const __restrict y2 = taps[2];
    float* const __restrict y3 = taps[3];
    float* const __restrict y4 = taps[4];
    float* const __restrict y5 = taps[5];
    float* const __restrict y6 = taps[6];
    float* const __restrict y7 = taps[7];
    float* const __restrict outL = left;
    float* const __restrict outR = right;
    constexpr float scale = 0.35355338f;

    for (int k = 0; k < n; ++k)
    {
        outL[k] = 0.5f * (y0[k] - y2[k] + y4[k] - y6[k]);
        outR[k] = 0.5f * (y1[k] - y3[k] + y5[k] - y7[k]);

        const float feedL = 0.5f * inL[k], feedR = 0.5f * inR[k];
        const float a0 = y0[k] + y1[k], a1 = y0[k] - y1[k], a2 = y2[k] + y3[k], a3 = y2[k] - y3[k];
        const float a4 = y4[k] + y5[k], a5 = y4[k] - y5[k], a6 = y6[k] + y7[k], a7 = y6[k] - y7[k];
        const float b0 = a0 + a2, b2 = a0 - a2, b1 = a1 + a3, b3 = a1 - a3;
        const float b4 = a4 + a6, b6 = a4 - a6, b5 = a5 + a7, b7 = a5 - a7;
        y0[k] = feedL + (b0 + b4) * scale;
        y4[k] = feedR + (b0 - b4) * scale;
        y1[k] = feedL + (b1 + b5) * scale;
        y5[k] = feedR + (b1 - b5) * scale;
        y2[k] = feedL + (b2 + b6) * scale;
        y6[k] = feedR + (b2 - b6) * scale;
        y3[k] = feedL + (b3 + b7) * scale;
        y7[k] = feedR + (b3 - b7) * scale;
    }

    for (size_t i = 0; i < 8; ++i)
    {
        auto& line = lines[i];
        const int beforeWrap = std::min (n, line.mask + 1 - line.writeIndex);
        std::copy (taps[i], taps[i] + beforeWrap, line.buffer.data() + line.writeIndex);
        std::copy (taps[i] + beforeWrap, taps[i] + n, line.buffer.data());
        line.writeIndex = (line.writeIndex + n) & line.mask;
    }
}

VESPERON_WIDE_VECTORS
void ReverbEngine::process (float* left, float* right, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        if (blockDone == 0)
            startBlock();

        const int count = std::min (blockSize - blockDone, numSamples - done);
        processBlock (left + done, right + done, blockDone, count);
        blockDone = blockDone + count == blockSize ? 0 : blockDone + count;
        done += count;
    }
}

} // namespace vesperon
