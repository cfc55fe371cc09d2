/*
 * Reads and changes document-level properties: it renders facts and removal counts as Italian
 * text, and writes changed copies of a document. The writers end in a single engine::save_document
 * call, after any refusal or change to the open document. Both protection writers first ask
 * engine::may_change_protection and refuse with the same sentence. permission_flags_of yields the
 * flags write_permissions takes, and removal_summary words the result of write_sanitized.
 */
#include "ops/properties.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/owner_rights.h"
#include "engine/save.h"

#include <QLocale>

#include <cmath>

namespace ops {

const char* const PROTECTION_LOCKED =
    "il documento è stato aperto con la password di apertura e i suoi permessi non consentono modifiche: "
    "solo con la password del proprietario se ne può togliere o cambiare la protezione";

namespace {

QString yes_no(bool value) {
    return value ? "sì" : "no";
}

QString shown_time(const QDateTime& time) {
    // The Italian locale is fixed, so month names don't follow the system's language; an invalid
    // time shows as a dash.
    return time.isValid() ? QLocale(QLocale::Italian).toString(time, "d MMMM yyyy, HH:mm:ss") : QString("—");
}

// Whole values lose their decimals and others keep one: 595 gives "595", 841.89 gives "841.9".
QString points(double value) {
    return QString::number(value, 'f', value == std::floor(value) ? 0 : 1);
}

} // namespace

QList<QPair<QString, QString>> fact_lines(const engine::DocumentFacts& facts) {
    const auto or_dash = [](const QString& text) { return text.isEmpty() ? QString("—") : text; };
    const QSizeF page = facts.first_page;
    // A point is 1/72 inch and an inch 25.4 mm, so 595 × 842 pt reads as 210 × 297 mm once
    // rounded.
    return {
        {"Produttore", or_dash(facts.producer)},
        {"Creato con", or_dash(facts.creator)},
        {"Data di creazione", shown_time(facts.created)},
        {"Data di modifica", shown_time(facts.modified)},
        {"Versione PDF", facts.version},
        {"Pagina 1", QString("%1 × %2 pt (%3 × %4 mm)")
                         .arg(points(page.width()), points(page.height()))
                         .arg(qRound(page.width() * 25.4 / 72))
                         .arg(qRound(page.height() * 25.4 / 72))},
        {"Cifratura", facts.encryption.isEmpty() ? QString("nessuna") : facts.encryption},
        {"Con tag", yes_no(facts.tagged)},
        {"Firmato", yes_no(facts.is_signed)},
        {"Modulo", yes_no(facts.has_form)},
        {"JavaScript", yes_no(facts.has_javascript)},
        {"Allegati", yes_no(facts.has_attachments)},
    };
}

void write_properties(engine::Document& doc, const engine::DocumentInfo& info, const QString& target) {
    engine::set_document_info(doc, info);
    engine::save_document(doc, target);
}

void write_decrypted(engine::Document& doc, const QString& target) {
    // Checked before saving, so a refusal leaves the target unwritten.
    if (!engine::may_change_protection(doc))
        throw engine::Error(PROTECTION_LOCKED);
    engine::SaveOptions options;
    options.in_clear = true;
    engine::save_document(doc, target, options);
}

int permission_flags_of(const QStringList& words) {
    // Flags are combined with OR, so repeated words change nothing, and an empty or blank list
    // gives 0.
    int flags = 0;
    for (const QString& word : words) {
        // Matching ignores case and outer spaces, while the error below quotes the word as typed.
        const QString w = word.trimmed().toLower();
        if (w.isEmpty())
            continue;
        bool known = false;
        for (const engine::PermissionName& name : engine::permission_names())
            if (w == QLatin1String(name.word)) {
                flags |= name.flags;
                known = true;
            }
        // One unknown word rejects the whole list; the flags gathered so far are lost with the
        // throw.
        if (!known)
            throw engine::Error(
                QString("permesso sconosciuto: «%1» (print, modify, copy, annotate, forms o assemble)")
                    .arg(word)
                    .toStdString());
    }
    return flags;
}

void write_permissions(engine::Document& doc, const engine::Secret& user, const engine::Secret& owner,
                       int permissions, const QString& target) {
    // Only the owner password must be non-empty; an empty user password is let through.
    if (owner.empty())
        throw engine::Error("la password del proprietario è vuota");
    if (!engine::may_change_protection(doc))
        throw engine::Error(PROTECTION_LOCKED);
    engine::SaveOptions options;
    options.garbage = 2; // as the opening password's protection: renumbered, streams as stored
    options.deflate = false;
    // The accessibility flag is added whatever the caller passes, so permissions of 0 still keep
    // it.
    options.encryption =
        engine::Encryption(user.copy(), owner.copy(), permissions | engine::PERMIT_ACCESSIBILITY);
    engine::save_document(doc, target, options);
}

engine::ActiveContent write_sanitized(engine::Document& doc, bool metadata, const QString& target) {
    // Stripping must come before the save, and its result reaches the caller only if the save
    // doesn't throw.
    const engine::ActiveContent removed = engine::strip_active_content(doc, metadata);
    engine::save_document(doc, target);
    return removed;
}

QString removal_summary(const engine::ActiveContent& removed) {
    QStringList parts;
    // A count of zero adds no part, and 1 takes the singular wording.
    const auto counted = [&](int n, const char* one, const char* many) {
        if (n > 0)
            parts << (n == 1 ? QString("1 %1").arg(one) : QString("%1 %2").arg(n).arg(many));
    };
    counted(removed.scripts, "script", "script");
    counted(removed.launches, "azione di avvio", "azioni di avvio");
    counted(removed.attachments, "allegato", "allegati");
    counted(removed.triggers, "azione automatica", "azioni automatiche");
    if (removed.metadata)
        parts << "i metadati";
    if (parts.isEmpty())
        return "Nessun contenuto attivo.";
    // One launch, three triggers and the metadata give "Rimossi: 1 azione di avvio, 3 azioni
    // automatiche, i metadati."
    return "Rimossi: " + parts.join(", ") + ".";
}

} // namespace ops
