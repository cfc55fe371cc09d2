#pragma once
// Private to engine/: deflating stream bytes on every core. Nothing here touches MuPDF: the
// bytes are taken out of the document first, so no MuPDF object crosses a thread.

#include <cstddef>
#include <vector>

namespace engine {
class CancelSwitch;
}

namespace engine::detail {

struct DeflateJob {
    std::vector<unsigned char> input;
    // The input is a complete zlib stream: it is inflated first (and left as it is when it is not
    // one, ends early or has bytes after its end), and what it held deflated again.
    bool inflate_first = false;
    // A picture of `rows` rows of `columns` samples of `colors` bytes each, stored without a
    // predictor: its rows are also tried under PNG predictors (each row its own), and that form
    // kept when it deflates smaller (`predicted`). 0 when not such a picture.
    int colors = 0;
    int columns = 0;
    int rows = 0;
    bool predicted = false;
    // The input is a JPEG, coded again without loss (optimised_jpeg) instead of deflated.
    bool jpeg = false;
    // Filled in by deflate_all: the new bytes, when they are smaller than `input`.
    bool smaller = false;
    std::vector<unsigned char> output;
};

// Deflates every job at libdeflate's best level (zlib format), or codes its JPEG again, on as many
// threads as pay for the bytes there are. Once
// `cancel` is flipped the jobs not yet begun are left undone. Never throws: a job that fails
// (memory, a damaged stream) or is left keeps `smaller` false.
void deflate_all(std::vector<DeflateJob>& jobs, const CancelSwitch* cancel = nullptr);

// `data` deflated at the same level into `out`; false (and `out` emptied) when that fails.
bool deflate_best(const unsigned char* data, size_t length, std::vector<unsigned char>& out);

// `data` inflated into `out` when it is one complete zlib stream of at most `limit` bytes inflated,
// followed by nothing but white space; false otherwise.
bool inflate_whole(const unsigned char* data, size_t length, size_t limit, std::vector<unsigned char>& out);

} // namespace engine::detail
