#include "SwellModules.h"

#include "BufferHelpers.h"
#include "DspMath.h"

namespace vesperon
{

namespace
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    double percent (float value) noexcept
    {
        return clampTo ((double) value, 0.0, 100.0) / 100.0;
    }
}

double curveExponent (double x) noexcept
{
    return std::pow (2.0, (clampTo (x, 0.0, 100.0) - 50.0) / 25.0);
}

void applyPitchRiser (juce::AudioBuffer<float>& swell, float pitch, float curve)
{
    const int n = swell.getNumSamples();

    if (n < 2 || pitch > -0.01f)
        return;

    const double p = curveExponent (curve);
    const double semitones = (double) pitch / 12.0;
    std::vector<double> positions ((size_t) n);
    double e = (double) (n - 1);

    for (int i = n - 1; i >= 0; --i)
    {
        positions[(size_t) i] = std::max (e, 0.0);
        const double x = (double) i / (double) (n - 1);
        e -= std::exp2 ((1.0 - (p == 1.0 ? x : std::pow (x, p))) * semitones);   // curve 50 %: a plain ramp
    }

    const juce::AudioBuffer<float> copy (swell);

    for (int c = 0; c < swell.getNumChannels(); ++c)
    {
        const auto* in = copy.getReadPointer (c);
        auto* out = swell.getWritePointer (c);

        for (int i = 0; i < n; ++i)
        {
            const double pos = positions[(size_t) i];
            const int k = (int) pos;
            const float a = in[k];
            const float b = in[std::min (k + 1, n - 1)];
            out[i] = (float) ((double) a + (double) (b - a) * (pos - (double) k));
        }
    }
}

void applySwellCurve (juce::AudioBuffer<float>& swell, int curve, float shape, double sampleRate)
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

    std::vector<float> gains ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        const double x = (double) i / denominator;
        double g = 1.0;

        switch (which)
        {
            case 0:  g = buildExponent <= 0.0001 ? 1.0 : std::pow (x, buildExponent); break;
            case 1:  g = std::pow (x, evenExponent); break;
            case 2:  g = std::pow (x, rushExponent); break;
            default: g = 0.75 * (1.0 - std::pow (1.0 - x, bloomExponent)) + 0.25 * std::pow (x, 8.0); break;
        }

        if (i < fade)
            g *= (double) i / (double) fade;

        gains[(size_t) i] = (float) g;
    }

    applyEnvelope (swell, gains);
}

void applySaturation (juce::AudioBuffer<float>& swell, float drive, float mix) noexcept
{
    const double d = percent (drive);
    const float t = (float) (1.0 + 24.0 * d * d);
    const float m = (float) percent (mix);
    const float norm = 1.0f / std::tanh (t);

    for (int c = 0; c < swell.getNumChannels(); ++c)
    {
        auto* data = swell.getWritePointer (c);

        for (int i = 0; i < swell.getNumSamples(); ++i)
        {
            const float x = data[i];
            data[i] = x + m * (std::tanh (t * x) * norm - x);
        }
    }
}

void applyFilterSweep (juce::AudioBuffer<float>& swell, float from, float curve, double sampleRate) noexcept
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

    for (int i = 0; i < n; ++i)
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
}

void applyModulation (juce::AudioBuffer<float>& swell, float rate, float depth, double sampleRate)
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

        for (int j = 0; j < n; ++j)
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
    }
}

void applyTremolo (juce::AudioBuffer<float>& swell, int rate, float depth, double bpm, double sampleRate) noexcept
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
        for (int i = 0; i < n; ++i)
            applyGainAt (i, std::cos (twoPi * std::fmod ((double) (n - 1 - i), period) / period));

        return;
    }

    // cos (2 pi (n - 1 - i) / P), counted back from the swell's end.
    SineSequence cosine ((double) (n - 1) / period + 0.25, -1.0 / period);

    for (int i = 0; i < n; ++i)
        applyGainAt (i, cosine.next());
}

void applyGate (juce::AudioBuffer<float>& swell, int pattern, int rate, double bpm, double sampleRate) noexcept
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

    for (int i = 0; i < n; ++i)
    {
        g += clampTo (target (i) - g, -slew, slew);

        for (int c = 0; c < swell.getNumChannels(); ++c)
            swell.getWritePointer (c)[i] *= g;
    }
}

std::vector<float> computeFreezeEnvelope (const juce::AudioBuffer<float>& swell, float hold, double sampleRate)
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

    std::vector<float> envelope ((size_t) n);

    for (int s = 0; s < n; ++s)
    {
        // Block centres sit half a block in, which is half a sample off a whole index
        // whenever the block length is odd (44.1 kHz gives 1323 samples).
        const double u = clampTo (((double) s - (double) block / 2.0) / (double) block, 0.0, (double) (numBlocks - 1));
        const int k = (int) u;
        const double a = gains[(size_t) k];
        const double b = gains[(size_t) std::min (k + 1, numBlocks - 1)];
        envelope[(size_t) s] = (float) (a + (b - a) * (u - (double) k));
    }

    return envelope;
}

} // namespace vesperon
