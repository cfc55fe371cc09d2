/*
 * Checks the signatures in a PDF's form fields and puts the results into Italian words.
 * check_signatures() walks the terminal fields, reads each signed field's dictionary into plain
 * values, and hands them to check_one(), which tests the byte range against the file itself before
 * asking MuPDF about the digest and then the certificate. Each step runs only if the one before it
 * passed, so the first failure decides the result. A signature that cannot be read becomes an
 * entry with a problem, while a cancellation ends the whole call. The functions at the end work
 * from a finished SignatureCheck alone and need no document.
 */
#include "engine/detail/cms_parts.h"
#include "engine/detail/document_access.h"
#include "engine/detail/form_walk.h"
#include "engine/error.h"
#include "engine/signing.h"
#include "engine/work_progress.h"

#include <QLocale>

#include <memory>
#include <vector>

namespace engine {

namespace {

// A /Contents larger than this is no signature anyone made: it is not read.
constexpr int64_t MAX_CONTENTS = 64 * 1024 * 1024;

// Carries the context because MuPDF needs it to drop a verifier, which a plain unique_ptr deleter
// could not supply.
struct DropVerifier {
    fz_context* ctx;
    void operator()(pdf_pkcs7_verifier* verifier) const noexcept { pdf_drop_verifier(ctx, verifier); }
};

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What the signature dictionary says, read under one fz_try.
struct Dictionary {
    bool is_dict = false;
    // The array's real length, or -1 when /ByteRange is no array. At most four entries are stored,
    // but a length of 6 is still seen, and refused, by range_problem().
    int range_length = 0;
    int64_t range[4] = {};
    // Turns false when one of the entries read is not an integer, since its converted value would
    // then mean nothing.
    bool range_numbers = true;
    QByteArray contents;
    QString sub_filter;
    QString reason, location;
    QDateTime time;
};

// Gives a null QString for a missing entry or one that is not a string, so optional entries need
// no test by the caller.
QString text_of(fz_context* ctx, pdf_obj* value) {
    const char* text = nullptr;
    detail::guarded(ctx,
                    [&] { text = pdf_is_string(ctx, value) ? pdf_to_text_string(ctx, value) : nullptr; });
    return text ? QString::fromUtf8(text) : QString();
}

// Copies what check_one() needs out of the field's value. `is_dict` stays false for a field
// without a signature dictionary, and the other members then keep their defaults.
Dictionary read_dictionary(fz_context* ctx, pdf_document* pdf, pdf_obj* field) {
    Dictionary d;
    pdf_obj* value = nullptr;
    pdf_obj* range = nullptr;
    char* contents = nullptr;
    size_t contents_length = 0;
    const char* sub_filter = nullptr;
    int64_t time = 0;
    bool has_time = false;
    pdf_obj *reason = nullptr, *location = nullptr;
    detail::guarded(ctx, [&] {
        value = pdf_dict_get_inheritable(ctx, field, PDF_NAME(V));
        d.is_dict = pdf_is_dict(ctx, value);
        if (!d.is_dict)
            return;
        range = pdf_dict_get(ctx, value, PDF_NAME(ByteRange));
        d.range_length = pdf_is_array(ctx, range) ? pdf_array_len(ctx, range) : -1;
        for (int i = 0; i < 4 && i < d.range_length; ++i) {
            pdf_obj* number = pdf_array_get(ctx, range, i);
            if (!pdf_is_int(ctx, number))
                d.range_numbers = false;
            d.range[i] = pdf_to_int64(ctx, number);
        }
        sub_filter = pdf_to_name(ctx, pdf_dict_get(ctx, value, PDF_NAME(SubFilter)));
        has_time = pdf_is_string(ctx, pdf_dict_get(ctx, value, PDF_NAME(M)));
        if (has_time)
            time = pdf_dict_get_date(ctx, value, PDF_NAME(M));
        reason = pdf_dict_get(ctx, value, PDF_NAME(Reason));
        location = pdf_dict_get(ctx, value, PDF_NAME(Location));
        // Last in the block on purpose: it allocates `contents`, and no later MuPDF call here can
        // throw and leave that buffer unfreed.
        contents_length = pdf_signature_contents(ctx, pdf, field, &contents);
    });
    if (!d.is_dict)
        return d;
    d.contents = QByteArray(contents, qsizetype(contents_length));
    detail::guarded(ctx, [&] { fz_free(ctx, contents); });
    d.sub_filter = QString::fromUtf8(sub_filter ? sub_filter : "");
    // A date that did not parse to a moment after 1970 leaves `time` invalid, which is later
    // worded as an unknown date.
    if (has_time && time > 0)
        d.time = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
    d.reason = text_of(ctx, reason);
    d.location = text_of(ctx, location);
    return d;
}

// `size` bytes of the file at `at`, or fewer at its end.
QByteArray file_bytes(fz_context* ctx, fz_stream* file, int64_t at, int64_t size) {
    // The buffer starts uninitialized, so it must be cut to the count really read before anyone
    // looks at it. The caller bounds `size`.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    size_t got = 0;
    detail::guarded(ctx, [&] {
        fz_seek(ctx, file, at, SEEK_SET);
        got = fz_read(ctx, file, reinterpret_cast<unsigned char*>(bytes.data()), size_t(size));
    });
    bytes.truncate(qsizetype(got));
    return bytes;
}

// Why the byte range does not stand for a signature over the file around its /Contents; empty
// when it does.
QString range_problem(fz_context* ctx, fz_stream* file, int64_t file_size, const Dictionary& d) {
    // The range is two pairs of offset and length. With [0, 100, 300, 50], bytes 0–99 and 300–349
    // are signed, and the gap 100–299 must hold the signature itself.
    if (d.range_length != 4 || !d.range_numbers)
        return "l'intervallo di byte firmati non è di quattro numeri";
    const int64_t* r = d.range;
    if (r[0] != 0)
        return "l'intervallo di byte firmati non parte dall'inizio del file";
    // Each bound within the file before any sum of them, which a hostile file could overflow.
    if (r[1] <= 0 || r[2] < 0 || r[3] < 0)
        return "l'intervallo di byte firmati si sovrappone o è rovesciato";
    // The last test subtracts instead of adding: `r[2]` is already known to be within the file, so
    // the difference cannot be negative, whereas `r[2] + r[3]` could overflow for a huge `r[3]`.
    if (r[1] > file_size || r[2] > file_size || r[3] > file_size - r[2])
        return "l'intervallo di byte firmati va oltre la fine del file";
    // The gap needs room for at least '<' and '>'. A second part starting before the first one
    // ends gives a negative difference and is refused here too.
    if (r[2] - r[1] < 2)
        return "l'intervallo di byte firmati si sovrappone o è rovesciato";
    // Must precede the read below, which allocates as many bytes as the gap is long.
    if (r[2] - r[1] > MAX_CONTENTS)
        return "lo spazio della firma è troppo grande";
    const QByteArray gap = file_bytes(ctx, file, r[1], r[2] - r[1]);
    // Two delimiters and two digits per byte make an even size. A short read is refused first,
    // which also keeps front() and back() off an empty array.
    if (gap.size() != r[2] - r[1] || gap.front() != '<' || gap.back() != '>' || gap.size() % 2 != 0)
        return "lo spazio tra i byte firmati non contiene la firma";
    QByteArray decoded;
    decoded.reserve(gap.size() / 2);
    // Starts after '<' and stops before '>': a gap of 6 bytes is read at i = 1 and i = 3, giving 2
    // decoded bytes. White space between digits is refused, as hex_value() returns -1 for it.
    for (qsizetype i = 1; i + 1 < gap.size(); i += 2) {
        const int high = hex_value(static_cast<unsigned char>(gap[i]));
        const int low = hex_value(static_cast<unsigned char>(gap[i + 1]));
        if (high < 0 || low < 0)
            return "lo spazio tra i byte firmati non contiene la firma";
        decoded.append(char(high * 16 + low));
    }
    // Ties the gap to this field: without this, a range could leave out some other hexadecimal
    // string, and those unsigned bytes would go unnoticed.
    if (decoded != d.contents)
        return "lo spazio tra i byte firmati non contiene la firma del campo";
    return {};
}

// Builds the result for one signed field. The early returns for a bad range or an unsupported
// format set `problem` and leave `status` as SignatureCheck initializes it.
SignatureCheck check_one(fz_context* ctx, pdf_document* pdf, fz_stream* file, int64_t file_size,
                         const detail::FieldNode& node, const Dictionary& d) {
    SignatureCheck check;
    check.field = QString::fromStdString(node.name);
    check.time = d.time;
    check.reason = d.reason;
    check.location = d.location;
    check.sub_filter = d.sub_filter;
    check.file_bytes = file_size;
    check.problem = range_problem(ctx, file, file_size, d);
    if (!check.problem.isEmpty())
        return check;
    // The offset where the second signed part ends, so the gap is counted in: 300 + 50 = 350 for
    // [0, 100, 300, 50]. If the file has 500 bytes, something was appended after signing; that
    // clears `whole_document` but is not a failure in itself.
    check.signed_bytes = d.range[2] + d.range[3];
    check.whole_document = check.signed_bytes == file_size;
    if (d.sub_filter != "ETSI.CAdES.detached" && d.sub_filter != "adbe.pkcs7.detached") {
        check.problem = QString("il formato di firma %1 non è supportato").arg(d.sub_filter);
        return check;
    }

    // Declared before the verifier that is given it, so it is destroyed after that verifier.
    detail::CmsFindings findings;
    pdf_pkcs7_verifier* raw = nullptr;
    detail::guarded(ctx, [&] { raw = detail::new_cms_verifier(ctx, findings); });
    const std::unique_ptr<pdf_pkcs7_verifier, DropVerifier> verifier(raw, DropVerifier{ctx});
    pdf_signature_error digest = PDF_SIGNATURE_ERROR_UNKNOWN;
    pdf_signature_error trust = PDF_SIGNATURE_ERROR_UNKNOWN;
    detail::guarded(ctx, [&] { digest = pdf_check_digest(ctx, raw, pdf, node.field); });
    // Tested before `digest` is looked at, so that an interrupted check is not reported as a
    // verdict on the signature.
    if (findings.cancelled)
        throw Cancelled();
    // Copied before the verdict, so that a modified or untrusted signature can still show whose it
    // claims to be.
    check.signer = findings.signer.name;
    check.issuer = findings.signer.issuer;
    check.not_before = findings.signer.not_before;
    check.not_after = findings.signer.not_after;
    check.digest = QString::fromStdString(findings.digest);
    check.algorithm = QString::fromStdString(findings.algorithm);
    if (digest != PDF_SIGNATURE_ERROR_OKAY) {
        // Only a digest mismatch means that the signed bytes changed; any other error says that
        // the signature could not be verified.
        check.status = digest == PDF_SIGNATURE_ERROR_DIGEST_FAILURE ? SignatureCheck::Status::Modified
                                                                    : SignatureCheck::Status::Broken;
        check.problem = QString::fromStdString(findings.problem);
        return check;
    }
    // Asked only once the digest matches, so Untrusted implies that the signed bytes are intact.
    detail::guarded(ctx, [&] { trust = pdf_check_certificate(ctx, raw, pdf, node.field); });
    if (trust != PDF_SIGNATURE_ERROR_OKAY) {
        check.status = SignatureCheck::Status::Untrusted;
        check.problem = QString::fromStdString(findings.problem);
        return check;
    }
    check.status = SignatureCheck::Status::Valid;
    return check;
}

} // namespace

// Returns one entry per signed field, in the order the field walk gives them; fields of other
// types and unsigned ones add none.
std::vector<SignatureCheck> check_signatures(const Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    fz_stream* file = pdf->file;
    int64_t file_size = 0;
    detail::guarded(ctx, [&] {
        fz_seek(ctx, file, 0, SEEK_END);
        file_size = fz_tell(ctx, file);
    });
    std::vector<SignatureCheck> checks;
    for (const detail::FieldNode& node : detail::terminal_fields(ctx, pdf, false)) {
        bool signature = false;
        detail::guarded(ctx, [&] {
            // The type is looked up through the parents as well, since a field may inherit /FT
            // instead of holding it.
            signature =
                pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, node.field, PDF_NAME(FT)), PDF_NAME(Sig));
        });
        if (!signature)
            continue;
        // Each field has its own try, so one unreadable signature does not hide the results of the
        // others.
        try {
            const Dictionary d = read_dictionary(ctx, pdf, node.field);
            if (!d.is_dict)
                continue; // a field waiting to be signed
            checks.push_back(check_one(ctx, pdf, file, file_size, node, d));
        } catch (const Cancelled&) {
            // Passed on so that a cancellation ends the whole check and does not become an entry
            // for a broken signature.
            throw;
        } catch (const Error& e) {
            // A dictionary MuPDF cannot read is a signature nobody can vouch for.
            SignatureCheck broken;
            broken.field = QString::fromStdString(node.name);
            broken.file_bytes = file_size;
            broken.problem = QString("la firma non si legge (%1)").arg(QString::fromUtf8(e.what()));
            checks.push_back(broken);
        }
    }
    return checks;
}

