#include "engine/incremental_save.h"

#include "engine/detail/descriptor_copy.h"
#include "engine/detail/descriptor_output.h"
#include "engine/detail/descriptor_stream.h"
#include "engine/detail/document_access.h"
#include "engine/error.h"
#include "engine/replace_file.h"
#include "engine/save.h"
#include "engine/written_check.h"

#include <QFile>

namespace engine {

namespace {

const char* const LOST_CHANGES = "il file è danneggiato e ripararlo ha annullato le modifiche in memoria: il "
                                 "documento non è stato salvato";

// Whether an incremental update of the file `pdf` was read from is the document: see
// save_changes.
bool update_is_sound(fz_context* ctx, pdf_document* pdf, const Document& doc) {
    if (pdf->repair_attempted || doc.page_tree_rewritten() || detail::repaired_after_reading(doc))
        return false;
    if (detail::descriptor_of(pdf->file) < 0)
        return false;
    bool hybrid = false;
    bool unsaved_signature = false;
    detail::guarded(ctx, [&] {
        hybrid = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(XRefStm)) != nullptr;
        unsaved_signature = pdf_has_unsaved_sigs(ctx, pdf) != 0;
    });
    return !hybrid && !unsaved_signature;
}

} // namespace

WrittenAs save_changes(Document& doc, const QString& target) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    if (!update_is_sound(ctx, pdf, doc)) {
        save_document(doc, target);
        return WrittenAs::Rewrite;
    }
    ReplacementFile out(target);
    // The very bytes MuPDF read the document from, through the descriptor it reads them by: a
    // file put in its name meanwhile is not the one the update is made against.
    const int source = detail::descriptor_of(pdf->file);
    // The name the source has now, for a message about reading it.
    const QString source_name = QFile::symLinkTarget(QString("/proc/self/fd/%1").arg(source));
    detail::copy_descriptor(source, source_name.isEmpty() ? target : source_name, out.descriptor(), target);
    const int repairs = pdf->repair_attempted;
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 1;
    // New streams (a stamp's content, a picture) compressed as a full save compresses them.
    options.do_compress = 1;
    pdf_write_options* write = &options;
    detail::write_through(ctx, out, [=](fz_output* output) { pdf_write_document(ctx, pdf, output, write); });
    // A repair during the write read the cross-reference table anew, dropping the changes.
    if (pdf->repair_attempted != repairs)
        throw Error(LOST_CHANGES);
    verify_update(out, detail::unlocking_password(doc));
    out.commit();
    return WrittenAs::Update;
}

bool has_updates(const Document& doc) {
    return detail::pdf_of(doc)->num_xref_sections > 1;
}

bool file_has_updates(const QString& path) {
    fz_context* ctx = detail::context();
    const QByteArray name = QFile::encodeName(path);
    pdf_document* pdf = nullptr;
    int sections = 0;
    fz_var(pdf);
    fz_try(ctx) {
        pdf = pdf_open_document(ctx, name.constData());
        // A file MuPDF had to repair is read as one section made anew, whatever it holds.
        sections = pdf->repair_attempted ? 0 : pdf->num_xref_sections;
    }
    fz_always(ctx) pdf_drop_document(ctx, pdf);
    fz_catch(ctx) sections = 0;
    return sections > 1;
}

} // namespace engine
