#pragma once
// Private to engine/: the JPEG quality a picture needs, found by how visible its loss is.

#include <QByteArray>

#include <cstddef>

namespace engine::detail {

// How a picture's JPEG quality is chosen: the lowest from `least` to `most` whose loss stays
// within `most_visible` (below); `least == most` writes at that quality without measuring.
struct QualityRange {
    int least = 80;
    int most = 80;
    double most_visible = 1;
};

// How visible a decoded JPEG's loss is against the samples it was written from: over the
// picture's 8 × 8 blocks, the mean of each block's squared error divided by 1 + 2 × the block's
// own fine texture (the mean square of each sample less the mean of its four neighbours, counted
// at most as heavy grain). Error hides in grain and shows in flat areas, so a noisy photograph or
// a scan on grainy paper takes a lower quality than a screenshot of flat colours and text.
// `decoded` is packed (`width * components` bytes a row), `samples` rows are `stride` apart.
double visible_loss(const unsigned char* samples, std::ptrdiff_t stride, const unsigned char* decoded,
                    int width, int height, int components);

// The samples as a baseline JPEG of the lowest quality in `range` whose visible_loss is within
// `range.most_visible` (the ceiling when none is), searched by halving the range: at most five
// encodings. Empty when libjpeg fails.
QByteArray jpeg_of_fidelity(const unsigned char* samples, int width, int height, int components,
                            std::ptrdiff_t stride, const QualityRange& range);

} // namespace engine::detail
