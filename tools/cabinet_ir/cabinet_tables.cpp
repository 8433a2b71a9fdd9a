/*
 * Fits both rate-family tables of one cabinet and checks them. Both tables weight their fit
 * against the shape-0 reference and are built from one shape-corrected spectrum. The shape
 * correction meets one family's energy, and the other family's filler meets its own. verify then
 * throws, naming the cabinet and rate, when a table misses an anchor or its energy, has a zero
 * tap, has a tap as large as the peak tap, or lacks a 0 dB response peak.
 */
#include "tools/cabinet_ir/cabinet_tables.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tools/cabinet_ir/anchored_table.h"
#include "tools/cabinet_ir/response_peak.h"
#include "tools/cabinet_ir/root_finder.h"

namespace cabinet_ir {

namespace {

std::string sixDigits(double v)
{
    char buf[32];
    // %.5e keeps six significant digits. For example, 0.1234564 and 0.1234558 both print as
    // 1.23456e-01 and compare equal.
    std::snprintf(buf, sizeof buf, "%.5e", v);
    return buf;
}

void check(bool ok, const Cabinet& c, const AnchoredTable& t, const char* what)
{
    if (!ok)
        throw std::runtime_error("cabinet " + std::to_string(c.number) + " at " +
                                 std::to_string(static_cast<int>(t.sampleRate())) + " Hz: " + what);
}

void verify(const Cabinet& c, const AnchoredTable& t, const std::vector<double>& h)
{
    const Anchors& a = t.anchors();
    for (int i = 0; i < 3; ++i)
        check(sixDigits(h[static_cast<std::size_t>(i)]) == sixDigits(a.first[i]), c, t, "first taps");
    check(sixDigits(h[kTaps - 1]) == sixDigits(a.last), c, t, "last tap");
    const std::size_t p = static_cast<std::size_t>(a.peakIndex);
    check(sixDigits(h[p]) == sixDigits(a.peakValue), c, t, "peak tap value");
    for (std::size_t i = 0; i < kTaps; ++i) {
        check(h[i] != 0.0, c, t, "zero tap");
        // The test is strict, so a tap exactly as large as the peak tap also fails.
        check(i == p || std::fabs(h[i]) < std::fabs(h[p]), c, t, "another tap outgrows the peak tap");
    }
    check(sixDigits(tableEnergy(h)) == sixDigits(a.energy), c, t, "energy");
    check(std::fabs(responsePeak(h, t.sampleRate()).magnitude - 1.0) < 1e-9, c, t, "response peak");
}

} // namespace

double tableEnergy(const std::vector<double>& h)
{
    double e = 0.0;
    for (double v : h)
        e += v * v;
    // Sums the squared taps; {0.5, -0.5} gives 0.5.
    return e;
}

CabinetTables fitCabinet(const Cabinet& c)
{
    const ModelSpectrum spectrumOf;
    const std::vector<Cx> reference = spectrumOf(c.model, 0.0);
    const AnchoredTable t44(c.at44k, false, reference);
    const AnchoredTable t48(c.at48k, true, reference);
    auto energyAt = [&](const AnchoredTable& t, double shapeDb, double fill) {
        // This is zero when the built table's energy equals its anchors' figure.
        return tableEnergy(t.build(spectrumOf(c.model, shapeDb), fill)) - t.anchors().energy;
    };

    CabinetTables out{};
    out.shapeDb = findRoot([&](double s) { return energyAt(t44, s, 0.0); }, 0.0, 0.1);
    // If the 44.1 kHz shape leaves the 48 kHz table at or below its energy, the 48 kHz filler
    // closes the gap. Otherwise the shape is re-solved for 48 kHz from that start, and the 44.1
    // kHz filler is solved. The filler left unsolved stays 0 from out{}.
    if (energyAt(t48, out.shapeDb, 0.0) <= 0.0) {
        out.fill48k = findRoot([&](double b) { return energyAt(t48, out.shapeDb, b); }, 0.0, 0.05);
    } else {
        out.shapeDb = findRoot([&](double s) { return energyAt(t48, s, 0.0); }, out.shapeDb, 0.1);
        out.fill44k = findRoot([&](double b) { return energyAt(t44, out.shapeDb, b); }, 0.0, 0.05);
    }
    const std::vector<Cx> spectrum = spectrumOf(c.model, out.shapeDb);
    out.at44k = t44.build(spectrum, out.fill44k);
    out.at48k = t48.build(spectrum, out.fill48k);
    verify(c, t44, out.at44k);
    verify(c, t48, out.at48k);
    return out;
}

} // namespace cabinet_ir
