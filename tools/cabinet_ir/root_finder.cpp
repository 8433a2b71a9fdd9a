#include "tools/cabinet_ir/root_finder.h"

#include <cmath>
#include <stdexcept>

namespace cabinet_ir {

double findRoot(const std::function<double(double)>& f, double x0, double step)
{
    // A bracket narrower than 1e-15 of this counts as closed, also around a
    // root at 0.
    const double scale = std::fmax(std::fabs(x0), std::fabs(step));
    double a = x0, fa = f(a);
    if (fa == 0.0)
        return a;
    double b = a + step, fb = f(b);
    if (std::fabs(fb) > std::fabs(fa) && (fa > 0.0) == (fb > 0.0)) {
        step = -step;
        b = a + step;
        fb = f(b);
    }
    for (int i = 0; i < 40 && (fa > 0.0) == (fb > 0.0) && fb != 0.0; ++i) {
        a = b;
        fa = fb;
        step *= 2.0;
        b = a + step;
        fb = f(b);
    }
    if (fb == 0.0)
        return b;
    if ((fa > 0.0) == (fb > 0.0))
        throw std::runtime_error("no sign change found around the root");

    double best = std::fabs(fa) < std::fabs(fb) ? a : b;
    double fBest = std::fmin(std::fabs(fa), std::fabs(fb));
    int side = 0;
    for (int it = 0; it < 200 && std::fabs(b - a) > 1e-15 * std::fmax(std::fabs(best), scale); ++it) {
        const double x = (a * fb - b * fa) / (fb - fa);
        const double fx = f(x);
        if (std::fabs(fx) < fBest) {
            best = x;
            fBest = std::fabs(fx);
        }
        if (fx == 0.0)
            break;
        // Illinois: an end that stays twice in a row has its value halved,
        // so the bracket closes from both sides.
        if ((fx > 0.0) == (fa > 0.0)) {
            a = x;
            fa = fx;
            if (side == -1)
                fb *= 0.5;
            side = -1;
        } else {
            b = x;
            fb = fx;
            if (side == 1)
                fa *= 0.5;
            side = 1;
        }
    }
    return best;
}

} // namespace cabinet_ir
