#include "VesperonProcessor.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace vesperon
{

namespace
{
    // dest += src. Built for the widest vector unit the machine has (chosen once, when
    // the module loads): the preview streams through a render that is not in the cache,
    // and the plain SSE loop would cost twice what the host's own copy of the block does.
    // Not in sanitizer builds, for the reason given with VESPERON_WIDE_VECTORS.
   #if defined(__x86_64__) && defined(__GNUC__) && ! defined(VESPERON_DSP_SANITIZED)
    __attribute__ ((target_clones ("avx512f", "avx2", "default")))
   #endif
    void addInto (float* __restrict dest, const float* __restrict src, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] += src[i];
    }
}

void VesperonProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    const int channelsInBuffer = buffer.getNumChannels();

    bool positionKnown = false;
    bool playing = false;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            positionKnown = true;
            playing = position->getIsPlaying();

            // A non-finite tempo would reach the render and never compare equal.
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 1.0)
                hostBpm.store (*bpm, std::memory_order_relaxed);

            if (const auto sig = position->getTimeSignature())
            {
                hostTimeSignatureNumerator.store (std::max (sig->numerator, 1), std::memory_order_relaxed);
                hostTimeSignatureDenominator.store (std::max (sig->denominator, 1), std::memory_order_relaxed);
            }
        }
    }

    // Independent values that readers only ever load: relaxed stores are plain moves,
    // where the default ordering would cost a locked instruction each per block.
    hostPositionKnown.store (positionKnown, std::memory_order_relaxed);

    {
        // Refers to the host's channel memory; fewer than 32 channels need no allocation.
        const int captureChannels = std::min (juce::jlimit (1, 2, ins), channelsInBuffer);
        const juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), std::max (captureChannels, 0), n);
        const auto* capture = parameterCache.values[row::captureOn];
        const bool armed = capture != nullptr && capture->load (std::memory_order_relaxed) >= 0.5f;
        inputCapture.process (view, n, armed, positionKnown, playing);
    }

    for (int c = ins; c < std::min (outs, channelsInBuffer); ++c)
    {
        if (ins == 1)
            buffer.copyFrom (c, 0, buffer, 0, 0, n);
        else
            buffer.clear (c, 0, n);
    }

    // Each request is consumed exactly once by the exchange; the load in front of it
    // keeps the locked instruction off the blocks where nothing was asked.
    if (previewStopRequested.load (std::memory_order_relaxed) && previewStopRequested.exchange (false))
        previewPlaying.store (false, std::memory_order_release);

    if (previewStartRequested.load (std::memory_order_relaxed) && previewStartRequested.exchange (false))
    {
        previewPosition.store (0, std::memory_order_relaxed);
        previewPlaying.store (true, std::memory_order_release);
    }

    if (! previewPlaying.load (std::memory_order_relaxed))
        return;

    const juce::SpinLock::ScopedTryLockType lock (previewLock);

    if (! lock.isLocked() || previewSource == nullptr)
        return;

    const auto& swell = previewSource->swell;
    const auto& phrase = previewSource->phrase;
    const int s = swell.getNumSamples();
    const int t = s + phrase.getNumSamples();
    const int mixChannels = std::min (outs, channelsInBuffer);
    int p = previewPosition.load (std::memory_order_relaxed);
    int i = 0;

    // Runs of consecutive samples from one source buffer, each added in one vector
    // operation; the result is the same as mixing sample by sample.
    while (i < n)
    {
        if (p >= t)
        {
            if (! previewLoop.load (std::memory_order_relaxed) || t == 0)
            {
                previewPlaying.store (false, std::memory_order_release);
                break;
            }

            p = 0;
        }

        const bool inSwell = p < s;
        const auto& source = inSwell ? swell : phrase;
        const int offset = inSwell ? p : p - s;
        const int run = std::min (n - i, (inSwell ? s : t) - p);
        const int sourceChannels = source.getNumChannels();

        if (sourceChannels > 0)
            for (int c = 0; c < mixChannels; ++c)
                addInto (buffer.getWritePointer (c, i),
                         source.getReadPointer (std::min (c, std::min (1, sourceChannels - 1)), offset),
                         run);

        i += run;
        p += run;
    }

    previewPosition.store (p, std::memory_order_relaxed);
}

} // namespace vesperon
