#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The library's pow, exp2 and tanh cost a hundred instructions or more each; the swell
// modules call them once per sample. These stay branch-free, so loops over them can
// vectorise, and hold the precision the modules need.

namespace detail
{
    inline std::int64_t bitsOf (double x) noexcept { std::int64_t b; std::memcpy (&b, &x, sizeof b); return b; }
    inline double doubleOf (std::int64_t b) noexcept { double x; std::memcpy (&x, &b, sizeof x); return x; }
    inline std::int32_t bitsOf (float x) noexcept { std::int32_t b; std::memcpy (&b, &x, sizeof b); return b; }
    inline float floatOf (std::int32_t b) noexcept { float x; std::memcpy (&x, &b, sizeof x); return x; }

    // Adding this rounds a double of magnitude below 2^51 to a whole number, which then
    // sits in the low bits of the sum.
    constexpr double roundingShift = 6755399441055744.0;   // 1.5 * 2^52
}

// 2^y, relative error below 1e-15; y is held to [-1022, 1023].
inline double exp2Fast (double y) noexcept
{
    y = std::min (std::max (y, -1022.0), 1023.0);
    const double shifted = y + detail::roundingShift;
    const double whole = shifted - detail::roundingShift;
    const std::int64_t k = detail::bitsOf (shifted) - detail::bitsOf (detail::roundingShift);
    const double t = (y - whole) * 0.6931471805599453;   // |t| <= ln 2 / 2

    // e^t to the 13th power (the next term is below 1e-17).
    const double p = 1.0 + t * (1.0 + t * (0.5 + t * (1.0 / 6.0 + t * (1.0 / 24.0 + t * (1.0 / 120.0 + t * (1.0 / 720.0
                     + t * (1.0 / 5040.0 + t * (1.0 / 40320.0 + t * (1.0 / 362880.0 + t * (1.0 / 3628800.0
                     + t * (1.0 / 39916800.0 + t * (1.0 / 479001600.0 + t * (1.0 / 6227020800.0)))))))))))));

    return p * detail::doubleOf ((std::int64_t) ((std::uint64_t) (k + 1023) << 52));
}

// log2 (x) for a positive, finite, normal x; absolute error below 1e-15.
inline double log2Fast (double x) noexcept
{
    const std::int64_t bits = detail::bitsOf (x);
    std::int64_t exponent = (std::int64_t) (((std::uint64_t) bits >> 52) & 0x7ff) - 1023;   // logical shifts vectorise
    double m = detail::doubleOf ((bits & 0xfffffffffffffLL) | 0x3ff0000000000000LL);   // [1, 2)
    const bool high = m > 1.4142135623730951;
    m *= high ? 0.5 : 1.0;
    exponent += (std::int64_t) high;

    // ln m = 2 atanh s, s = (m - 1) / (m + 1), |s| <= 0.1716.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    const double series = 1.0 + s2 * (1.0 / 3.0 + s2 * (1.0 / 5.0 + s2 * (1.0 / 7.0 + s2 * (1.0 / 9.0 + s2 * (1.0 / 11.0
                          + s2 * (1.0 / 13.0 + s2 * (1.0 / 15.0 + s2 * (1.0 / 17.0 + s2 * (1.0 / 19.0)))))))));

    const double e = detail::doubleOf (detail::bitsOf (detail::roundingShift) + exponent) - detail::roundingShift;
    return e + 2.0 * s * series * 1.4426950408889634;
}

// x^e for x in [0, 1] and e > 0, as the swell curves use it: relative error below 1e-13
// (0 stays 0; results below 2^-1022 come out as that).
inline double powUnit (double x, double e) noexcept
{
    return exp2Fast (e * log2Fast (std::max (x, 2.2250738585072014e-308))) * (double) (x > 0.0);
}

// tanh in single precision, within 3e-7 of the library's (absolute; relative near 0).
inline float tanhFast (float x) noexcept
{
    const float a = std::min (std::abs (x), 10.0f);   // tanh (10) rounds to 1 in single precision

    // Below 0.625 an odd polynomial.
    const float z = x * x;
    const float small = x + x * z * ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z
                                       + 1.33314422036e-1f) * z - 3.33332819422e-1f);

    // Above, 1 - 2 / (e^2a + 1), with e^2a = 2^k e^r.
    const float y = 2.0f * a * 1.44269504089f;
    const float shift = 12582912.0f;   // 1.5 * 2^23: rounds to a whole number
    const float whole = (y + shift) - shift;
    const float r = (y - whole) * 0.69314718056f;
    const float er = ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r
                        + 1.6666665459e-1f) * r + 5.0000001201e-1f) * r * r + r) + 1.0f;
    const float e2a = er * detail::floatOf ((std::int32_t) ((std::uint32_t) ((std::int32_t) whole + 127) << 23));
    const float large = std::copysign (1.0f - 2.0f / (e2a + 1.0f), x);

    return a < 0.625f ? small : large;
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
