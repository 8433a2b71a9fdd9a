/*
 * Runs an iterative radix-2 FFT: a bit-reversal permutation, then log2(n) stages of butterflies,
 * all using one twiddle table built at construction. The inverse runs the same pass with
 * conjugated twiddles and then divides by n.
 */
#include "tools/cabinet_ir/fft.h"

#include <stdexcept>
#include <utility>

#include "tools/cabinet_ir/det_math.h"

namespace cabinet_ir {

Fft::Fft(std::size_t n) : n_(n), twiddle_(n / 2)
{
    // A power of two has one set bit, so n & (n - 1) is 0. For example, 8 & 7 = 0, but 12 & 11 =
    // 8.
    if (n < 2 || (n & (n - 1)) != 0)
        throw std::invalid_argument("FFT size must be a power of two");
    for (std::size_t k = 0; k < n / 2; ++k) {
        double s, c;
        sinCosTurns(static_cast<double>(k) / static_cast<double>(n), s, c);
        twiddle_[k] = {c, -s};
    }
}

void Fft::inverse(std::vector<Cx>& x) const
{
    run(x, true);
    const double k = 1.0 / static_cast<double>(n_);
    for (Cx& v : x)
        v = k * v;
}

std::vector<Cx> Fft::ofTaps(const std::vector<double>& taps) const
{
    std::vector<Cx> x(n_);
    // Entries past taps.size() stay zero from the vector's construction.
    for (std::size_t i = 0; i < taps.size(); ++i)
        x[i] = {taps[i], 0.0};
    forward(x);
    return x;
}

void Fft::run(std::vector<Cx>& x, bool inverse) const
{
    if (x.size() != n_)
        throw std::invalid_argument("FFT input has the wrong length");
    // j counts in bit-reversed order: for n = 8, i = 1, 2, 3 give j = 4, 2, 6. Swapping only when
    // i < j exchanges each pair once.
    for (std::size_t i = 1, j = 0; i < n_; ++i) {
        std::size_t bit = n_ >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n_; len <<= 1) {
        // With stride n / len, twiddle_[k * step] equals e^(-2 pi i k / len) at this stage.
        const std::size_t step = n_ / len;
        for (std::size_t i = 0; i < n_; i += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                Cx w = twiddle_[k * step];
                if (inverse)
                    w = conj(w);
                const Cx u = x[i + k];
                const Cx v = w * x[i + k + len / 2];
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
}

} // namespace cabinet_ir
