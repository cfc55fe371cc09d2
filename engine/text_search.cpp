#include "engine/text_search.h"

#include "engine/context.h"
#include "engine/document_access.h"
#include "engine/error.h"

#include <algorithm>
#include <vector>

namespace engine {

using detail::context;
using detail::guarded;

int count_text_on_page(const Document& doc, int index, const QString& needle, int limit) {
    pdf_document* pdf = detail::pdf_of(doc);
    const QByteArray text = needle.toUtf8();
    // Nothing typed, or a text that C would read as empty, has no place on a page: MuPDF is not asked.
    if (text.isEmpty() || text.front() == '\0')
        return 0;
    fz_context* ctx = context();
    const int places = std::max(1, limit);
    // The buffers live outside the guarded block, which may not own anything with a destructor.
    std::vector<fz_quad> quads(static_cast<size_t>(places));
    std::vector<int> marks(static_cast<size_t>(places));
    fz_quad* quad_out = quads.data();
    int* mark_out = marks.data();

    fz_page* raw_page = nullptr;
    guarded(ctx, [&] { raw_page = fz_load_page(ctx, &pdf->super, index); });
    const detail::PageOwner page(raw_page);

    int found = 0;
    guarded(ctx,
            [&] { found = fz_search_page(ctx, page.get(), text.constData(), mark_out, quad_out, places); });
    return std::min(found, places);
}

} // namespace engine
