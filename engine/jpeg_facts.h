#pragma once
// What a JPEG file holds, for embedding its bytes unchanged in a PDF.

#include <QByteArray>

namespace engine {

struct JpegFacts {
    int width = 0;
    int height = 0;
    int components = 0;         // 1 gray, 3 colour, 4 CMYK
    bool inverted_cmyk = false; // CMYK stored inverted, as Adobe's software writes it
    double dpi_x = 0;           // 0 when the file states no resolution
    double dpi_y = 0;
};

// Reads the header of `jpeg` and decodes every scan at an eighth of its size, so that a damaged
// or truncated file is refused before its bytes go anywhere, in memory of a few rows whatever
// the picture's size. A picture of more than `max_pixels` pixels is refused from its header.
// Throws engine::Error, in Italian, saying what is wrong.
JpegFacts inspect_jpeg(const QByteArray& jpeg, long long max_pixels);

} // namespace engine
