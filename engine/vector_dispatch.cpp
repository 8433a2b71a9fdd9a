#include "engine/vector_dispatch.h"

namespace korvane {

VectorUnit detectVectorUnit()
{
#if KORVANE_VECTOR_DISPATCH
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return VectorUnit::avx512;
    if (__builtin_cpu_supports("avx2"))
        return VectorUnit::avx2;
#endif
    return VectorUnit::sse2;
}

VectorUnit limitVectorUnit(VectorUnit unit)
{
    const VectorUnit widest = detectVectorUnit();
    detail::vectorUnitInUse = unit < widest ? unit : widest;
    return detail::vectorUnitInUse;
}

} // namespace korvane
