/*
 * Loads one page and finds its annotations by position. The constructor checks the index before
 * either loading route uses it, and annotation_at then walks the list of the loaded page, so the
 * pointer it returns must not outlive the AnnotatedPage.
 */
#include "engine/detail/annotated_page.h"

#include "engine/detail/document_access.h"
#include "engine/detail/page_tree.h"
#include "engine/error.h"

#include <QString>

namespace engine::detail {

AnnotatedPage::AnnotatedPage(const Document& doc, int index) {
    fz_context* ctx = context();
    pdf_document* pdf = pdf_of(doc);
    page_object(doc, index); // a page the document lacks is refused in Italian
    fz_page* raw = nullptr;
    if (pdf->fwd_page_map) {
        // Found by its number (engine::PagesByNumber), not by a walk of the tree.
        pdf_obj* listed = kept_pages(doc)[size_t(index)];
        guarded(ctx, [&] { raw = load_numbered_page(ctx, pdf, listed, index); });
    } else {
        guarded(ctx, [&] { raw = fz_load_page(ctx, &pdf->super, index); });
    }
    page_.reset(raw);
}

pdf_annot* annotation_at(const AnnotatedPage& page, int index, int number) {
    fz_context* ctx = context();
    pdf_page* p = page.get();
    pdf_annot* found = nullptr;
    guarded(ctx, [&] {
        int n = 0;
        // Setting `found` ends the walk. A negative number, or one past the end, matches nothing
        // and leaves it null for the check below: with three annotations, 0 to 2 are found.
        for (pdf_annot* a = pdf_first_annot(ctx, p); a && !found; a = pdf_next_annot(ctx, a), ++n)
            if (n == number)
                found = a;
    });
    if (!found)
        throw Error(QString("la pagina %1 non ha l'annotazione numero %2")
                        .arg(index + 1)
                        .arg(number + 1)
                        .toStdString());
    return found;
}

} // namespace engine::detail
