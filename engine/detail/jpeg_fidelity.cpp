/*
 * Finds the lowest JPEG quality at which a picture's loss stays hidden, by encoding it, decoding
 * the result and weighing the error in each 8 × 8 block against the original's texture there. The
 * textures depend on the original alone, so the search measures them once and hands them to every
 * comparison. Encoding and decoding are left to baseline_jpeg and decoded_jpeg; a try that fails
 * in either counts as too lossy.
 */
#include "engine/detail/jpeg_fidelity.h"

#include "engine/detail/jpeg_writer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine::detail {
namespace {

constexpr int BLOCK = 8;
// How strongly a block's texture hides its error (its fine texture is a mean square, as the
// error is).
constexpr double MASKING = 2;
// The most a block's texture counts: about that of heavy grain (±12 a sample). A sharp edge or a
// line of text on a flat ground scores far above it but hides its ringing no better.
constexpr double MOST_TEXTURE = 50;

// The fine texture of every 8 × 8 block, row by row of blocks.
std::vector<double> block_textures(const unsigned char* samples, std::ptrdiff_t stride, int width, int height,
                                   int components) {
    // Rounded up, so a strip narrower than a block gets a block of its own: a width of 17 gives 3
    // across, the last one sample wide.
    const int across = (width + BLOCK - 1) / BLOCK;
    const int down = (height + BLOCK - 1) / BLOCK;
    std::vector<double> textures(std::size_t(across) * std::size_t(down), 0.0);
    std::vector<int> counts(textures.size(), 0);
    // Beyond the border the nearest edge sample stands in, so a flat picture shows no texture at
    // its edges and no read leaves the picture.
    const auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return double(samples[std::ptrdiff_t(y) * stride + std::ptrdiff_t(x) * components + c]);
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t block = std::size_t(y / BLOCK) * std::size_t(across) + std::size_t(x / BLOCK);
            for (int c = 0; c < components; ++c) {
                const double around =
                    (at(x - 1, y, c) + at(x + 1, y, c) + at(x, y - 1, c) + at(x, y + 1, c)) / 4;
                const double d = at(x, y, c) - around;
                textures[block] += d * d;
            }
            ++counts[block];
        }
    // Divided by the samples really counted, as edge blocks can be partial. A vertical step from 0
    // to 255 inside a full grey block leaves 16 samples 63.75 away from their neighbours' mean: 16
    // × 4064 / 64 = 1016, cut to 50.
    for (std::size_t i = 0; i < textures.size(); ++i)
        textures[i] = std::min(MOST_TEXTURE, textures[i] / double(std::max(1, counts[i] * components)));
    return textures;
}

// `textures` must come from block_textures for a picture of the same size, since both number the
// blocks alike.
double loss_over(const std::vector<double>& textures, const unsigned char* samples, std::ptrdiff_t stride,
                 const unsigned char* decoded, int width, int height, int components) {
    const int across = (width + BLOCK - 1) / BLOCK;
    std::vector<double> errors(textures.size(), 0.0);
    std::vector<int> counts(textures.size(), 0);
    const std::size_t row = std::size_t(width) * std::size_t(components);
    for (int y = 0; y < height; ++y) {
        const unsigned char* a = samples + std::ptrdiff_t(y) * stride;
        const unsigned char* b = decoded + std::size_t(y) * row;
        for (int x = 0; x < width; ++x) {
            const std::size_t block = std::size_t(y / BLOCK) * std::size_t(across) + std::size_t(x / BLOCK);
            for (int c = 0; c < components; ++c) {
                const std::size_t i = std::size_t(x) * std::size_t(components) + std::size_t(c);
                const double d = double(a[i]) - double(b[i]);
                errors[block] += d * d;
            }
            ++counts[block];
        }
    }
    // Each block weighs the same, a partial one too. A mean squared error of 4 adds 4 in a flat
    // block but 4 / (1 + 2 × 50), about 0.04, in one of full texture.
    double total = 0;
    for (std::size_t i = 0; i < errors.size(); ++i)
        total += errors[i] / double(std::max(1, counts[i] * components)) / (1 + MASKING * textures[i]);
    return errors.empty() ? 0 : total / double(errors.size());
}

} // namespace

double visible_loss(const unsigned char* samples, std::ptrdiff_t stride, const unsigned char* decoded,
                    int width, int height, int components) {
    if (width <= 0 || height <= 0)
        return 0;
    return loss_over(block_textures(samples, stride, width, height, components), samples, stride, decoded,
                     width, height, components);
}

QByteArray jpeg_of_fidelity(const unsigned char* samples, int width, int height, int components,
                            std::ptrdiff_t stride, const QualityRange& range) {
    // The ceiling is clamped first because it bounds the floor: a range of 90 to 80 becomes 80 to
    // 80 and is written without a search.
    const int most = std::clamp(range.most, 1, 100);
    const int least = std::clamp(range.least, 1, most);
    if (least == most || width <= 0 || height <= 0)
        return baseline_jpeg(samples, width, height, components, stride, most);
    const std::vector<double> textures = block_textures(samples, stride, width, height, components);
    std::vector<std::uint8_t> decoded(std::size_t(width) * std::size_t(height) * std::size_t(components));
    const auto faithful = [&](const QByteArray& jpeg) {
        return !jpeg.isEmpty() && decoded_jpeg(jpeg, components, decoded) &&
               loss_over(textures, samples, stride, decoded.data(), width, height, components) <=
                   range.most_visible;
    };
    // The lowest first: a grainy scan, which it serves, then costs one encoding more than no search.
    QByteArray lowest = baseline_jpeg(samples, width, height, components, stride, least);
    if (faithful(lowest))
        return lowest;
    // `failing` was tried and found too lossy; `passing` starts at the ceiling, which is not
    // measured.
    int failing = least;
    int passing = most;
    QByteArray best;
    // Stops at a gap of 2, leaving the quality between untried. From 50 to 90, if 77 and above
    // pass, it tries 70, 80, 75 and 77, then returns the JPEG of 77.
    while (passing - failing > 2) {
        const int middle = (failing + passing) / 2;
        QByteArray jpeg = baseline_jpeg(samples, width, height, components, stride, middle);
        if (faithful(jpeg)) {
            passing = middle;
            best = std::move(jpeg);
        } else {
            failing = middle;
        }
    }
    // `best` is the JPEG of `passing`, so it needs no second encoding. When no try passed, the
    // ceiling is written whatever its loss.
    return best.isEmpty() ? baseline_jpeg(samples, width, height, components, stride, most) : best;
}

} // namespace engine::detail
