// Deterministic noise for the textures: an integer hash of the lattice point
// and a seed, so every run (and every machine) draws the same grain.
#pragma once

#include <cstdint>

namespace editor_art {

std::uint32_t hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed);

// Uniform in [0, 1) at an integer lattice point.
double lattice(int x, int y, std::uint32_t seed);

// Smooth value noise in [-1, 1]: 1D along x (one independent curve per
// `line`), and 2D.
double valueNoise(double x, int line, std::uint32_t seed);
double valueNoise(double x, double y, std::uint32_t seed);

// Distances from (x, y) to the nearest and second-nearest of one jittered
// point per unit cell (cellular noise), in cell units.
struct CellDistances {
    double nearest, second;
};
CellDistances cellDistances(double x, double y, std::uint32_t seed);

} // namespace editor_art
