#include "engine/save.h"

#include "engine/context.h"
#include "engine/document_access.h"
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
    detail::guarded(ctx, [&] { pdf_save_document(ctx, pdf, name.constData(), &opts); });
    out.commit();
}

} // namespace engine
