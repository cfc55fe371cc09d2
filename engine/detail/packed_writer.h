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

// Under the caller's fz_try (write_through), which it leaves only by a MuPDF throw once its own
// objects are gone: writes `pdf` to `out` with its objects packed into object streams by kind (/Type),
// its streams deflated at libdeflate's best level where that makes them smaller (those without a filter,
// and the outer deflate layer of those deflated already, when `options.deflate`) and its JPEGs coded
// again without loss where that is smaller (engine/detail/jpeg_optimise.h), on every core, and a
// cross-reference stream. `plan` is made for pdf_xref_len(pdf) objects.
struct PackedOptions {
    bool deflate = true;
    bool pictures_as_they_are = false; // image XObjects keep their bytes, deflated, JPEG or not
};
void write_packed(fz_context* ctx, pdf_document* pdf, fz_output* out, PackedPlan* plan,
                  const PackedOptions& options);

// How many objects write_packed writes for a document of `objects` numbers, object streams and
// the cross-reference stream included.
int packed_objects(int objects);

} // namespace engine::detail
