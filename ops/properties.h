#pragma once
// The document's own properties written into new files: its information, its protection taken
// off or set with permissions, its active content taken out.

#include "engine/active_content.h"
#include "engine/document_info.h"
#include "engine/secret.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace engine {
class Document;
}

namespace ops {

// The facts as lines of a label and a value, in the order shown: "Produttore", "Creato con", …
QList<QPair<QString, QString>> fact_lines(const engine::DocumentFacts& facts);

// Writes `doc` with `info` as its document information (and XMP) to `target`. Throws engine::Error.
void write_properties(engine::Document& doc, const engine::DocumentInfo& info, const QString& target);

// The Italian sentence a protection that cannot be changed is refused with.
extern const char* const PROTECTION_LOCKED;

// Writes `doc` in clear to `target`. Refused (engine::Error, nothing written) when the document
// was opened with its user password and its permissions forbid changes.
void write_decrypted(engine::Document& doc, const QString& target);

// The permission flags named by `words` ("print", "copy", …); throws engine::Error naming a word
// that is none.
int permission_flags_of(const QStringList& words);

// Writes `doc` to `target` encrypted with AES-256: `user` opens it (empty: it opens without a
// password), `owner` lifts the restrictions, and only `permissions` (flags) stay allowed, with
// extraction for accessibility. Refused as write_decrypted is, or when `owner` is empty.
void write_permissions(engine::Document& doc, const engine::Secret& user, const engine::Secret& owner,
                       int permissions, const QString& target);

// Takes the active content out of `doc` (the metadata too with `metadata`) and writes it to
// `target`; what it removed.
engine::ActiveContent write_sanitized(engine::Document& doc, bool metadata, const QString& target);

// "Rimossi: 2 script, 1 allegato, …"; "Nessun contenuto attivo." when nothing.
QString removal_summary(const engine::ActiveContent& removed);

} // namespace ops
