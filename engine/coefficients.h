// The coefficient sets of the shelving and peaking sections.
#pragma once

namespace korvane {

struct ShelfCoefs {
    double a0;
    double gamma;
    double mu;
};

struct PeakCoefs {
    double a0;
    double beta;
    double gamma;
    double mu;
};

} // namespace korvane
