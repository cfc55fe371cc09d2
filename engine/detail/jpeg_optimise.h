#pragma once
// Private to engine/: JPEG bytes coded again without loss. Nothing here touches MuPDF, so it runs
// on the deflating threads.

#include <cstddef>
#include <vector>

namespace engine::detail {

// `data`, a JPEG, with its quantised coefficients copied as they are and Huffman-coded anew with
// tables made for them (sequential, never progressive), its restart interval and every APPn and
// COM marker kept as they were (the Adobe marker among them, which says how readers turn its
// colours): every reader decodes the same pixels from it. True, with `out` filled, only when that
// is smaller than `data` and libjpeg read it without a warning or an error (a damaged or cut JPEG
// keeps its bytes, which readers may each mend their own way); pictures whose coefficients would
// take more memory than a stream should are left too. Never throws.
bool optimised_jpeg(const unsigned char* data, size_t length, std::vector<unsigned char>& out);

} // namespace engine::detail
