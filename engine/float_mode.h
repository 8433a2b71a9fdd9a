// The floating-point environment of one engine call (processing, a
// parameter change, a rate change).
//
// The host's thread comes with whatever the host set: a rounding mode
// other than to-nearest would change every result, and an unmasked
// invalid-operation exception would trap on the comparison that cleans a
// NaN input. For the duration of the call the control register is set to
// round to nearest with every exception masked, and the host's settings
// come back on the way out (the 32-bit build does the same for the x87
// control word, which its calling convention still uses for returning
// floats).
//
// Denormals are flushed as well. The 1e-16 offsets keep most recursive
// states away from denormal numbers, but not all: Korvane's hard
// clippers round a near-silent signal to exact zeros, and allpass and
// high-pass states fed with zeros decay into the denormal range, where each
// operation costs many times more. A processor then gets slower on silence
// than on signal. Flushing them changes no output sample: every path to the
// output adds 1e-16 or a normal-sized value, which absorbs anything below
// the smallest normal double.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define KORVANE_HAS_MXCSR 1
#endif

namespace korvane {

class EngineFloatMode {
public:
#if defined(KORVANE_HAS_MXCSR)
    EngineFloatMode() : savedCsr(_mm_getcsr())
    {
        // Keep only the sticky exception flags; rounding bits 0 = nearest.
        _mm_setcsr((savedCsr & kExceptionFlags) | kAllMasked | kFlushToZero | kDenormalsAreZero);
#if defined(__i386__)
        __asm__ volatile("fnstcw %0" : "=m"(savedX87));
        const unsigned short nearestAllMasked = static_cast<unsigned short>((savedX87 & ~0x0C3Fu) | 0x003Fu);
        __asm__ volatile("fldcw %0" : : "m"(nearestAllMasked));
#endif
    }
    ~EngineFloatMode()
    {
#if defined(__i386__)
        __asm__ volatile("fldcw %0" : : "m"(savedX87));
#endif
        _mm_setcsr(savedCsr);
    }
#else
    EngineFloatMode() = default;
#endif
    EngineFloatMode(const EngineFloatMode&) = delete;
    EngineFloatMode& operator=(const EngineFloatMode&) = delete;

private:
#if defined(KORVANE_HAS_MXCSR)
    static constexpr unsigned kExceptionFlags = 0x003F;
    static constexpr unsigned kAllMasked = 0x1F80;
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned savedCsr;
#if defined(__i386__)
    unsigned short savedX87 = 0;
#endif
#endif
};

} // namespace korvane
