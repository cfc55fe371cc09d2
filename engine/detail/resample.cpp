/*
 * Resizes interleaved 8-bit pictures in two one-dimensional passes. The weights of each axis are
 * worked out once by taps_for, then shared by every row or column. The first pass turns each
 * source row into floats of the target width; the second adds up weighted rows of those floats.
 * Rounding and clamping wait until the end, so overshoot from the filter's negative lobes is not
 * cut off between passes.
 */
#include "engine/detail/resample.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {
namespace {

constexpr double LOBES = 2;

double lanczos(double x) {
    x = std::fabs(x);
    // At zero the formula below would be 0/0; its limit there is 1.
    if (x < 1e-9)
        return 1;
    if (x >= LOBES)
        return 0;
    const double pi_x = M_PI * x;
    return LOBES * std::sin(pi_x) * std::sin(pi_x / LOBES) / (pi_x * pi_x);
}

// The source positions and weights each output position of one axis reads: from `first`,
// `count` weights in `weights` at `offset`.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::size_t> offset;
    std::vector<float> weights;
};

// `to` must be positive. Example for 8 to 4: scale 2 and support 4, so output 1 has its centre at
// 2.5 and reads positions 0 to 6, position -1 being cut off at the edge.
Taps taps_for(int from, int to) {
    Taps taps;
    const double scale = double(from) / to;
    // Never below 1: when enlarging, the filter keeps its reach of two source pixels each side.
    const double widen = std::max(1.0, scale);
    const double support = LOBES * widen;
    taps.first.resize(std::size_t(to));
    taps.count.resize(std::size_t(to));
    taps.offset.resize(std::size_t(to));
    for (int i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        // The +1 here and the -1 below leave out positions exactly `support` away, whose weight is
        // zero.
        const int low = std::max(0, int(std::floor(centre - support)) + 1);
        const int high = std::min(from - 1, int(std::ceil(centre + support)) - 1);
        taps.first[std::size_t(i)] = low;
        taps.offset[std::size_t(i)] = taps.weights.size();
        double sum = 0;
        for (int j = low; j <= high; ++j) {
            const double w = lanczos((j - centre) / widen);
            taps.weights.push_back(float(w));
            sum += w;
        }
        const int count = std::max(0, high - low + 1);
        taps.count[std::size_t(i)] = count;
        // Makes the weights add up to 1, so a flat area keeps its value, even at edges where taps
        // were cut off.
        if (sum != 0)
            for (int k = 0; k < count; ++k)
                taps.weights[taps.offset[std::size_t(i)] + std::size_t(k)] /= float(sum);
    }
    return taps;
}

// Sums can leave the byte range: 260.4 gives 255 and -3.2 gives 0, where a bare cast would wrap.
std::uint8_t clamp_byte(float v) {
    return std::uint8_t(std::clamp(int(std::lround(v)), 0, 255));
}

} // namespace

std::vector<std::uint8_t> lanczos_resample(const std::uint8_t* samples, int width, int height, int components,
                                           std::ptrdiff_t stride, int to_width, int to_height) {
    const std::size_t n = std::size_t(components);
    const Taps across = taps_for(width, to_width);
    const Taps down = taps_for(height, to_height);
    // Across first, into floats: the second pass then reads each row of the narrower picture.
    std::vector<float> middle(std::size_t(to_width) * std::size_t(height) * n);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = samples + std::ptrdiff_t(y) * stride;
        float* out = middle.data() + std::size_t(y) * std::size_t(to_width) * n;
        for (int x = 0; x < to_width; ++x) {
            const std::size_t i = std::size_t(x);
            const float* w = across.weights.data() + across.offset[i];
            const std::uint8_t* in = row + std::size_t(across.first[i]) * n;
            for (std::size_t c = 0; c < n; ++c) {
                float sum = 0;
                for (int k = 0; k < across.count[i]; ++k)
                    sum += w[k] * in[std::size_t(k) * n + c];
                out[i * n + c] = sum;
            }
        }
    }
    const std::size_t row_size = std::size_t(to_width) * n;
    std::vector<std::uint8_t> result(row_size * std::size_t(to_height));
    std::vector<float> sums(row_size);
    for (int y = 0; y < to_height; ++y) {
        const std::size_t i = std::size_t(y);
        // The buffer is reused, so the previous row's sums must be cleared first.
        std::fill(sums.begin(), sums.end(), 0.0f);
        const float* w = down.weights.data() + down.offset[i];
        for (int k = 0; k < down.count[i]; ++k) {
            const float* in = middle.data() + std::size_t(down.first[i] + k) * row_size;
            const float weight = w[k];
            for (std::size_t j = 0; j < row_size; ++j)
                sums[j] += weight * in[j];
        }
        std::uint8_t* out = result.data() + i * row_size;
        for (std::size_t j = 0; j < row_size; ++j)
            out[j] = clamp_byte(sums[j]);
    }
    return result;
}

} // namespace engine::detail
