#include "Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

namespace vesperon
{

namespace
{
    struct SoxrDeleter
    {
        void operator() (soxr_t s) const noexcept { soxr_delete (s); }
    };

    using Soxr = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

    void silence (float* const* out, int outLength, int channels, size_t from) noexcept
    {
        for (int c = 0; c < channels; ++c)
            std::fill (out[c] + from, out[c] + outLength, 0.0f);
    }
}

bool resampleBandLimited (const float* const* in, int inLength, double inRate,
                          float* const* out, int outLength, double outRate, int channels)
{
    if (channels <= 0 || outLength <= 0)
        return true;

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    const Soxr resampler (soxr_create (inRate, outRate, (unsigned) channels, &error, &io, &quality, &runtime));

    if (resampler == nullptr || error != nullptr)
    {
        silence (out, outLength, channels, 0);
        return false;
    }

    std::vector<const float*> inputs ((size_t) channels);
    std::vector<float*> outputs ((size_t) channels);
    size_t consumed = 0, produced = 0;
    const auto wanted = (size_t) outLength;
    const auto available = (size_t) std::max (0, inLength);

    // soxr aligns its output with the input's start itself: what it holds back is the
    // filter's look-ahead, which the end-of-input call below hands out. It takes only as
    // much input as the output space needs, so a cut output costs only its own share.
    while (produced < wanted)
    {
        for (int c = 0; c < channels; ++c)
        {
            inputs[(size_t) c] = in[c] + consumed;
            outputs[(size_t) c] = out[c] + produced;
        }

        const bool flushing = consumed >= available;
        size_t used = 0, made = 0;
        error = soxr_process (resampler.get(), flushing ? nullptr : inputs.data(), flushing ? 0 : available - consumed, &used,
                              outputs.data(), wanted - produced, &made);

        if (error != nullptr)
        {
            silence (out, outLength, channels, 0);
            return false;
        }

        consumed += used;
        produced += made;

        if (made == 0 && (flushing || used == 0))
        {
            if (flushing)
                break;

            consumed = available;   // no progress on input: let the flush finish it
        }
    }

    // The filter's ring-out may end a sample short of the length we keep.
    silence (out, outLength, channels, produced);
    return true;
}

} // namespace vesperon
