/*
 * Builds all noise from one integer hash. hash chains the mix finaliser through the seed, b and a,
 * and lattice scales the result to [0, 1). The value-noise and cellular functions read lattice
 * values at the integer points around the sample. Only integer arithmetic feeds the hash, so each
 * result depends only on the arguments.
 */
#include "tools/editor_art/noise.h"

#include <cmath>

namespace editor_art {

namespace {

// A 32-bit finaliser with low bias (the "lowbias32" constants).
std::uint32_t mix(std::uint32_t x)
{
    // Alternating xor-shifts and odd multiplications spread every input bit over the whole word.
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

double smooth(double t)
{
    // Smoothstep gives 0 at 0 and 1 at 1, with zero slope at both ends, so the curves have no
    // kinks at lattice points. At t = 0.5 it gives 0.5.
    return t * t * (3.0 - 2.0 * t);
}

double signedLattice(int x, int y, std::uint32_t seed)
{
    // Maps [0, 1) onto [-1, 1).
    return 2.0 * lattice(x, y, seed) - 1.0;
}

} // namespace

std::uint32_t hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed)
{
    // Each of seed, b and a passes through its own mix, so swapping a and b gives a different
    // hash.
    return mix(a ^ mix(b ^ mix(seed)));
}

double lattice(int x, int y, std::uint32_t seed)
{
    // Dividing by 2^32 keeps even the largest hash, 4294967295, just under 1.
    return hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) * (1.0 / 4294967296.0);
}

double valueNoise(double x, int line, std::uint32_t seed)
{
    // floor rather than truncation, so x = -0.3 falls in cell -1 with t from 0.7.
    const double fx = std::floor(x);
    const int ix = static_cast<int>(fx);
    const double t = smooth(x - fx);
    const double a = signedLattice(ix, line, seed), b = signedLattice(ix + 1, line, seed);
    return a + (b - a) * t;
}

double valueNoise(double x, double y, std::uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = signedLattice(ix, iy, seed), b = signedLattice(ix + 1, iy, seed);
    const double c = signedLattice(ix, iy + 1, seed), d = signedLattice(ix + 1, iy + 1, seed);
    const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

CellDistances cellDistances(double x, double y, std::uint32_t seed)
{
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    double d1 = 1e9, d2 = 1e9;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i, gy = cy + j;
            // The y offset uses the seed xored with a constant, so it does not repeat the x offset
            // of the same cell.
            const double px = gx + lattice(gx, gy, seed), py = gy + lattice(gx, gy, seed ^ 0x9e3779b9u);
            const double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            // A closer point pushes the old nearest into second place, which keeps the two
            // distances ordered.
            if (d < d1) {
                d2 = d1;
                d1 = d;
            } else if (d < d2) {
                d2 = d;
            }
        }
    }
    return {d1, d2};
}

} // namespace editor_art
