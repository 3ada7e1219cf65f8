#include "SwellModules.h"

#include "BufferHelpers.h"
#include "DspMath.h"

#include <memory>

namespace vesperon
{

namespace
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    double percent (float value) noexcept
    {
        return clampTo ((double) value, 0.0, 100.0) / 100.0;
    }

    // The per-sample arithmetic of the riser, the swell curve and the saturation, as plain
    // loops over one piece that vectorise.

    // rate[k] = 2^((1 - x^p) * semitones) at x = (first + k) / denominator.
    VESPERON_WIDE_VECTORS
    void riserRates (double* rate, int first, int count, double denominator, double p, double semitones) noexcept
    {
        if (p == 1.0)   // curve 50 %: a plain ramp
            for (int k = 0; k < count; ++k)
                rate[k] = exp2Fast ((1.0 - (double) (first + k) / denominator) * semitones);
        else
            for (int k = 0; k < count; ++k)
                rate[k] = exp2Fast ((1.0 - powUnit ((double) (first + k) / denominator, p)) * semitones);
    }

    // g[k] = x^exponent at x = (first + k) / denominator.
    VESPERON_WIDE_VECTORS
    void powerGains (double* g, int first, int count, double denominator, double exponent) noexcept
    {
        for (int k = 0; k < count; ++k)
            g[k] = powUnit ((double) (first + k) / denominator, exponent);
    }

    VESPERON_WIDE_VECTORS
    void bloomGains (double* g, int first, int count, double denominator, double exponent) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            const double x = (double) (first + k) / denominator;
            const double x2 = x * x, x4 = x2 * x2;
            g[k] = 0.75 * (1.0 - powUnit (1.0 - x, exponent)) + 0.25 * (x4 * x4);
        }
    }

    VESPERON_WIDE_VECTORS
    void saturate (float* data, int count, float t, float m, float norm) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const float x = data[i];
            data[i] = x + m * (tanhFast (t * x) * norm - x);
        }
    }
}

double curveExponent (double x) noexcept
{
    return std::pow (2.0, (clampTo (x, 0.0, 100.0) - 50.0) / 25.0);
}

void applyPitchRiser (juce::AudioBuffer<float>& swell, float pitch, float curve, CancelCheck* check)
{
    const int n = swell.getNumSamples();

    if (n < 2 || pitch > -0.01f)
        return;

    const double p = curveExponent (curve);
    const double semitones = (double) pitch / 12.0;
    // Left uninitialised: the loop below writes every entry (a long swell's worth of memory).
    std::unique_ptr<double[]> positions (new double[(size_t) n]);
    double e = (double) (n - 1);

    // Read positions from the end backwards: piece [from, to) holds i = n - 1 - from down to n - to.
    if (! forEachPiece (n, 1, check, [&] (long long from, long long to)
        {
            // The rates first, into the positions they will make way for.
            const auto low = (int) (n - to);
            riserRates (positions.get() + low, low, (int) (to - from), (double) (n - 1), p, semitones);

            for (auto i = (int) (n - 1 - from); i >= low; --i)
            {
                const double rate = positions[(size_t) i];
                positions[(size_t) i] = std::max (e, 0.0);
                e -= rate;
            }
        }))
        return;

    // Read positions never fall behind the sample being written (the read runs at most at
    // normal speed and ends on the last sample), so the swell is read and written in place.
    for (int c = 0; c < swell.getNumChannels(); ++c)
    {
        const auto* in = swell.getReadPointer (c);
        auto* out = swell.getWritePointer (c);

        if (! forEachPiece (n, 1, check, [&] (long long from, long long to)
            {
                for (auto i = from; i < to; ++i)
                {
                    const double pos = positions[(size_t) i];
                    const int k = (int) pos;
                    const float a = in[k];
                    const float b = in[std::min (k + 1, n - 1)];
                    out[i] = (float) ((double) a + (double) (b - a) * (pos - (double) k));
                }
            }))
            return;
    }
}

void applySwellCurve (juce::AudioBuffer<float>& swell, int curve, float shape, double sampleRate, CancelCheck* check)
{
    const int n = swell.getNumSamples();
    const double c = percent (shape);
    const double denominator = (double) std::max (n - 1, 1);
    const int fade = std::max (1, (int) (0.005 * sampleRate));
    const int which = clampTo (curve, 0, 3);

    const double buildExponent = 3.0 * std::pow (c, 1.585);
    const double evenExponent = 1.2 * c + 0.4;
    const double rushExponent = 8.0 * c + 2.0;
    const double bloomExponent = 3.0 * c + 1.5;

    // The gains of one piece at a time, then applied to every channel.
    const int channels = swell.getNumChannels();
    std::vector<double> gains ((size_t) std::min ((long long) n, maxWorkBetweenCancelChecks / std::max (1, channels)));

    if (! forEachPiece (n, std::max (1, channels), check, [&] (long long from, long long to)
        {
            const auto first = (int) from;
            const auto count = (int) (to - from);
            double* const g = gains.data();

            switch (which)
            {
                case 0:
                    if (buildExponent <= 0.0001)
                        std::fill (g, g + count, 1.0);
                    else
                        powerGains (g, first, count, denominator, buildExponent);
                    break;

                case 1:  powerGains (g, first, count, denominator, evenExponent); break;
                case 2:  powerGains (g, first, count, denominator, rushExponent); break;
                default: bloomGains (g, first, count, denominator, bloomExponent); break;
            }

            for (int i = first; i < std::min (first + count, fade); ++i)
                g[i - first] *= (double) i / (double) fade;

            for (int ch = 0; ch < channels; ++ch)
            {
                float* const data = swell.getWritePointer (ch) + first;

                for (int k = 0; k < count; ++k)
                    data[k] *= (float) g[k];
            }
        }))
        return;
}

