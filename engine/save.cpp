#include "engine/save.h"

#include "engine/context.h"
#include "engine/document_access.h"
#include "engine/error.h"
#include "engine/replace_file.h"

#include <QFile>

namespace engine {

void save_document(Document& doc, const QString& target, const SaveOptions& options) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    ReplacementFile out(target);
    const QByteArray name = QFile::encodeName(out.path());
    pdf_write_options opts = pdf_default_write_options;
    opts.do_garbage = options.garbage;
    opts.do_compress = options.deflate ? 1 : 0;
    opts.do_clean = options.clean ? 1 : 0;
    // do_encrypt stays PDF_ENCRYPT_KEEP: a protected document stays protected.
    try {
        detail::guarded(ctx, [&] { pdf_save_document(ctx, pdf, name.constData(), &opts); });
    } catch (Error& failure) {
        // A disk that fills up or goes away concerns the target; MuPDF, if it names a file at all,
        // names the one beside it that the user never sees.
        if (is_file_system_failure(failure.kind()))
            failure.set_file(target.toStdString());
        throw;
    }
    out.commit();
}

} // namespace engine
