// KORVANE_TEST_VECTOR_UNIT=sse2 or avx2 runs the tests of this program on
// that vector unit instead of the widest the CPU has, so that CI proves the
// paths that other machines take (the 32-bit Windows DLL always takes
// SSE2). A unit the CPU lacks fails the run rather than test less than
// asked.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/vector_dispatch.h"

namespace {

const bool applied = [] {
    const char* wanted = std::getenv("KORVANE_TEST_VECTOR_UNIT");
    if (wanted == nullptr || *wanted == '\0')
        return false;
    using korvane::VectorUnit;
    const struct {
        const char* name;
        VectorUnit unit;
    } units[] = {{"sse2", VectorUnit::sse2}, {"avx2", VectorUnit::avx2}, {"avx512", VectorUnit::avx512}};
    for (const auto& u : units) {
        if (std::strcmp(wanted, u.name) != 0)
            continue;
        if (korvane::limitVectorUnit(u.unit) != u.unit) {
            std::fprintf(stderr, "KORVANE_TEST_VECTOR_UNIT=%s: this CPU lacks that unit\n", wanted);
            std::exit(1);
        }
        return true;
    }
    std::fprintf(stderr, "KORVANE_TEST_VECTOR_UNIT=%s: not sse2, avx2 or avx512\n", wanted);
    std::exit(1);
}();

} // namespace
