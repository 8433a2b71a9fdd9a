// Coefficient design for the engine's first-order, shelving and peaking
// sections. Pure functions of frequency, gain and rate, returning the
// coefficients; the only place where tan, pow and cos run. The engine
// (preamp_engine.cpp) feeds them its parameters and stores the results,
// which the processing code reads.
#pragma once

#include <complex>

#include "engine/coefficients.h"

namespace korvane {

// Coefficient of the first-order high-pass step, -3 dB at f.
double designOnePole(double f, double fs);
// Low shelf: x + (mu - 1) * a0 (1 + z^-1) / (1 - gamma z^-1) x.
ShelfCoefs designLowShelf(double gainDb, double f, double fs);
// High shelf: x + (mu - 1) * a0 (1 - z^-1) / (1 - gamma z^-1) x.
ShelfCoefs designHighShelf(double gainDb, double f, double fs);
// Peaking: x + (mu - 1) * 2 a0 (1 - z^-2) / (1 - 2 gamma z^-1 + 2 beta z^-2) x.
PeakCoefs designPeak(double gainDb, double q, double f, double fs);

// The complex response at f (rate fs) of a section with these
// coefficients, from the transfer functions above: for tests and plots,
// never the audio path.
std::complex<double> lowShelfResponse(const ShelfCoefs& c, double f, double fs);
std::complex<double> highShelfResponse(const ShelfCoefs& c, double f, double fs);
std::complex<double> peakResponse(const PeakCoefs& c, double f, double fs);

} // namespace korvane
