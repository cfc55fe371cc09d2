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

// "Firmato digitalmente da {nome}\n{data}", the date as engine::signature_time_words has it.
QString signature_text(const QString& name, const QDateTime& time);

// The name suggested for the signed copy of `path`: "{stem}_firmato.pdf".
QString signed_name(const QString& path);

// Signs `doc` (opened from its file, unlocked when protected) with `key` into `target`, which is
// written beside and renamed into place once checked. Throws engine::Error.
void sign_pdf(engine::Document& doc, const engine::SigningKey& key, const DigitalSignOptions& options,
              const QString& target, const engine::WorkProgress& progress = {});

} // namespace ops
