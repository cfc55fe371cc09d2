#pragma once
// Private to engine/: pictures written as baseline JPEG through libjpeg.

#include <QByteArray>

#include <cstddef>

namespace engine::detail {

// `height` rows of `width` samples of `components` bytes each (1: grey, 3: RGB), rows `stride`
// bytes apart, as a baseline JPEG of `quality` (1–100): sequential, Huffman-coded with optimised
// tables, so every reader decodes it. Empty when libjpeg fails (it then wrote nothing of use).
QByteArray baseline_jpeg(const unsigned char* samples, int width, int height, int components,
                         std::ptrdiff_t stride, int quality);

} // namespace engine::detail
