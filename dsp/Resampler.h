#pragma once

namespace vesperon
{

// Band-limited change of rate for whole buffers, through the sox resampler (high
// quality, linear phase, one thread, so a render stays deterministic). Content above
// the lower of the two Nyquist frequencies is removed instead of folding back.
//
// Writes exactly outLength samples to each of the `channels` outputs from inLength
// samples of each input. Output sample 0 sits at input time 0 (the filter's delay is
// taken out), and input past its end counts as silence, so the outputs end with the
// filter's ring-out of the last input samples. False when the resampler could not be
// set up; the outputs are then silent.
bool resampleBandLimited (const float* const* in, int inLength, double inRate,
                          float* const* out, int outLength, double outRate, int channels);

} // namespace vesperon
