#pragma once
// Private to engine/: a whole-file writer that packs every object but streams into object
// streams and indexes them with a cross-reference stream, which MuPDF 1.21 cannot write. For a
// document whose objects the sweep has numbered from 1 without gaps, in clear (never protected).

#include "engine/detail/context.h"

#include <cstdint>
#include <vector>

namespace engine::detail {

// What the writer records of each object while it writes: where it is (or which object stream
// holds it, and at which place), sized before the write, which allocates nothing else of ours.
struct PackedPlan {
    explicit PackedPlan(int objects);
    std::vector<uint8_t> types; // 0 free, 1 at an offset, 2 in an object stream
    std::vector<int64_t> offsets;
    std::vector<int> places;
};

// Plain C under the caller's fz_try (write_through): writes `pdf` to `out` with its objects
// packed a hundred to an object stream, its streams as they are (those without a filter deflated
// when `deflate`, if that makes them smaller) and a cross-reference stream. `plan` is made for
// pdf_xref_len(pdf) objects.
void write_packed(fz_context* ctx, pdf_document* pdf, fz_output* out, PackedPlan* plan, int deflate);

// How many objects write_packed writes for a document of `objects` numbers, object streams and
// the cross-reference stream included.
int packed_objects(int objects);

} // namespace engine::detail
