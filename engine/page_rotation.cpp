/*
 * Reads and writes a page's /Rotate, passing both directions through the same rounding to quarter
 * turns.
 */
#include "engine/page_rotation.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/error.h"

namespace engine {

int normalized_rotation(long long degrees) {
    long long r = degrees % 360;
    // The remainder of a negative number is negative in C++: -90 becomes 270 here.
    if (r < 0)
        r += 360;
    // Halves round up: 45 gives 90, and 44 gives 0. From 315 on this yields 360, which the last
    // remainder turns into 0.
    r = 90 * ((r + 45) / 90);
    return int(r % 360);
}

int page_rotation(const Document& doc, int index) {
    fz_context* ctx = detail::context();
    pdf_obj* page = detail::page_object(doc, index);
    int stored = 0;
    detail::guarded(ctx,
                    [&] { stored = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate))); });
    return normalized_rotation(stored);
}

void set_page_rotation(Document& doc, int index, int degrees) {
    fz_context* ctx = detail::context();
    pdf_obj* page = detail::page_object(doc, index);
    const int value = normalized_rotation(degrees);
    detail::guarded(ctx, [&] { pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), value); });
}

} // namespace engine
