#pragma once
// Private to engine/: one thread's Tesseract, reading the words of a page drawn in grey.

#include "engine/work_budget.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// A word as read, in pixels of the raster it was read from (y downwards), whatever the
// orientation the page was scanned in: its baseline runs from (x0, y0) to (x1, y1), and (tx, ty)
// is the point above (x0, y0) at the height of its line's letters.
struct ReadWord {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, tx = 0, ty = 0;
    std::string text; // UTF-8
    bool line_end = false;
};

// The files Tesseract reads a language from: `languages` is Tesseract's code, "ita", "eng" or
// "ita+eng". Throws engine::Error naming the Debian package of the first language (or of the
// orientation data) that is not installed.
void require_language_packs(const std::string& languages);

// A Tesseract of its own (with another for the page's orientation) for one thread, which alone uses it.
class PageReader {
public:
    // Throws engine::Error when Tesseract cannot start with those languages.
    explicit PageReader(const std::string& languages);
    ~PageReader();
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // The words of a grey raster `width` × `height` (rows `stride` bytes apart) drawn at `dpi`,
    // in reading order. The page's orientation is detected and the raster read upright; the
    // words come back placed in the raster as given. Raising `cancel` stops the reading within
    // a word or so (Cancelled).
    std::vector<ReadWord> read(const unsigned char* grey, int width, int height, int stride, int dpi,
                               const CancelFlag* cancel);

private:
    struct Engines;
    std::unique_ptr<Engines> engines_;
};

} // namespace engine
