#include "engine/stamp.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/detail/page_resources.h"
#include "engine/error.h"
#include "engine/error_text.h"

#include <QByteArray>
#include <QFile>

#include <map>

namespace engine {

namespace {

struct RawStamp {
    fz_rect rect; // as the page is shown
    const char* path;
};

// The content that draws one picture into `rect` (page as shown), upright as shown, in the
// picture's proportions; `to_user` maps shown coordinates to the page's own user space.
void append_drawing(fz_context* ctx, fz_buffer* out, fz_image* image, fz_rect rect, fz_matrix to_user,
                    const char* name) {
    const float iw = float(image->w), ih = float(image->h);
    const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    const float s = fz_min(w / iw, h / ih);
    const float dw = iw * s, dh = ih * s;
    const float x = rect.x0 + (w - dw) / 2, y = rect.y0 + (h - dh) / 2;
    // An image fills the unit square with its first row at the top (y = 1); shown coordinates
    // grow downwards, so the top edge is at y and the bottom at y + dh.
    const fz_matrix m = fz_concat(fz_make_matrix(dw, 0, 0, -dh, x, y + dh), to_user);
    fz_append_printf(ctx, out, "q %g %g %g %g %g %g cm /%s Do Q\n", m.a, m.b, m.c, m.d, m.e, m.f, name);
}

// Plain C under the caller's fz_try: draws `count` pictures over page `index`. The page's own
// streams are put between "q" and "Q" so whatever state they leave is undone before the stamps.
void stamp_page(fz_context* ctx, pdf_document* doc, pdf_obj* page, const RawStamp* stamps, int count) {
    fz_rect box;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, page, &box, &ctm);
    const fz_matrix to_user = fz_invert_matrix(ctm);

    fz_image* image = nullptr;
    fz_buffer* before = nullptr;
    fz_buffer* after = nullptr;
    pdf_obj* image_ref = nullptr;
    pdf_obj* contents = nullptr;
    fz_var(image);
    fz_var(before);
    fz_var(after);
    fz_var(image_ref);
    fz_var(contents);
    fz_try(ctx) {
        pdf_obj* resources = detail::own_page_resources(ctx, doc, page);
        pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        if (!pdf_is_dict(ctx, xobjects))
            xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 4);

        after = fz_new_buffer(ctx, 256);
        fz_append_string(ctx, after, "\nQ\n");
        int serial = 0;
        for (int i = 0; i < count; ++i) {
            image = fz_new_image_from_file(ctx, stamps[i].path);
            if (image->w <= 0 || image->h <= 0)
                fz_throw(ctx, FZ_ERROR_GENERIC, "immagine vuota");
            image_ref = pdf_add_image(ctx, doc, image);
            char name[32];
            do
                fz_snprintf(name, sizeof name, "ZkStamp%d", ++serial);
            while (pdf_dict_gets(ctx, xobjects, name));
            pdf_dict_puts(ctx, xobjects, name, image_ref);
            append_drawing(ctx, after, image, stamps[i].rect, to_user, name);
            pdf_drop_obj(ctx, image_ref);
            image_ref = nullptr;
            fz_drop_image(ctx, image);
            image = nullptr;
        }

        before = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
        contents = pdf_new_array(ctx, doc, 4);
        pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, before, nullptr, 0));
        // A content stream the file does not hold draws nothing: it is left out rather than
        // written as null, which readers refuse in an array of streams.
        pdf_obj* old = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        if (pdf_is_array(ctx, old)) {
            const int n = pdf_array_len(ctx, old);
            for (int i = 0; i < n; ++i)
                if (pdf_is_stream(ctx, pdf_array_get(ctx, old, i)))
                    pdf_array_push(ctx, contents, pdf_array_get(ctx, old, i));
        } else if (pdf_is_stream(ctx, old)) {
            pdf_array_push(ctx, contents, old);
        }
        pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, after, nullptr, 0));
        pdf_dict_put(ctx, page, PDF_NAME(Contents), contents);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, before);
        fz_drop_buffer(ctx, after);
        pdf_drop_obj(ctx, image_ref);
        pdf_drop_obj(ctx, contents);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

void stamp_images(Document& doc, const std::vector<ImageStamp>& stamps) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    const int pages = doc.page_count();

    // Grouped by page, each page's stamps in their given order, so a page's content is fenced once.
    std::vector<QByteArray> names;
    names.reserve(stamps.size());
    std::map<int, std::vector<RawStamp>> by_page;
    for (const ImageStamp& stamp : stamps) {
        if (stamp.page < 0 || stamp.page >= pages)
            throw Error(QString("la pagina %1 non esiste nel documento").arg(stamp.page + 1).toStdString());
        if (!(stamp.rect.width() > 0) || !(stamp.rect.height() > 0))
            throw Error("il riquadro dell'immagine è vuoto");
        if (!QFile::exists(stamp.image_path))
            throw Error(QString("immagine non trovata: %1").arg(stamp.image_path).toStdString());
        names.push_back(QFile::encodeName(stamp.image_path));
        const QRectF& r = stamp.rect;
        by_page[stamp.page].push_back(
            RawStamp{fz_make_rect(float(r.left()), float(r.top()), float(r.right()), float(r.bottom())),
                     names.back().constData()});
    }
    for (const auto& entry : by_page) {
        const int page = entry.first;
        const RawStamp* first = entry.second.data();
        const int count = int(entry.second.size());
        try {
            pdf_obj* object = detail::page_object(doc, page);
            detail::guarded(ctx, [&] { stamp_page(ctx, pdf, object, first, count); });
        } catch (const Error& e) {
            // MuPDF's reason is English: it follows the Italian one, in parentheses.
            QString reason = QString::fromUtf8(e.what());
            if (e.kind() != ErrorKind::Described)
                reason = QString("%1 (%2)").arg(e.kind() == ErrorKind::OutOfMemory
                                                    ? kind_text(ErrorKind::OutOfMemory)
                                                    : QStringLiteral("immagine illeggibile o danneggiata"),
                                                reason);
            throw Error(QString("impossibile inserire l'immagine a pagina %1: %2")
                            .arg(page + 1)
                            .arg(reason)
                            .toStdString());
        }
    }
}

} // namespace engine
