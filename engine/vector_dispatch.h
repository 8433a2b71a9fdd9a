// Run-time dispatch of loops over independent values to the widest vector
// unit the CPU has (AVX-512, AVX2, else the SSE2 baseline). Lanes never mix,
// and no fused multiply-add is formed, so every path gives the same bits.
//
// A dispatched function hands its body, as an always-inline lambda, to
// onVectorUnit; the body is compiled once per unit inside a wrapper built
// for that unit, and one switch on the unit chosen at load time picks the
// wrapper. This works the same in ELF and PE builds (PE has no ifunc, so
// GCC's target_clones is not available there).
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KORVANE_VECTOR_DISPATCH 1
// The AVX-512 intrinsic kernels are compiled in wherever dispatch is.
#define KORVANE_HAS_AVX512_KERNELS 1
#include <immintrin.h>
#else
#define KORVANE_VECTOR_DISPATCH 0
#define KORVANE_HAS_AVX512_KERNELS 0
#endif

// Marks a lambda body for onVectorUnit: it must inline into the wrapper
// of each unit to be compiled for that unit. The body receives the unit as
// a VectorUnitTag; KORVANE_VECTOR_BODY_ON(name) names it, for bodies whose
// lane layout depends on the unit (lanes.h, Lanes4On).
#define KORVANE_VECTOR_BODY_ON(tag) (auto tag) __attribute__((always_inline))
#define KORVANE_VECTOR_BODY KORVANE_VECTOR_BODY_ON()

namespace korvane {

enum class VectorUnit { sse2, avx2, avx512 };

// The unit a body is being compiled for, as a type: decltype(tag)::unit.
template <VectorUnit U>
struct VectorUnitTag {
    static constexpr VectorUnit unit = U;
};

// The widest unit this CPU has (sse2 where dispatch is not built).
VectorUnit detectVectorUnit();

namespace detail {
inline VectorUnit vectorUnitInUse = detectVectorUnit();
} // namespace detail

inline VectorUnit vectorUnit()
{
    return detail::vectorUnitInUse;
}

// Narrows the dispatch to `unit` (never wider than the CPU has) and answers
// the unit now in use; for tests that prove every path gives the same bits.
// Not for use while another thread processes.
VectorUnit limitVectorUnit(VectorUnit unit);

#if KORVANE_VECTOR_DISPATCH
namespace detail {

template <class Body>
__attribute__((noinline, target("avx512f"))) void runOnAvx512(Body body)
{
    body(VectorUnitTag<VectorUnit::avx512>{});
}

template <class Body>
__attribute__((noinline, target("avx2"))) void runOnAvx2(Body body)
{
    body(VectorUnitTag<VectorUnit::avx2>{});
}

template <class Body>
__attribute__((noinline)) void runOnSse2(Body body)
{
    body(VectorUnitTag<VectorUnit::sse2>{});
}

} // namespace detail
#endif

template <class Body>
inline void onVectorUnit(const Body& body)
{
#if KORVANE_VECTOR_DISPATCH
    switch (vectorUnit()) {
    case VectorUnit::avx512:
        return detail::runOnAvx512(body);
    case VectorUnit::avx2:
        return detail::runOnAvx2(body);
    case VectorUnit::sse2:
        break;
    }
    detail::runOnSse2(body);
#else
    body(VectorUnitTag<VectorUnit::sse2>{});
#endif
}

} // namespace korvane