void applySaturation (juce::AudioBuffer<float>& swell, float drive, float mix, CancelCheck* check) noexcept
{
    const double d = percent (drive);
    const float t = (float) (1.0 + 24.0 * d * d);
    const float m = (float) percent (mix);
    const float norm = 1.0f / std::tanh (t);

    for (int c = 0; c < swell.getNumChannels(); ++c)
    {
        auto* data = swell.getWritePointer (c);

        if (! forEachPiece (swell.getNumSamples(), 1, check, [&] (long long from, long long to)
            {
                saturate (data + from, (int) (to - from), t, m, norm);
            }))
            return;
    }
}

void applyFilterSweep (juce::AudioBuffer<float>& swell, float from, float curve, double sampleRate, CancelCheck* check) noexcept
{
    const int n = swell.getNumSamples();
    const double p = curveExponent (curve);
    const double top = std::min (0.45 * sampleRate, 20000.0);
    const double f0 = from < 20.0f ? 20.0 : std::min ((double) from, top);
    const double denominator = (double) std::max (n - 1, 1);

    std::array<SvfStage, 2> stages;

    for (auto& stage : stages)
        stage.k = (float) (1.0 / 0.9);

    const int channels = std::min (2, swell.getNumChannels());

    forEachPiece (n, channels, check, [&] (long long begin, long long end)
    {
        for (auto i = (int) begin; i < (int) end; ++i)
        {
            if ((i & 15) == 0)
            {
                const double fc = f0 * std::pow (top / f0, std::pow ((double) i / denominator, p));
                const double cutoff = fc < 10.0 ? 10.0 : std::min (fc, 0.45 * sampleRate);
                const double g = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);

                for (auto& stage : stages)
                    stage.setG (g);
            }

            for (int c = 0; c < channels; ++c)
            {
                auto* data = swell.getWritePointer (c);
                data[i] = stages[(size_t) c].tick (data[i]).lowPass;
            }
        }
    });
}

void applyModulation (juce::AudioBuffer<float>& swell, float rate, float depth, double sampleRate, CancelCheck* check)
{
    const int n = swell.getNumSamples();
    const double base = 0.008 * sampleRate;
    const double swing = 0.006 * sampleRate * percent (depth);

    int ringSize = 1;

    while (ringSize <= (int) (base + swing) + 3)
        ringSize <<= 1;

    const int mask = ringSize - 1;
    std::vector<float> ring ((size_t) ringSize);
    const double cyclesPerSample = (double) rate / sampleRate;

    for (int c = 0; c < std::min (2, swell.getNumChannels()); ++c)
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        auto* data = swell.getWritePointer (c);
        SineSequence lfo (c == 0 ? 0.0 : 0.25, cyclesPerSample);   // the right side a quarter cycle on

        if (! forEachPiece (n, 1, check, [&] (long long from, long long to)
            {
                for (auto j = (int) from; j < (int) to; ++j)
                {
                    const float x = data[j];
                    ring[(size_t) (j & mask)] = x;

                    const double delay = base + (lfo.next() + 1.0) * swing * 0.5;
                    const double pos = (double) j - delay;
                    const int k = floorToInt (pos);
                    const float a = k < 0 ? 0.0f : ring[(size_t) (k & mask)];
                    const float b = k + 1 < 0 ? 0.0f : ring[(size_t) ((k + 1) & mask)];
                    data[j] = (float) (0.5 * ((double) x + (double) a + (double) (b - a) * (pos - (double) k)));
                }
            }))
            return;
    }
}