QString signature_time_words(const QDateTime& time) {
    return time.isValid() ? time.toLocalTime().toString("dd/MM/yyyy HH:mm") : QString("data sconosciuta");
}

QString signature_summary(const SignatureCheck& check) {
    const QString name = check.signer.isEmpty() ? QString("firmatario sconosciuto") : check.signer;
    // All three texts go in with a single arg() call: with chained calls, a signer name containing
    // "%2" would itself be taken for a placeholder.
    return QString("Firmato da %1 il %2 — %3")
        .arg(name, signature_time_words(check.time), status_words(check));
}

QString signature_details(const SignatureCheck& check) {
    QStringList lines;
    lines << QString("Campo: %1").arg(check.field);
    lines << QString("Firmatario: %1").arg(check.signer.isEmpty() ? QString("sconosciuto") : check.signer);
    if (!check.issuer.isEmpty())
        lines << QString("Emesso da: %1").arg(check.issuer);
    if (check.not_before.isValid())
        lines << QString("Certificato valido dal %1 al %2")
                     .arg(signature_time_words(check.not_before), signature_time_words(check.not_after));
    lines << QString("Firmato il: %1").arg(signature_time_words(check.time));
    if (!check.reason.isEmpty())
        lines << QString("Motivo: %1").arg(check.reason);
    if (!check.location.isEmpty())
        lines << QString("Luogo: %1").arg(check.location);
    lines
        << QString("Formato: %1").arg(check.sub_filter.isEmpty() ? QString("sconosciuto") : check.sub_filter);
    if (!check.digest.isEmpty())
        lines << QString("Algoritmi: %1, %2").arg(check.digest, check.algorithm);
    // check_one() sets `signed_bytes` only after the range has passed, so nothing is said about
    // coverage for a range that was refused.
    if (check.signed_bytes > 0)
        lines << (check.whole_document
                      ? QString("Copre l'intero documento (%1 byte)").arg(check.file_bytes)
                      : QString(
                            "Copre la revisione fino al byte %1 di %2: il documento è stato esteso dopo la "
                            "firma")
                            .arg(check.signed_bytes)
                            .arg(check.file_bytes));
    lines << QString("Esito: %1").arg(status_words(check));
    // For Broken the line above already contains the problem, through status_words(); the words
    // for Untrusted leave it out, so it gets a line of its own.
    if (!check.problem.isEmpty() && check.status == SignatureCheck::Status::Untrusted)
        lines << QString("Motivo del dubbio: %1").arg(check.problem);
    return lines.join('\n');
}

QString status_words(const SignatureCheck& check) {
    switch (check.status) {
    case SignatureCheck::Status::Valid:
        return "firma valida";
    case SignatureCheck::Status::Modified:
        return "firma non valida: il documento è stato modificato dopo la firma";
    case SignatureCheck::Status::Untrusted:
        return "certificato non attendibile";
    case SignatureCheck::Status::Broken:
        break;
    }
    // Reached for Broken, the one status whose words include the specific problem.
    return "firma non valida: " + check.problem;
}

} // namespace engine
