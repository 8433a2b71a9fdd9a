#include "engine/filter_design.h"

#include <cmath>


namespace korvane {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Parameter values far outside 0..1 would ask for designs that are not
// stable or not finite; those are brought to the nearest one that is, and
// every other design is exactly the formula's.
//
// A corner at or below 0 Hz, or at or above half the rate, turns the sign
// of tan and puts the pole outside the unit circle: just inside instead.
double stableCorner(double f, double fs)
{
    if (!(f > 0.0))
        return fs * 1e-9;
    if (!(f < 0.5 * fs))
        return 0.5 * fs * (1.0 - 1e-9);
    return f;
}

// Beyond +-1000 dB a section's gain, times the two others', overflows the
// states that follow it; no value from 0 to about 30 comes near.
constexpr double kMaxSectionDb = 1000.0;

double dbToGain(double gainDb)
{
    const double g = gainDb > kMaxSectionDb ? kMaxSectionDb : (gainDb < -kMaxSectionDb ? -kMaxSectionDb : gainDb);
    return std::pow(10.0, 0.05 * g);
}

} // namespace

double designOnePole(double f, double fs)
{
    const double k = std::tan(kPi * stableCorner(f, fs) / fs);
    return -(k * 1.0 / (k + 1.0));
}

ShelfCoefs designLowShelf(double gainDb, double f, double fs)
{
    const double mu = dbToGain(gainDb);
    const double delta = std::tan(kPi * stableCorner(f, fs) / fs) * (4.0 / (mu + 1.0));
    const double gamma = (1.0 - delta) / (1.0 + delta);
    return {(1.0 - gamma) * 0.5, gamma, mu};
}

ShelfCoefs designHighShelf(double gainDb, double f, double fs)
{
    const double mu = dbToGain(gainDb);
    const double delta = std::tan(kPi * stableCorner(f, fs) / fs) * (mu + 1.0) * 0.25;
    const double gamma = (1.0 - delta) / (1.0 + delta);
    return {(1.0 + gamma) * 0.5, gamma, mu};
}

PeakCoefs designPeak(double gainDb, double q, double f, double fs)
{
    const double mu = dbToGain(gainDb);
    const double zeta = 4.0 / (mu + 1.0);
    const double theta = kTwoPi * f / fs;
    const double u = zeta * std::tan(theta / (2.0 * q));
    const double beta = 0.5 * (1.0 - u) / (1.0 + u);
    const double gamma = (0.5 + beta) * std::cos(theta);
    return {(0.5 - beta) * 0.5, beta, gamma, mu};
}

namespace {

// z^-1 on the unit circle at f.
std::complex<double> delayAt(double f, double fs)
{
    return std::polar(1.0, -kTwoPi * f / fs);
}

} // namespace

std::complex<double> lowShelfResponse(const ShelfCoefs& c, double f, double fs)
{
    const std::complex<double> z1 = delayAt(f, fs);
    return 1.0 + (c.mu - 1.0) * c.a0 * (1.0 + z1) / (1.0 - c.gamma * z1);
}

std::complex<double> highShelfResponse(const ShelfCoefs& c, double f, double fs)
{
    const std::complex<double> z1 = delayAt(f, fs);
    return 1.0 + (c.mu - 1.0) * c.a0 * (1.0 - z1) / (1.0 - c.gamma * z1);
}

std::complex<double> peakResponse(const PeakCoefs& c, double f, double fs)
{
    const std::complex<double> z1 = delayAt(f, fs);
    return 1.0 + (c.mu - 1.0) * 2.0 * c.a0 * (1.0 - z1 * z1) / (1.0 - 2.0 * c.gamma * z1 + 2.0 * c.beta * z1 * z1);
}

} // namespace korvane
