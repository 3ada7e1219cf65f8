#include "VesperonProcessor.h"

#include <algorithm>
#include <cmath>

namespace vesperon
{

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
                hostBpm.store (*bpm);

            if (const auto sig = position->getTimeSignature())
            {
                hostTimeSignatureNumerator.store (std::max (sig->numerator, 1));
                hostTimeSignatureDenominator.store (std::max (sig->denominator, 1));
            }
        }
    }

    hostPositionKnown.store (positionKnown);

    {
        // Refers to the host's channel memory; fewer than 32 channels need no allocation.
        const int captureChannels = std::min (juce::jlimit (1, 2, ins), channelsInBuffer);
        const juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), std::max (captureChannels, 0), n);
        const auto* capture = parameterCache.values[row::captureOn];
        const bool armed = capture != nullptr && capture->load() >= 0.5f;
        inputCapture.process (view, n, armed, positionKnown, playing);
    }

    for (int c = ins; c < std::min (outs, channelsInBuffer); ++c)
    {
        if (ins == 1)
            buffer.copyFrom (c, 0, buffer, 0, 0, n);
        else
            buffer.clear (c, 0, n);
    }

    if (previewStopRequested.exchange (false))
        previewPlaying.store (false);

    if (previewStartRequested.exchange (false))
    {
        previewPosition.store (0);
        previewPlaying.store (true);
    }

    if (! previewPlaying.load())
        return;

    const juce::SpinLock::ScopedTryLockType lock (previewLock);

    if (! lock.isLocked() || previewSource == nullptr)
        return;

    const auto& swell = previewSource->swell;
    const auto& phrase = previewSource->phrase;
    const int s = swell.getNumSamples();
    const int t = s + phrase.getNumSamples();
    const int mixChannels = std::min (outs, channelsInBuffer);
    int p = previewPosition.load();
    int i = 0;

    // Runs of consecutive samples from one source buffer, each added in one vector
    // operation; the result is the same as mixing sample by sample.
    while (i < n)
    {
        if (p >= t)
        {
            if (! previewLoop.load() || t == 0)
            {
                previewPlaying.store (false);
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
                juce::FloatVectorOperations::add (buffer.getWritePointer (c, i),
                                                  source.getReadPointer (std::min (c, std::min (1, sourceChannels - 1)), offset),
                                                  run);

        i += run;
        p += run;
    }

    previewPosition.store (p);
}

} // namespace vesperon
