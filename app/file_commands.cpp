// Whole-file operations of the tool panel: merge, split and extract, compress, protect.

#include "app/error_details.h"
#include "app/main_window.h"
#include "app/prompt.h"
#include "app/shared_routines.h"
#include "engine/document.h"
#include "engine/error.h"
#include "ops/compress.h"
#include "ops/kept_protection.h"
#include "ops/merge.h"
#include "ops/output_names.h"
#include "ops/protect.h"
#include "ops/split.h"
#include "ops/split_dialog.h"

#include <QCheckBox>
#include <QHash>
#include <QSpinBox>

#include <list>
#include <utility>

namespace {
const QString MERGE_ERROR_TITLE = QStringLiteral("Errore unione PDF");
const QString SPLIT_ERROR_TITLE = QStringLiteral("Errore divisione PDF");
const QString COMPRESS_ERROR_TITLE = QStringLiteral("Errore compressione");
const QString PROTECT_ERROR_TITLE = QStringLiteral("Errore protezione");

// A merge of protected files is protected only when the user says so: the merged file then opens
// with the first protected source's password and keeps its permissions.
std::optional<engine::Encryption> merge_protection(Prompt& prompt, QWidget* parent, const engine::Document* first,
                                                   const QString& name, const QString& password) {
    if (!first)
        return std::nullopt;
    if (!prompt.question(parent, "Unisci PDF",
                         QString("Tra i PDF da unire ci sono file protetti da password. Proteggere il PDF unito "
                                 "con la password di «%1»?")
                             .arg(name)))
        return std::nullopt;
    return kept_encryption(*first, password);
}
} // namespace

void MainWindow::merge_pdf() {
    if (!confirm_discard())
        return;
    const QStringList files = prompt_->open_files(this, "Seleziona PDF da unire", "PDF (*.pdf)");
    if (files.size() < 2)
        return;
    const QString target = ask_save(*prompt_, this, MERGED_NAME);
    if (target.isEmpty())
        return;
    try {
        // Every source is opened, and unlocked, before anything is written: one that cannot be
        // read stops the merge with the output untouched. A file chosen twice is opened, and
        // asked for its password, once.
        std::list<engine::Document> opened;
        QHash<QString, const engine::Document*> by_path;
        QList<const engine::Document*> sources;
        const engine::Document* first_protected = nullptr;
        QString first_protected_name, first_protected_password;
        for (const QString& file : files) {
            if (!by_path.contains(file)) {
                QString password;
                std::optional<engine::Document> doc;
                try {
                    doc = _open_unlocked(file, {}, password);
                } catch (engine::Error& failure) {
                    // Worded as opening it alone would word it, naming the file.
                    name_document(failure, file);
                    throw;
                }
                if (!doc) {
                    wipe_password(password);
                    wipe_password(first_protected_password);
                    return;
                }
                opened.push_back(std::move(*doc));
                by_path.insert(file, &opened.back());
                if (!first_protected && is_protected(opened.back())) {
                    first_protected = &opened.back();
                    first_protected_name = QFileInfo(file).fileName();
                    first_protected_password = password;
                }
                wipe_password(password);
            }
            sources << by_path.value(file);
        }
        std::optional<engine::Encryption> protection =
            merge_protection(*prompt_, this, first_protected, first_protected_name, first_protected_password);
        wipe_password(first_protected_password);
        merge_documents(sources, target, protection);
        new_base(target, protection ? protection->user_password : QString());
        if (protection) {
            wipe_password(protection->user_password);
            wipe_password(protection->owner_password);
        }
    } catch (const std::exception& failure) {
        show_error(*prompt_, this, MERGE_ERROR_TITLE, failure);
    }
}

void MainWindow::split_pdf() {
    if (!require_pdf())
        return;
    try {
        const engine::Document doc = open_current();
        SplitDialog dialog(int(doc.page_bounds().size()), this);
        if (prompt_->run(dialog) != QDialog::Accepted)
            return;
        int start = dialog.start->value();
        int end = dialog.end->value();
        if (start > end)
            std::swap(start, end);

        if (dialog.single_pages->isChecked()) {
            const QString folder = prompt_->existing_folder(this, "Cartella di destinazione");
            if (folder.isEmpty())
                return;
            split_pages(doc, start - 1, end - 1, folder, password_);
            prompt_->message(this, MessageKind::Information, "Completato",
                             "Pagine esportate come file singoli.");
            return;
        }
        if (!confirm_discard())
            return;
        const QString target = ask_save(*prompt_, this, extract_name(start, end));
        if (target.isEmpty())
            return;
        // The extract of a protected document is protected with the same password.
        extract_pages(doc, start - 1, end - 1, target, password_);
        new_base(target, password_);
    } catch (const std::exception& failure) {
        show_error(*prompt_, this, SPLIT_ERROR_TITLE, failure);
    }
}

void MainWindow::compress_pdf() {
    if (!require_pdf())
        return;
    const QString target = ask_save(*prompt_, this, compressed_name(current_pdf));
    if (target.isEmpty())
        return;
    try {
        engine::Document doc = open_current();
        compress_document(doc, current_pdf, target);
        // A protected document's compressed copy keeps its password.
        new_base(target, password_);
        prompt_->message(this, MessageKind::Information, "Compressione completata",
                         "PDF compresso e salvato.");
    } catch (const std::exception& failure) {
        show_error(*prompt_, this, COMPRESS_ERROR_TITLE, failure);
    }
}

void MainWindow::protect_pdf() {
    if (!require_pdf())
        return;
    if (!confirm_discard())
        return;
    std::optional<QString> password = prompt_->text(this, "Proteggi PDF", "Password di apertura", true);
    if (!password || password->isEmpty())
        return;
    const QString target = ask_save(*prompt_, this, protected_name(current_pdf));
    if (!target.isEmpty()) {
        try {
            engine::Document doc = open_current();
            protect_document(doc, *password, target);
            // The password just typed unlocks the encrypted copy: it is not asked again.
            new_base(target, *password);
        } catch (const std::exception& failure) {
            show_error(*prompt_, this, PROTECT_ERROR_TITLE, failure);
        }
    }
    wipe_password(*password);
}
