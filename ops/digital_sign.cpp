#include "ops/digital_sign.h"

#include "engine/document.h"
#include "engine/replace_file.h"

namespace ops {

QString signature_time_words(const QDateTime& time) {
    return time.isValid() ? time.toLocalTime().toString("dd/MM/yyyy HH:mm") : QString("data sconosciuta");
}

QString signature_text(const QString& name, const QDateTime& time) {
    return QString("Firmato digitalmente da %1\n%2").arg(name, signature_time_words(time));
}

void sign_pdf(engine::Document& doc, const engine::SigningKey& key, const DigitalSignOptions& options,
              const QString& target, const engine::WorkProgress& progress) {
    progress.step(0, 1);
    engine::SigningRequest request;
    request.reason = options.reason;
    request.location = options.location;
    request.look = options.look;
    request.time = options.time;
    if (request.look.page >= 0 && request.look.picture.isNull() && request.look.text.isEmpty())
        request.look.text = signature_text(key.facts().name, options.time);
    engine::ReplacementFile out(target);
    engine::sign_document(doc, key, request, out);
    progress.step(1, 1);
    out.commit();
}

QString signature_summary(const engine::SignatureCheck& check) {
    const QString name = check.signer.isEmpty() ? QString("firmatario sconosciuto") : check.signer;
    return QString("Firmato da %1 il %2 — %3")
        .arg(name, signature_time_words(check.time), engine::status_words(check));
}

QString signature_details(const engine::SignatureCheck& check) {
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
    if (check.signed_bytes > 0)
        lines << (check.whole_document
                      ? QString("Copre l'intero documento (%1 byte)").arg(check.file_bytes)
                      : QString(
                            "Copre la revisione fino al byte %1 di %2: il documento è stato esteso dopo la "
                            "firma")
                            .arg(check.signed_bytes)
                            .arg(check.file_bytes));
    lines << QString("Esito: %1").arg(engine::status_words(check));
    if (!check.problem.isEmpty() && check.status == engine::SignatureCheck::Status::Untrusted)
        lines << QString("Motivo del dubbio: %1").arg(check.problem);
    return lines.join('\n');
}

} // namespace ops
