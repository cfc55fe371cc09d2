#include "engine/save.h"

#include "engine/context.h"
#include "engine/document_access.h"
#include "engine/error.h"
#include "engine/object_sweep.h"
#include "engine/page_tree.h"
#include "engine/replace_file.h"
#include "engine/save_access.h"

#include <QFile>

#include <cstring>

namespace engine {

const int PERMIT_ACCESSIBILITY = PDF_PERM_ACCESSIBILITY;

namespace {

// Copies a password into one of MuPDF's fixed fields. A longer one is refused rather than cut,
// since a cut password would not be the one the user typed.
void put_password(char (&field)[128], const QString& password) {
    QByteArray utf8 = password.toUtf8();
    const qsizetype length = utf8.size();
    if (length < qsizetype(sizeof field))
        std::memcpy(field, utf8.constData(), size_t(length) + 1);
    utf8.fill('\0');
    if (length >= qsizetype(sizeof field))
        throw Error("la password è troppo lunga: al massimo 127 byte");
}

// The options hold the passwords in clear: they are wiped on every way out of the save.
struct WipedOptions {
    pdf_write_options opts = pdf_default_write_options;
    ~WipedOptions() {
        volatile char* owner = opts.opwd_utf8;
        volatile char* user = opts.upwd_utf8;
        for (size_t i = 0; i < sizeof opts.opwd_utf8; ++i)
            owner[i] = 0;
        for (size_t i = 0; i < sizeof opts.upwd_utf8; ++i)
            user[i] = 0;
    }
};

// Gives the kept page references the numbers the sweep gave their objects.
void renumber_kept(fz_context* ctx, pdf_document* pdf, detail::KeptObjects& pages, const std::vector<int>& renumbered) {
    pdf_obj** listed = pages.mutable_data();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pdf_is_indirect(ctx, listed[i]))
            continue;
        const int old = pdf_to_num(ctx, listed[i]);
        const int num = old > 0 && size_t(old) < renumbered.size() ? renumbered[size_t(old)] : 0;
        pdf_obj* fresh = nullptr;
        // A page the sweep dropped cannot be one the tree lists; it stays a reference to nothing.
        detail::guarded(ctx, [&] { fresh = pdf_new_indirect(ctx, pdf, num, 0); });
        pdf_drop_obj(ctx, listed[i]);
        listed[i] = fresh;
    }
}

} // namespace

void detail::save_pdf(pdf_document* pdf, const QString& target, const SaveOptions& options) {
    save_pdf_pages(pdf, nullptr, target, options);
}

void detail::save_pdf_pages(pdf_document* pdf, KeptObjects* pages, const QString& target, const SaveOptions& options) {
    fz_context* ctx = detail::context();
    WipedOptions wiped;
    pdf_write_options& opts = wiped.opts;
    opts.do_garbage = options.garbage;
    if (options.garbage >= 4) {
        // Level 4's result in time linear in the file: our own sweep drops, folds and renumbers,
        // and MuPDF, whose own duplicate search compares every object with every other and
        // whose marking recurses once per reference, only writes.
        const std::vector<int> renumbered = detail::sweep_objects(ctx, pdf);
        detail::forget_page_numbers(ctx, pdf);
        if (pages)
            renumber_kept(ctx, pdf, *pages, renumbered);
        opts.do_garbage = 0;
    }
    opts.do_compress = options.deflate ? 1 : 0;
    opts.do_clean = options.clean ? 1 : 0;
    // do_encrypt stays PDF_ENCRYPT_KEEP unless asked: a protected document stays protected.
    if (options.encryption) {
        opts.do_encrypt = PDF_ENCRYPT_AES_256;
        opts.permissions = options.encryption->permissions;
        put_password(opts.upwd_utf8, options.encryption->user_password);
        put_password(opts.opwd_utf8, options.encryption->owner_password);
    }
    ReplacementFile out(target);
    const QByteArray name = QFile::encodeName(out.path());
    pdf_write_options* write = &opts;
    try {
        detail::guarded(ctx, [&] { pdf_save_document(ctx, pdf, name.constData(), write); });
    } catch (Error& failure) {
        // A disk that fills up or goes away concerns the target; MuPDF, if it names a file at all,
        // names the one beside it that the user never sees.
        if (is_file_system_failure(failure.kind()))
            failure.set_file(target.toStdString());
        throw;
    }
    out.commit();
}

void save_document(Document& doc, const QString& target, const SaveOptions& options) {
    detail::save_pdf_pages(detail::pdf_of(doc), &detail::kept_pages(doc), target, options);
}

} // namespace engine
