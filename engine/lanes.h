// Values side by side, for work that the chain can do on several
// independent values at once. The compiler maps each type to the vector unit
// that the calling function is built for (Lanes8: one AVX-512 register, two
// AVX or four SSE2 ones; Lanes2: one SSE2 register); each lane gets exactly
// the scalar operations.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/vector_dispatch.h"

namespace korvane {

using Lanes8 = double __attribute__((vector_size(64)));
using LaneBits8 = int64_t __attribute__((vector_size(64)));
using Lanes4 = double __attribute__((vector_size(32)));
using Lanes2 = double __attribute__((vector_size(16)));

// Four lanes as two SSE2 registers, for a unit that has no 32-byte ones.
// GCC keeps a Lanes4 there in memory whenever single lanes are read or
// written, so that every step of a recurrence stores lanes one at a time
// and reloads them as a vector, and waits for the stores to be forwarded.
// Two halves of a native width stay in registers.
struct Lanes2x2 {
    Lanes2 lo, hi;

    friend Lanes2x2 operator+(Lanes2x2 a, Lanes2x2 b) { return {a.lo + b.lo, a.hi + b.hi}; }
    friend Lanes2x2 operator-(Lanes2x2 a, Lanes2x2 b) { return {a.lo - b.lo, a.hi - b.hi}; }
    friend Lanes2x2 operator*(Lanes2x2 a, Lanes2x2 b) { return {a.lo * b.lo, a.hi * b.hi}; }
};

// Four lanes in the form that suits unit U.
template <VectorUnit U>
using Lanes4On = std::conditional_t<U == VectorUnit::sse2, Lanes2x2, Lanes4>;

// Lanes from and to memory of any alignment (lanes in order: a Lanes2x2 is
// its low half, then its high half).
template <class L>
[[gnu::always_inline]] inline L loadLanes(const double* p)
{
    L v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class L>
[[gnu::always_inline]] inline void storeLanes(double* p, const L& v)
{
    std::memcpy(p, &v, sizeof v);
}

[[gnu::always_inline]] inline double lane(const Lanes2x2& v, int i)
{
    return i < 2 ? v.lo[i] : v.hi[i - 2];
}
template <class L>
[[gnu::always_inline]] inline double lane(const L& v, int i)
{
    return v[i];
}

// Lanes {a, b, c, d}.
template <class L>
[[gnu::always_inline]] inline L lanesOf(double a, double b, double c, double d)
{
    if constexpr (std::is_same_v<L, Lanes2x2>)
        return {Lanes2{a, b}, Lanes2{c, d}};
    else
        return L{a, b, c, d};
}

// Four lanes from two halves, and half h (0: lanes 0 and 1) of four.
template <class L>
[[gnu::always_inline]] inline L joinHalves(Lanes2 lo, Lanes2 hi)
{
    if constexpr (std::is_same_v<L, Lanes2x2>)
        return {lo, hi};
    else
        return __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
}

template <int H, class L>
[[gnu::always_inline]] inline Lanes2 halfOf(const L& v)
{
    if constexpr (std::is_same_v<L, Lanes2x2>)
        return H == 0 ? v.lo : v.hi;
    else if constexpr (H == 0)
        return __builtin_shufflevector(v, v, 0, 1);
    else
        return __builtin_shufflevector(v, v, 2, 3);
}

} // namespace korvane
