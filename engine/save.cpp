#include "engine/save.h"

#include "engine/context.h"
#include "engine/descriptor_output.h"
#include "engine/document_access.h"
#include "engine/error.h"
#include "engine/replace_file.h"
#include "engine/rewritten_protection.h"
#include "engine/save_access.h"
#include "engine/written_check.h"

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

int encryption_code(EncryptionMethod method) {
    switch (method) {
    case EncryptionMethod::Rc4_40:
        return PDF_ENCRYPT_RC4_40;
    case EncryptionMethod::Rc4_128:
        return PDF_ENCRYPT_RC4_128;
    case EncryptionMethod::Aes128:
        return PDF_ENCRYPT_AES_128;
    case EncryptionMethod::Aes256:
        break;
    }
    return PDF_ENCRYPT_AES_256;
}

} // namespace

void detail::write_pdf(pdf_document* pdf, ReplacementFile& out, const SaveOptions& options) {
    fz_context* ctx = detail::context();
    WipedOptions wiped;
    pdf_write_options& opts = wiped.opts;
    opts.do_garbage = options.garbage;
    opts.do_compress = options.deflate ? 1 : 0;
    opts.do_clean = options.clean ? 1 : 0;
    // do_encrypt stays PDF_ENCRYPT_KEEP unless asked: a protected document stays protected.
    if (options.encryption) {
        opts.do_encrypt = encryption_code(options.encryption->method);
        opts.permissions = options.encryption->permissions;
        put_password(opts.upwd_utf8, options.encryption->user_password);
        put_password(opts.opwd_utf8, options.encryption->owner_password);
    }
    pdf_write_options* write = &opts;
    detail::write_through(ctx, out, [=](fz_output* output) { pdf_write_document(ctx, pdf, output, write); });
}

void detail::write_checked(pdf_document* pdf, ReplacementFile& out, const SaveOptions& options,
                           const QByteArray& kept_password) {
    write_pdf(pdf, out, options);
    verify_written(out, options.encryption ? options.encryption->user_password : QString::fromUtf8(kept_password));
}

void detail::save_pdf(pdf_document* pdf, const QString& target, const SaveOptions& options,
                      const QByteArray& kept_password) {
    ReplacementFile out(target);
    write_checked(pdf, out, options, kept_password);
    out.commit();
}

namespace {

// Runs one write of `doc` with its own protection, written anew where keeping it as it is would
// break it; the passwords that takes live only for that write.
template <typename Write> void with_protection(Document& doc, const SaveOptions& options, Write&& write) {
    pdf_document* pdf = detail::pdf_of(doc);
    const QByteArray& password = detail::unlocking_password(doc);
    SaveOptions written = detail::protection_for_save(pdf, password, options);
    try {
        write(pdf, written, password);
    } catch (...) {
        detail::wipe_passwords(written);
        throw;
    }
    detail::wipe_passwords(written);
}

} // namespace

void save_document(Document& doc, const QString& target, const SaveOptions& options) {
    with_protection(doc, options, [&](pdf_document* pdf, const SaveOptions& written, const QByteArray& password) {
        detail::save_pdf(pdf, target, written, password);
    });
}

void write_document(Document& doc, ReplacementFile& out, const SaveOptions& options) {
    with_protection(doc, options, [&](pdf_document* pdf, const SaveOptions& written, const QByteArray& password) {
        detail::write_checked(pdf, out, written, password);
    });
}

} // namespace engine
