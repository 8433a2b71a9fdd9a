// How the tables behave where the criteria for them are set: the top
// octaves and the agreement of the two rate families.
#pragma once

#include <array>
#include <string>

#include "tools/cabinet_ir/cabinet_tables.h"

namespace cabinet_ir {

struct TopBand {
    double worstRiseDb;  // largest rise of the third-octave level within a third octave, 10 kHz to Nyquist
    double from14kDb;    // largest third-octave level from 14 kHz up, relative to the response peak
    double from16kDb;
};

struct FamilyGap {
    double to8kDb;   // largest |44.1 kHz / 48 kHz| magnitude difference, 40 Hz to 8 kHz
    double to12kDb;  // the same, 8 to 12 kHz
};

TopBand topBand(const std::vector<double>& h, double sampleRate);
FamilyGap familyGap(const CabinetTables& t);

// One line per table and one per cabinet, for the console.
std::string responseReport(const std::array<CabinetTables, 7>& fitted);

} // namespace cabinet_ir
