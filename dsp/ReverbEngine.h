#pragma once

#include "RenderMemory.h"

#include <array>

namespace vesperon
{

// The character of one reverb type.
struct ReverbTypeTuning
{
    float size = 0.58f;        // scales line and diffuser lengths
    float diffusion = 0.86f;   // allpass gain = 0.75 * diffusion
    float dampHz = 11000.0f;   // corner of the one-pole damping inside the loop
    float preDelayMs = 0.0f;
    float modDepthMs = 0.18f;  // line-delay modulation depth
    float modRateHz = 0.9f;    // base rate of the line modulation
    float decayScale = 1.0f;   // decay seconds per second of swell (read by the pipeline)

    // Row of a ReverbType; any index outside 0..7 gives the Plate row.
    static ReverbTypeTuning forType (int type) noexcept;
};

inline constexpr std::array<float, 8> kReverbLineMs { 29.7f, 37.1f, 41.1f, 43.7f, 53.0f, 59.9f, 67.7f, 73.1f };

// Allpass lengths in processing order: row 0 for the left input, row 1 for the right.
inline constexpr std::array<std::array<float, 4>, 2> kReverbDiffuserMs { { { 4.77f, 3.59f, 12.73f, 9.30f },
                                                                          { 4.91f, 3.37f, 13.11f, 8.83f } } };

struct ReverbDelayLine
{
    FloatRun buffer;               // power-of-two ring
    int mask = 0;
    int writeIndex = 0;
    double delaySamples = 1.0;
    double modDepthSamples = 0.0;
    double lfoPhase = 0.0;         // 0..1
    double lfoIncrement = 0.0;     // phase step per sample
    float feedbackGain = 0.0f;
    float dampState = 0.0f;
};

struct ReverbAllpass
{
    FloatRun buffer;
    int length = 1;
    int index = 0;
    float gain = 0.5f;
};

// Pre-delay, four allpass diffusers per input channel and an eight-line modulated,
// damped feedback network mixed through a Hadamard matrix. Fully wet.
class ReverbEngine
{
public:
    ReverbEngine() = default;
    ReverbEngine (const ReverbEngine&) = delete;
    ReverbEngine& operator= (const ReverbEngine&) = delete;

    // Sizes and clears every buffer; must come before process().
    void prepare (double newSampleRate, const ReverbTypeTuning& newTuning, float decaySeconds);

    // In place; state carries on from one call to the next.
    void process (float* left, float* right, int numSamples) noexcept;

    // The same as processing that many samples of silence from a freshly prepared
    // (silent) state: only the line modulation and the write positions move on. Only
    // right after prepare(); the first block then starts at the next sample processed.
    void skipSilence (long long numSamples) noexcept;

    // Every line reads at least this many samples behind its write position, so a block
    // this long can read all its taps before writing any feedback (same result as
    // running sample by sample, but the work vectorises). Blocks are counted from the
    // first sample processed, whatever lengths the calls have: a call that ends inside a
    // block leaves it for the next call to finish, so the output is the same however a
    // signal is split into calls.
    static constexpr int maxBlock = 64;
    int blockSize = 1;

    // Within a block a line's delay moves by hd * (sin (2 pi (p + k i)) - sin (2 pi p)),
    // which splits into the block start's sine and cosine times these per-line tables:
    // cos (2 pi k i) - 1 and sin (2 pi k i) for k = 0 .. maxBlock - 1 (i the LFO step).
    // Only the small offset from the block start is then computed per sample, in floats.
    std::array<std::array<float, maxBlock>, 8> lfoCosMinusOne {};
    std::array<std::array<float, maxBlock>, 8> lfoSin {};
    std::array<double, 8> lfoSlope {};   // the most a line's delay moves in one sample

    // The block under way: samples of it done (0 between blocks) and, per line, the
    // delay at its start (whole samples, and the fraction) and its sine and cosine offsets.
    int blockDone = 0;
    std::array<int, 8> blockWhole {};
    std::array<float, 8> blockFraction {}, blockOffsetBySine {}, blockOffsetByCosine {};

    double sampleRate = 48000.0;
    ReverbTypeTuning tuning;
    std::array<ReverbDelayLine, 8> lines;
    std::array<ReverbAllpass, 4> diffusersLeft;
    std::array<ReverbAllpass, 4> diffusersRight;
    float dampCoef = 0.0f;
    FloatRun preDelayRing;   // interleaved left/right frames
    RenderMemory memory;     // every ring above
    int preDelaySamples = 0;
    int preDelayIndex = 0;

private:
    void startBlock() noexcept;
    void processBlock (float* left, float* right, int startInBlock, int numSamples) noexcept;
};

// Unnormalised Walsh-Hadamard transform in natural order (butterflies of span 1, 2
// and 4), then scaled by 1/sqrt(8). Runs once per sample, so it is spelled out.
inline void hadamard8 (float* v) noexcept
{
    const float a0 = v[0] + v[1], a1 = v[0] - v[1], a2 = v[2] + v[3], a3 = v[2] - v[3];
    const float a4 = v[4] + v[5], a5 = v[4] - v[5], a6 = v[6] + v[7], a7 = v[6] - v[7];
    const float b0 = a0 + a2, b2 = a0 - a2, b1 = a1 + a3, b3 = a1 - a3;
    const float b4 = a4 + a6, b6 = a4 - a6, b5 = a5 + a7, b7 = a5 - a7;
    constexpr float scale = 0.35355338f;
    v[0] = (b0 + b4) * scale;
    v[4] = (b0 - b4) * scale;
    v[1] = (b1 + b5) * scale;
    v[5] = (b1 - b5) * scale;
    v[2] = (b2 + b6) * scale;
    v[6] = (b2 - b6) * scale;
    v[3] = (b3 + b7) * scale;
    v[7] = (b3 - b7) * scale;
}

} // namespace vesperon
