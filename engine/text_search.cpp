#include "engine/text_search.h"

#include "engine/context.h"
#include "engine/document_access.h"
#include "engine/error.h"
#include "engine/work_cookie.h"

#include <algorithm>
#include <vector>

namespace engine {

using detail::context;
using detail::guarded;

int count_text_on_page(const Document& doc, int index, const QString& needle, int limit, const CancelFlag* cancel) {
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

    // What fz_search_page does, with a cookie: its own reading of the text takes none, and a
    // page whose contents never end must not hold the search for ever.
    detail::WorkCookie cookie(page_work_budget(), cancel);
    fz_cookie* raw_cookie = cookie.get();
    fz_page* p = page.get();
    fz_stext_page* stext = nullptr;
    fz_device* device = nullptr;
    int found = 0;
    try {
        cookie.run(ctx, [&] {
            const fz_stext_options options{FZ_STEXT_DEHYPHENATE};
            stext = fz_new_stext_page(ctx, fz_bound_page(ctx, p));
            device = fz_new_stext_device(ctx, stext, &options);
            fz_run_page_contents(ctx, p, device, fz_identity, raw_cookie);
            fz_close_device(ctx, device);
            fz_drop_device(ctx, device);
            device = nullptr;
            found = fz_search_stext_page(ctx, stext, text.constData(), mark_out, quad_out, places);
        });
    } catch (...) {
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, stext);
        throw;
    }
    fz_drop_stext_page(ctx, stext);
    return std::min(found, places);
}

} // namespace engine
