#pragma once
// Private to engine/: pictures written as baseline JPEG through libjpeg, and read back.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::detail {

// `height` rows of `width` samples of `components` bytes each (1: grey, 3: RGB), rows `stride`
// bytes apart, as a baseline JPEG of `quality` (1–100): sequential, Huffman-coded with optimised
// tables, so every reader decodes it. Empty when libjpeg fails (it then wrote nothing of use).
QByteArray baseline_jpeg(const unsigned char* samples, int width, int height, int components,
                         std::ptrdiff_t stride, int quality);

// `jpeg` decoded into `out`, which holds exactly its samples (`components` bytes each, rows
// packed): false when it does not decode to that size and kind.
bool decoded_jpeg(const QByteArray& jpeg, int components, std::vector<std::uint8_t>& out);

} // namespace engine::detail
