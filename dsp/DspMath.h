#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

// Loops that carry a render's weight are also built for AVX2 and picked once, when the
// program loads. Not for FMA: fused products round differently, and a render must come
// out the same on every machine. Function clones are resolved while the loader runs,
// before a sanitizer runtime is ready, so instrumented builds go without them (clang 14
// names its sanitizers only through __has_feature).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
 #define VESPERON_DSP_SANITIZED 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
  #define VESPERON_DSP_SANITIZED 1
 #endif
#endif

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(VESPERON_DSP_SANITIZED)
 #define VESPERON_WIDE_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define VESPERON_WIDE_VECTORS
#endif

namespace vesperon
{

// Equality within one epsilon of the larger magnitude (JUCE 7's approximatelyEqual
// scales by the larger value instead, so it fails for negative numbers).
template <typename Type>
bool nearlyEqual (Type a, Type b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return std::equal_to<Type>() (a, b);

    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<Type>::min()
        || diff <= std::numeric_limits<Type>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// Rounds half away from zero into 64 bits; the caller keeps the value in range.
inline long long roundHalfAway (double x) noexcept
{
    return (long long) (x < 0.0 ? x - 0.5 : x + 0.5);
}

// floor() into an int without the library call; exact for |x| < 2^31.
inline int floorToInt (double x) noexcept
{
    const int i = (int) x;
    return (x < (double) i) ? i - 1 : i;
}

// sin (2 pi x) for x in [-0.5, 0.5], error below 1e-9: the Taylor series to the 19th
// power, which needs no branches, so loops over it vectorise. The reverb lines and the
// chorus evaluate one per sample, where the library sine dominated the render's cost.
inline double sinTwoPiCentred (double x) noexcept
{
    const double t = x * 6.283185307179586;
    const double t2 = t * t;
    return t * (1.0 + t2 * (-1.0 / 6.0 + t2 * (1.0 / 120.0 + t2 * (-1.0 / 5040.0 + t2 * (1.0 / 362880.0
           + t2 * (-1.0 / 39916800.0 + t2 * (1.0 / 6227020800.0 + t2 * (-1.0 / 1307674368000.0
           + t2 * (1.0 / 355687428096000.0 + t2 * (-1.0 / 121645100408832000.0))))))))));
}

// sin (2 pi phase) for a phase in [0, 1).
inline double sinTwoPi (double phase) noexcept
{
    return sinTwoPiCentred (phase >= 0.5 ? phase - 1.0 : phase);
}

// Successive values of sin (2 pi (start + i * step)) for i = 0, 1, 2, ...: one rotation
// per value instead of a sine, anchored afresh on the exact sine every 1024 values so
// that rounding never builds up (the error stays below 1e-12). Start and step in cycles,
// both finite.
class SineSequence
{
public:
    SineSequence (double startCycles, double stepCycles) noexcept
        : start (startCycles), step (stepCycles),
          stepCos (std::cos (6.283185307179586 * stepCycles)), stepSin (std::sin (6.283185307179586 * stepCycles))
    {
        anchor();
    }

    double next() noexcept
    {
        const double value = sine;

        if (++sinceAnchor == anchorEvery)
        {
            anchored += anchorEvery;
            anchor();
        }
        else
        {
            const double rotated = sine * stepCos + cosine * stepSin;
            cosine = cosine * stepCos - sine * stepSin;
            sine = rotated;
        }

        return value;
    }

private:
    static constexpr int anchorEvery = 1024;

    static double fraction (double x) noexcept { return x - std::floor (x); }

    void anchor() noexcept
    {
        const double phase = fraction (start + (double) anchored * step);
        sine = sinTwoPi (phase);
        cosine = sinTwoPi (fraction (phase + 0.25));
        sinceAnchor = 0;
    }

    double start, step, stepCos, stepSin;
    double sine = 0.0, cosine = 1.0;
    long long anchored = 0;
    int sinceAnchor = 0;
};

} // namespace vesperon
