// The one root finder of the generator: it sets the gain that puts a
// table's response peak at 0 dB and the shape correction that gives it its
// energy.
#pragma once

#include <functional>

namespace cabinet_ir {

// Root of f near x0. Walks away from x0 in steps that double, starting
// with `step` (in the other direction if the first step makes |f| worse),
// until the sign changes, then closes the bracket by regula falsi
// (Illinois). Stops at an exact zero or when the bracket is as narrow as
// the doubles around the root allow, and returns the point with the
// smallest |f| it evaluated. Throws if it finds no sign change.
double findRoot(const std::function<double(double)>& f, double x0, double step);

} // namespace cabinet_ir