void applyTremolo (juce::AudioBuffer<float>& swell, int rate, float depth, double bpm, double sampleRate,
                   CancelCheck* check) noexcept
{
    double beats = 0.25;

    switch (rate)
    {
        case 0: beats = 1.0; break;
        case 1: beats = 0.5; break;
        case 2: beats = 0.25; break;
        case 3: beats = 0.125; break;
        case 4: beats = 1.0 / 3.0; break;
        case 5: beats = 1.0 / 6.0; break;
        default: break;
    }

    const int n = swell.getNumSamples();
    const double period = beats * 60.0 / std::max (bpm, 20.0) * sampleRate;
    const double amount = percent (depth);

    if (! (period > 0.0) || ! std::isfinite (period))
        return;

    auto applyGainAt = [&] (int i, double cosine) noexcept
    {
        const auto gain = (float) (1.0 - amount * (0.5 - 0.5 * cosine));

        for (int c = 0; c < swell.getNumChannels(); ++c)
            swell.getWritePointer (c)[i] *= gain;
    };

    if (period < 1.0)
    {
        // An absurdly short period: taking the fraction first keeps the cosine's
        // argument from overflowing.
        forEachPiece (n, swell.getNumChannels(), check, [&] (long long from, long long to)
        {
            for (auto i = (int) from; i < (int) to; ++i)
                applyGainAt (i, std::cos (twoPi * std::fmod ((double) (n - 1 - i), period) / period));
        });

        return;
    }

    // cos (2 pi (n - 1 - i) / P), counted back from the swell's end.
    SineSequence cosine ((double) (n - 1) / period + 0.25, -1.0 / period);

    forEachPiece (n, swell.getNumChannels(), check, [&] (long long from, long long to)
    {
        for (auto i = (int) from; i < (int) to; ++i)
            applyGainAt (i, cosine.next());
    });
}

void applyGate (juce::AudioBuffer<float>& swell, int pattern, int rate, double bpm, double sampleRate,
               CancelCheck* check) noexcept
{
    const double beats = rate == 0 ? 0.5 : (rate == 2 ? 0.125 : 0.25);
    const double stepLength = std::max (8.0, beats * 60.0 / std::max (bpm, 20.0) * sampleRate);
    const int bits = clampTo (pattern, 0, 65535);
    const int n = swell.getNumSamples();

    auto target = [&] (int i)
    {
        const auto step = (juce::int64) std::floor ((double) (n - 1 - i) / stepLength);
        return (float) ((bits >> (15 - (int) (step % 16))) & 1);
    };

    const float slew = (float) (1.0 / std::max (0.002 * sampleRate, 1.0));
    float g = n > 0 ? target (0) : 0.0f;

    forEachPiece (n, swell.getNumChannels(), check, [&] (long long from, long long to)
    {
        for (auto i = (int) from; i < (int) to; ++i)
        {
            g += clampTo (target (i) - g, -slew, slew);

            for (int c = 0; c < swell.getNumChannels(); ++c)
                swell.getWritePointer (c)[i] *= g;
        }
    });
}

std::vector<float> computeFreezeEnvelope (const juce::AudioBuffer<float>& swell, float hold, double sampleRate,
                                          CancelCheck* check)
{
    const int n = swell.getNumSamples();
    const int channels = swell.getNumChannels();
    const int block = std::max (16, (int) (0.03 * sampleRate));
    const int numBlocks = std::max (1, (n + block - 1) / block);

    std::vector<double> rms ((size_t) numBlocks, 0.0);

    for (int k = 0; k < numBlocks; ++k)
    {
        const int start = k * block;
        const int count = std::max (0, std::min (block, n - start));
        double sum = 0.0;

        for (int c = 0; c < channels; ++c)
        {
            if (cancelledBefore (check, count))
                return {};

            workDone (check, count);
            const auto* data = swell.getReadPointer (c);

            for (int i = start; i < start + count; ++i)
                sum += (double) data[i] * (double) data[i];
        }

        rms[(size_t) k] = std::sqrt (sum / (double) std::max (1, count * channels));
    }

    double atPhrase = 0.0;

    for (int k = std::max (0, numBlocks - 4); k < numBlocks; ++k)
        atPhrase = std::max (atPhrase, rms[(size_t) k]);

    const double share = percent (hold);
    std::vector<double> gains ((size_t) numBlocks);

    for (int k = 0; k < numBlocks; ++k)
    {
        const double ramp = std::min (1.0, (((double) k + 0.5) / (double) numBlocks) / 0.15);
        gains[(size_t) k] = clampTo (ramp * share * atPhrase / std::max (rms[(size_t) k], 0.000001), 1.0, 16.0);
    }

    std::vector<float> envelope;
    envelope.reserve ((size_t) n);
    constexpr int envelopeStretch = (int) maxWorkBetweenCancelChecks;   // the envelope's stretches start afresh

    if (cancelled (check))
        return {};

    for (int s = 0; s < n; ++s)
    {
        // Block centres sit half a block in, which is half a sample off a whole index
        // whenever the block length is odd (44.1 kHz gives 1323 samples).
        const double u = clampTo (((double) s - (double) block / 2.0) / (double) block, 0.0, (double) (numBlocks - 1));
        const int k = (int) u;
        const double a = gains[(size_t) k];
        const double b = gains[(size_t) std::min (k + 1, numBlocks - 1)];
        envelope.push_back ((float) (a + (b - a) * (u - (double) k)));

        // The block gains are in hand: look at the flag every stretch of samples.
        if (check != nullptr && (s + 1) % envelopeStretch == 0)
        {
            workDone (check, envelopeStretch);

            if (check->cancelled())
                return {};
        }
    }

    workDone (check, n % envelopeStretch);

    return envelope;
}

} // namespace vesperon
