/*
 * Measures fitted tables for the console report. topBand finds third-octave levels in the top
 * octaves, relative to the response peak, from prefix sums over a 16384-point spectrum, so each
 * band mean costs one subtraction. familyGap compares a cabinet's 44.1 and 48 kHz tables at 2001
 * log-spaced frequencies by direct evaluation. responseReport formats both as fixed-width lines,
 * taking each cabinet's number from cabinets() at the same index.
 */
#include "tools/cabinet_ir/response_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/cabinet_ir/cabinets.h"
#include "tools/cabinet_ir/fft.h"
#include "tools/cabinet_ir/response_peak.h"

namespace cabinet_ir {

namespace {

// Converts a power ratio to dB; 0.5 gives about -3.01.
double db(double power) { return 10.0 * std::log10(power); }

} // namespace

TopBand topBand(const std::vector<double>& h, double sampleRate)
{
    // |H|^2 on a fine grid, summed so that any band's mean is one difference.
    constexpr std::size_t n = 16384;
    static const Fft fft(n);
    const std::vector<Cx> x = fft.ofTaps(h);
    const double step = sampleRate / static_cast<double>(n);
    std::vector<double> sum(n / 2 + 2, 0.0);
    for (std::size_t k = 0; k <= n / 2; ++k)
        sum[k + 1] = sum[k] + norm2(x[k]);
    const double peak = responsePeak(h, sampleRate).magnitude;
    const double nyquist = 0.5 * sampleRate;
    auto third = [&](double hz) {  // third-octave level around hz, cut at Nyquist
        // The band edges lie a sixth octave either side of hz, rounded inward to whole bins. At 10
        // kHz and 44.1 kHz, the step is about 2.69 Hz and the band covers bins 3310 to 4170.
        const auto lo = static_cast<std::size_t>(std::ceil(hz / std::pow(2.0, 1.0 / 6.0) / step));
        const auto hi = std::min(n / 2, static_cast<std::size_t>(std::floor(hz * std::pow(2.0, 1.0 / 6.0) / step)));
        // Divides the band's mean power by the squared peak, so 0 dB means the response peak.
        return db((sum[hi + 1] - sum[lo]) / static_cast<double>(hi + 1 - lo) / (peak * peak));
    };

    std::vector<double> hz, level;
    // Steps are 1/96 octave from 10 kHz, and Nyquist is added last so the top edge is always
    // measured.
    for (double f = 10000.0; f < nyquist; f *= std::pow(2.0, 1.0 / 96.0)) {
        hz.push_back(f);
        level.push_back(third(f));
    }
    hz.push_back(nyquist);
    level.push_back(third(nyquist));

    // Each -1e9 stays until a qualifying level replaces it.
    TopBand t{-1e9, -1e9, -1e9};
    for (std::size_t j = 0; j < hz.size(); ++j) {
        for (std::size_t i = 0; i < j; ++i)
            if (hz[j] <= hz[i] * std::pow(2.0, 1.0 / 3.0) * (1.0 + 1e-12))
                t.worstRiseDb = std::max(t.worstRiseDb, level[j] - level[i]);
        if (hz[j] >= 14000.0)
            t.from14kDb = std::max(t.from14kDb, level[j]);
        if (hz[j] >= 16000.0)
            t.from16kDb = std::max(t.from16kDb, level[j]);
    }
    return t;
}

FamilyGap familyGap(const CabinetTables& t)
{
    auto worst = [&](double from, double to) {
        double w = 0.0;
        for (int i = 0; i <= 2000; ++i) {
            // The 2001 points are evenly spaced in log frequency, with both ends included.
            const double hz = from * std::pow(to / from, i / 2000.0);
            const double d = db(norm2(responseAt(t.at44k, hz, 44100.0)) / norm2(responseAt(t.at48k, hz, 48000.0)));
            // Keeps the signed difference of largest size, starting from 0 dB.
            if (std::fabs(d) > std::fabs(w))
                w = d;
        }
        return w;
    };
    return {worst(40.0, 8000.0), worst(8000.0, 12000.0)};
}

std::string responseReport(const std::array<CabinetTables, 7>& fitted)
{
    std::string s = "table          worst 1/3-oct rise >10 kHz   from 14 kHz   from 16 kHz (dB re peak)\n";
    char buf[160];
    for (std::size_t c = 0; c < fitted.size(); ++c) {
        // Writes one line per table, 44.1 kHz first.
        for (bool family48k : {false, true}) {
            const TopBand t = topBand(family48k ? fitted[c].at48k : fitted[c].at44k, family48k ? 48000.0 : 44100.0);
            std::snprintf(buf, sizeof buf, "cabinet %d %-4s %26.2f %13.2f %13.2f\n", cabinets()[c].number,
                          family48k ? "48" : "44.1", t.worstRiseDb, t.from14kDb, t.from16kDb);
            s += buf;
        }
    }
    s += "cabinet   44.1/48 kHz difference: 40 Hz-8 kHz   8-12 kHz (dB)\n";
    for (std::size_t c = 0; c < fitted.size(); ++c) {
        const FamilyGap g = familyGap(fitted[c]);
        std::snprintf(buf, sizeof buf, "cabinet %d %36.2f %10.2f\n", cabinets()[c].number, g.to8kDb, g.to12kDb);
        s += buf;
    }
    return s;
}

} // namespace cabinet_ir
