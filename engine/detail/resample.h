#pragma once
// Private to engine/: pictures brought to a smaller size through a Lanczos filter.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::detail {

// `height` rows of `width` pixels of `components` bytes, rows `stride` bytes apart, resampled to
// `to_width` × `to_height` with a separable two-lobed Lanczos filter widened to the reduction,
// so every source pixel counts (no pixel is merely picked, as nearest-neighbour would, which turns
// fine detail into noise). The result's rows are packed, `to_width * components` bytes each.
std::vector<std::uint8_t> lanczos_resample(const std::uint8_t* samples, int width, int height, int components,
                                           std::ptrdiff_t stride, int to_width, int to_height);

} // namespace engine::detail
