#include "engine/document.h"

#include "engine/context.h"
#include "engine/document_access.h"
#include "engine/error.h"

#include <mupdf/pdf.h>

#include <QFile>

#include <algorithm>

namespace engine {

using detail::context;
using detail::guarded;

struct Document::Owners {
    detail::DocumentOwner doc;
    // MuPDF's own test tries the empty password again each time, which a document unlocked with
    // a real password fails; so the answer is taken once at opening and kept here.
    bool locked = false;
};

Document::Document(std::unique_ptr<Owners> owners) : owners_(std::move(owners)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::open(const QString& path) {
    fz_context* ctx = context();
    const QByteArray name = QFile::encodeName(path);
    // The owner exists before the document, so nothing between opening and owning can leak it.
    auto owners = std::make_unique<Owners>();
    pdf_document* doc = nullptr;
    try {
        guarded(ctx, [&] { doc = pdf_open_document(ctx, name.constData()); });
    } catch (const Error& e) {
        throw Error(std::string("impossibile aprire il file come PDF: ") + e.what());
    }
    owners->doc.reset(doc);
    int needs = 0;
    guarded(ctx, [&] { needs = pdf_needs_password(ctx, doc); });
    owners->locked = needs != 0;
    Document document(std::move(owners));
    if (!document.needs_password()) {
        // A file with nothing MuPDF can recognise still "opens" after repair, with no pages at all:
        // that is not a document anyone can read.
        if (document.page_count() == 0)
            throw Error("il file non contiene pagine PDF leggibili");
    }
    return document;
}

bool Document::needs_password() const {
    return owners_->locked;
}

bool Document::authenticate(const QString& password) {
    fz_context* ctx = context();
    QByteArray secret = password.toUtf8();
    int result = 0;
    bool failed = false;
    fz_try(ctx) {
        result = pdf_authenticate_password(ctx, owners_->doc.get(), secret.constData());
    }
    fz_catch(ctx) {
        failed = true;
    }
    // The password must not outlive the call in this copy of it.
    secret.fill('\0');
    if (failed)
        detail::throw_caught(ctx);
    if (result != 0)
        owners_->locked = false;
    return result != 0;
}

pdf_document* detail::pdf_of(const Document& doc) {
    doc.require_unlocked();
    return doc.owners_->doc.get();
}

void Document::require_unlocked() const {
    if (needs_password())
        throw PasswordRequired("il PDF è protetto da una password di apertura");
}

int Document::page_count() const {
    require_unlocked();
    fz_context* ctx = context();
    int count = 0;
    guarded(ctx, [&] { count = pdf_count_pages(ctx, owners_->doc.get()); });
    return count;
}

namespace {

constexpr int MAX_TREE_DEPTH = 64;

// Plain C under the caller's fz_try: collects the leaves of the page tree below `node` in order
// into `out` (up to `capacity`), counting all of them in `*found`.
void collect_pages(fz_context* ctx, pdf_obj* node, pdf_obj** out, int capacity, int* found, int depth) {
    if (depth > MAX_TREE_DEPTH || pdf_mark_obj(ctx, node))
        fz_throw(ctx, FZ_ERROR_GENERIC, "albero delle pagine ciclico o troppo profondo");
    fz_try(ctx) {
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        const int n = pdf_array_len(ctx, kids);
        for (int i = 0; i < n; ++i) {
            pdf_obj* kid = pdf_array_get(ctx, kids, i);
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)), PDF_NAME(Pages))) {
                collect_pages(ctx, kid, out, capacity, found, depth + 1);
            } else {
                if (*found < capacity)
                    out[*found] = kid;
                ++*found;
            }
        }
    }
    fz_always(ctx) {
        pdf_unmark_obj(ctx, node);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

std::vector<QRectF> Document::page_bounds() const {
    const int count = page_count();
    fz_context* ctx = context();
    pdf_document* doc = owners_->doc.get();
    std::vector<pdf_obj*> page_objects(size_t(count), nullptr);
    pdf_obj** objects = page_objects.data();

    // One walk of the page tree finds every page object; looking each page up from the root
    // instead costs a scan of the tree per page, quadratic in a flat tree of thousands.
    int found = 0;
    bool walked = true;
    fz_try(ctx) {
        collect_pages(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"), objects, count, &found,
                      0);
    }
    fz_catch(ctx) {
        walked = false;
    }
    // A tree that claims more pages than it holds shows the pages it does hold; one that holds
    // more than it claims shows as many as it claims, as MuPDF counts them. A tree that cannot be
    // walked at all is left to MuPDF's own lookup of each page.
    const int pages = walked ? std::min(found, count) : count;

    std::vector<fz_rect> rects(size_t(pages), fz_empty_rect);
    fz_rect* out = rects.data();
    guarded(ctx, [&] {
        for (int i = 0; i < pages; ++i) {
            fz_rect mediabox;
            fz_matrix ctm;
            pdf_obj* page = walked ? objects[i] : pdf_lookup_page_obj(ctx, doc, i);
            pdf_page_obj_transform(ctx, page, &mediabox, &ctm);
            out[i] = fz_transform_rect(mediabox, ctm);
        }
    });

    std::vector<QRectF> bounds;
    bounds.reserve(rects.size());
    for (const fz_rect& r : rects)
        bounds.emplace_back(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
    return bounds;
}

QImage Document::render_page(int index, double scale) const {
    require_unlocked();
    fz_context* ctx = context();
    fz_page* raw_page = nullptr;
    guarded(ctx, [&] { raw_page = fz_load_page(ctx, &owners_->doc->super, index); });
    const detail::PageOwner page(raw_page);

    const float s = float(scale);
    fz_pixmap* raw_pixmap = nullptr;
    guarded(ctx, [&] {
        raw_pixmap = fz_new_pixmap_from_page(ctx, page.get(), fz_scale(s, s), fz_device_rgb(ctx), 0);
    });
    const detail::PixmapOwner pixmap(raw_pixmap);

    // Rows of the raster are `stride` bytes apart, which need not be the 4-byte padding QImage
    // assumes without an explicit bytes-per-line value.
    const QImage over_raster(fz_pixmap_samples(ctx, pixmap.get()), fz_pixmap_width(ctx, pixmap.get()),
                             fz_pixmap_height(ctx, pixmap.get()),
                             qsizetype(fz_pixmap_stride(ctx, pixmap.get())), QImage::Format_RGB888);
    QImage image = over_raster.copy();
    if (image.isNull() && !over_raster.isNull())
        throw Error("memoria insufficiente per l'immagine della pagina");
    return image;
}

} // namespace engine
