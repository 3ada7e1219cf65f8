#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace vesperon
{

// The first frames of a phrase file, at most `seconds` of them, and their rate: its
// first channel, and its second when it has two or more, as the framework's readers
// scale them. The file is read as the format that claims its name reads it (WAV, AIFF,
// FLAC or Ogg Vorbis), opened only when it is a regular file: a FIFO or device named
// like an audio file would block. False when it is no regular file, no format reads
// it, its rate is none a phrase file has (8 to 768 kHz) or it holds no frame; then
// audio and rate hold nothing of use. Runs wholly on the caller's thread.
bool readPhraseFile (const juce::File& file, double seconds, juce::AudioBuffer<float>& audio, double& rate);

} // namespace vesperon
