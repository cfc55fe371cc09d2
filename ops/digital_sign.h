#pragma once
// "Firma digitale": a document signed with a certificate (a PKCS#12 file or a smart card), as an
// incremental update of its file, and the words that report its signatures.

#include "engine/signing.h"
#include "engine/work_progress.h"

#include <QDateTime>
#include <QString>

namespace engine {
class Document;
}

namespace ops {

struct DigitalSignOptions {
    QString reason;   // "Motivo"
    QString location; // "Luogo"
    // Where the signature shows; not visible when look.page is negative. A visible signature
    // without a picture gets the text block signature_text().
    engine::SignatureLook look;
    QDateTime time = QDateTime::currentDateTimeUtc();
};

// "Firmato digitalmente da {nome}\n{data}".
QString signature_text(const QString& name, const QDateTime& time);

// The moment of a signature as the program shows it: local time, "dd/MM/yyyy HH:mm".
QString signature_time_words(const QDateTime& time);

// Signs `doc` (opened from its file, unlocked when protected) with `key` into `target`, which is
// written beside and renamed into place once checked. Throws engine::Error.
void sign_pdf(engine::Document& doc, const engine::SigningKey& key, const DigitalSignOptions& options,
              const QString& target, const engine::WorkProgress& progress = {});

// "Firmato da {nome} il {data} — firma valida" (or why not).
QString signature_summary(const engine::SignatureCheck& check);

// The details of a signature, one fact a line: signer, issuer, validity, algorithms, the revision
// signed.
QString signature_details(const engine::SignatureCheck& check);

} // namespace ops
