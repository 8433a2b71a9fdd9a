// The engine's memoryless shaping functions and its first-order high-pass
// step. Written exactly in the evaluation order that defines the sound.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/lanes.h"

namespace korvane {

// Added at fixed points of the chain so that no recursive state decays into
// denormal numbers (flush-to-zero, which processing also sets, catches the
// few paths where the offset alone does not; see float_mode.h).
inline constexpr double kEpsilon = 1e-16;

// First-order high-pass: zero at DC, unity at Nyquist, -3 dB at the corner
// that designOnePole put into c.
template <class T>
inline T onePoleHighPass(T c, T& s, T x)
{
    const T d = s - x;
    const T v = c * d;
    const T y = x - v;
    s = (d + v) - y;
    return y;
}

inline double absValue(double x) { return std::fabs(x); }
template <class V>
    requires(sizeof(V) > sizeof(double))
inline V absValue(V x)
{
    using Bits = decltype(x < 0.0);
    return std::bit_cast<V>(std::bit_cast<Bits>(x) & std::numeric_limits<int64_t>::max());
}

// r with its sign flipped where u < 0, done on the sign bit: the same bits
// as -r, but no branch to mispredict on the random signs of a near-silent
// signal.
inline double negateWhereNegative(double r, double u)
{
    const uint64_t flip = static_cast<uint64_t>(u < 0.0) << 63;
    return std::bit_cast<double>(std::bit_cast<uint64_t>(r) ^ flip);
}
template <class V>
    requires(sizeof(V) > sizeof(double))
inline V negateWhereNegative(V r, V u)
{
    using Bits = decltype(u < 0.0);
    const Bits flip = (u < 0.0) & std::numeric_limits<int64_t>::min();
    return std::bit_cast<V>(std::bit_cast<Bits>(r) ^ flip);
}

// a, or limit where a is above it. Done on the bits, like
// negateWhereNegative: a branch here would keep loops from vectorising.
inline double atMost(double a, double limit)
{
    const uint64_t above = static_cast<uint64_t>(0) - static_cast<uint64_t>(a > limit);
    return std::bit_cast<double>((std::bit_cast<uint64_t>(a) & ~above) | (std::bit_cast<uint64_t>(limit) & above));
}
template <class V>
    requires(sizeof(V) > sizeof(double))
inline V atMost(V a, double limit)
{
    using Bits = decltype(a > limit);
    const Bits above = a > limit;
    return std::bit_cast<V>((std::bit_cast<Bits>(a) & ~above) | (std::bit_cast<Bits>(V{} + limit) & above));
}

// Above this magnitude the saturator's formula cancels to nothing (and from
// about 1e154 it overflows into NaN), while its value is k to within a few
// parts in 1e10: larger inputs are taken as this one. No input the chain
// lets through reaches it with parameters in 0..1 (those stay below about
// 1e8), so every such output is the formula's.
inline constexpr double kSaturatorLimit = 1e10;

// Rational soft saturator: odd, slope 1 at 0, approaching +-k and never
// reaching it. k2 is k*k, passed as its own constant so no per-sample
// product is needed.
template <class T>
inline T saturate(T u, double k, double k2)
{
    const T a = atMost(absValue(u), kSaturatorLimit);
    const T den = a * k + a * k + a * a + a * a + a * a + k2;
    const T r = a + (((-a - a) + k) - a) * (a * a) * (1.0 / den);
    return negateWhereNegative(r, u);
}

// Two-sided hard clip without branches: lo below lo, hi above hi.
template <class T>
inline T hardClip(T u, double lo, double hi)
{
    return ((absValue(u - lo) + lo + hi) - absValue(u - hi)) * 0.5;
}

// plain::toSample: the output in the host's sample type, where a float that
// rounds to infinity becomes the largest float of its sign instead (the
// cabinet's post-pass reads the output back into its resampler's states).
// An infinity's bits less one are that float's. On the bits: under GCC's
// default trapping math a comparison of doubles stays a branch, and the
// loops that write the output would no longer vectorise.
template <class Sample>
inline Sample toSample(double y)
{
    if constexpr (std::is_same_v<Sample, float>) {
        const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(y));
        return std::bit_cast<float>(bits - static_cast<uint32_t>((bits & 0x7fffffffu) == 0x7f800000u));
    } else {
        return y;
    }
}

} // namespace korvane
