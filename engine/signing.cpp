#include "engine/signing.h"

#include "engine/detail/annotated_page.h"
#include "engine/detail/cms_parts.h"
#include "engine/detail/descriptor_output.h"
#include "engine/detail/document_access.h"
#include "engine/detail/form_walk.h"
#include "engine/error.h"
#include "engine/replace_file.h"
#include "engine/written_check.h"

#include <QBuffer>

#include <set>
#include <string>

namespace engine {

namespace {

// A field name no field of the form has yet.
std::string new_field_name(fz_context* ctx, pdf_document* pdf) {
    std::set<std::string> taken;
    for (const detail::FieldNode& node : detail::terminal_fields(ctx, pdf, false))
        taken.insert(node.name);
    for (int n = 1;; ++n) {
        std::string name = "FirmaDigitale" + std::to_string(n);
        if (!taken.count(name))
            return name;
    }
}

QByteArray png_of(const QImage& picture) {
    QByteArray bytes;
    if (picture.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void sign_document(Document& doc, const SigningKey& key, const SigningRequest& request,
                   ReplacementFile& out) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    // An incremental update is written against the file's own cross-references: a file MuPDF had
    // to repair, or whose page tree the program reads otherwise than it stands, has none to build
    // on.
    if (pdf->repair_attempted || doc.page_tree_rewritten())
        throw Error("il documento è danneggiato (la sua ultima revisione non si legge): una firma non si "
                    "può aggiungere senza riscriverlo, e la riscrittura non è una firma");
    const SignatureLook& look = request.look;
    const bool visible = look.page >= 0;
    const int pages = doc.page_count();
    if (visible && look.page >= pages)
        throw Error(QString("il documento non ha la pagina %1").arg(look.page + 1).toStdString());
    if (visible && (look.rect.width() < 1 || look.rect.height() < 1))
        throw Error("il riquadro della firma è vuoto");

    const std::string name = new_field_name(ctx, pdf);
    const QByteArray picture = png_of(look.picture);
    const QByteArray text = look.text.toUtf8();
    const QByteArray reason = request.reason.toUtf8();
    const QByteArray location = request.location.toUtf8();
    const int64_t when = request.time.toSecsSinceEpoch();
    const detail::SigningParts& parts = detail::SigningParts::of(key);

    detail::AnnotatedPage page(doc, visible ? look.page : 0);
    // What the signing makes, dropped on every path once the signature is in the document.
    struct Made {
        fz_context* ctx;
        pdf_pkcs7_signer* signer = nullptr;
        pdf_annot* widget = nullptr;
        fz_buffer* picture_bytes = nullptr;
        fz_image* image = nullptr;
        fz_display_list* appearance = nullptr;
        ~Made() {
            fz_drop_display_list(ctx, appearance);
            fz_drop_image(ctx, image);
            fz_drop_buffer(ctx, picture_bytes);
            pdf_drop_annot(ctx, widget);
            pdf_drop_signer(ctx, signer);
        }
    } made{ctx};
    detail::guarded(ctx, [&] {
        made.signer = detail::new_cms_signer(ctx, parts);
        made.widget = pdf_create_signature_widget(ctx, page.get(), const_cast<char*>(name.c_str()));
        pdf_obj* field = pdf_annot_obj(ctx, made.widget);
        // MuPDF locks every field of the form under the new signature; a signature only vouches
        // for the bytes it covers, and a form filled in later must stay fillable.
        pdf_dict_del(ctx, field, PDF_NAME(Lock));
        if (visible) {
            const fz_rect rect = fz_make_rect(float(look.rect.left()), float(look.rect.top()),
                                              float(look.rect.right()), float(look.rect.bottom()));
            pdf_set_annot_rect(ctx, made.widget, rect);
            if (!picture.isEmpty()) {
                made.picture_bytes = fz_new_buffer_from_copied_data(
                    ctx, reinterpret_cast<const unsigned char*>(picture.constData()), size_t(picture.size()));
                made.image = fz_new_image_from_buffer(ctx, made.picture_bytes);
            }
            made.appearance = pdf_signature_appearance_signed(
                ctx, pdf_annot_rect(ctx, made.widget), pdf_annot_language(ctx, made.widget), made.image,
                nullptr, text.isEmpty() ? nullptr : text.constData(), 0);
        } else {
            pdf_set_annot_rect(ctx, made.widget, fz_make_rect(0, 0, 0, 0));
        }
        pdf_sign_signature_with_appearance(ctx, made.widget, made.signer, when, made.appearance);
    });
    // MuPDF writes adbe.pkcs7.detached and neither reason nor place; the dictionary it made is
    // completed in the same update, where any other change after a signing would open another.
    const bool disallowed = pdf->disallow_new_increments;
    pdf->disallow_new_increments = 1;
    try {
        detail::guarded(ctx, [&] {
            pdf_obj* value = pdf_dict_get(ctx, pdf_annot_obj(ctx, made.widget), PDF_NAME(V));
            pdf_dict_put_drop(ctx, value, PDF_NAME(SubFilter), pdf_new_name(ctx, "ETSI.CAdES.detached"));
            // Its FieldMDP reference would describe the field lock taken out above.
            pdf_dict_del(ctx, value, PDF_NAME(Reference));
            if (!reason.isEmpty())
                pdf_dict_put_text_string(ctx, value, PDF_NAME(Reason), reason.constData());
            if (!location.isEmpty())
                pdf_dict_put_text_string(ctx, value, PDF_NAME(Location), location.constData());
        });
    } catch (...) {
        pdf->disallow_new_increments = disallowed;
        throw;
    }
    pdf->disallow_new_increments = disallowed;

    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 1;
    const pdf_write_options* write = &options;
    detail::write_through(ctx, out, [=](fz_output* output) { pdf_write_document(ctx, pdf, output, write); });
    verify_written(out, detail::unlocking_password(doc));
}

} // namespace engine
