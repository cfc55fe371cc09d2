/*
 * Signs a document into a target file, and words the visible signature and the suggested file
 * name.
 */
#include "ops/digital_sign.h"

#include "engine/document.h"
#include "engine/replace_file.h"

#include <QFileInfo>

namespace ops {

QString signature_text(const QString& name, const QDateTime& time) {
    // One arg() call with both values replaces them in a single pass, so a "%2" inside the name
    // stays literal.
    return QString("Firmato digitalmente da %1\n%2").arg(name, engine::signature_time_words(time));
}

QString signed_name(const QString& path) {
    return QFileInfo(path).completeBaseName() + "_firmato.pdf";
}

void sign_pdf(engine::Document& doc, const engine::SigningKey& key, const DigitalSignOptions& options,
              const QString& target, const engine::WorkProgress& progress) {
    progress.step(0, 1);
    engine::SigningRequest request;
    request.reason = options.reason;
    request.location = options.location;
    request.look = options.look;
    request.time = options.time;
    // The default text applies only to a visible signature with neither picture nor text.
    if (request.look.page >= 0 && request.look.picture.isNull() && request.look.text.isEmpty())
        request.look.text = signature_text(key.facts().name, options.time);
    engine::ReplacementFile out(target);
    engine::sign_document(doc, key, request, out);
    progress.step(1, 1);
    // Reached only if signing did not throw.
    out.commit();
}

} // namespace ops
