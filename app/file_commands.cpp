// Whole-file operations of the tool panel: merge, split and extract, compress, protect.

#include "app/main_window.h"
#include "app/prompt.h"
#include "app/shared_routines.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/error_details.h"
#include "ops/compress.h"
#include "ops/dialogs/split_dialog.h"
#include "ops/kept_protection.h"
#include "ops/merge.h"
#include "ops/output_names.h"
#include "ops/protect.h"
#include "ops/split.h"
#include "view/off_thread.h"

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
// with the first protected source's password and keeps its permissions. `first` is that
// protection, given up when the user says no.
std::optional<engine::Encryption> merge_protection(Prompt& prompt, QWidget* parent,
                                                   std::optional<engine::Encryption> first,
                                                   const QString& name) {
    if (!first)
        return std::nullopt;
    if (!prompt.question(
            parent, "Unisci PDF",
            QString("Tra i PDF da unire ci sono file protetti da password. Proteggere il PDF unito "
                    "con la password di «%1»?")
                .arg(name)))
        return std::nullopt;
    return first;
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
        // asked for its password, once. The questions are asked here; the work opens its own
        // copies with the passwords learnt.
        std::list<DocumentSource> unlocked;
        QHash<QString, const DocumentSource*> by_path;
        QList<const DocumentSource*> order;
        for (const QString& file : files) {
            if (!by_path.contains(file)) {
                engine::Secret password;
                bool opens = false;
                try {
                    opens = _unlock(file, {}, password);
                } catch (engine::Error& failure) {
                    // Worded as opening it alone would word it, naming the file.
                    name_document(failure, file);
                    throw;
                }
                if (!opens)
                    return;
                unlocked.emplace_back(file, std::move(password));
                by_path.insert(file, &unlocked.back());
            }
            order << by_path.value(file);
        }
        // Whether any source is protected is learnt from the files themselves, off the
        // user-interface thread; the question about the result is asked here.
        QString first_protected_name;
        std::optional<engine::Encryption> first_protection;
        wait_off_thread(this, [&] {
            for (const DocumentSource* source : order) {
                const engine::Document doc = source->open();
                if (is_protected(doc)) {
                    first_protected_name = QFileInfo(source->path()).fileName();
                    first_protection = kept_encryption(doc, source->password());
                    return;
                }
            }
        });
        const std::optional<engine::Encryption> protection =
            merge_protection(*prompt_, this, std::move(first_protection), first_protected_name);
        const bool done = run_work("Unisci PDF", WorkCount::Pages, [&](const engine::WorkProgress& progress) {
            std::list<engine::Document> opened;
            QList<const engine::Document*> sources;
            QHash<const DocumentSource*, const engine::Document*> open_of;
            for (const DocumentSource* source : order) {
                if (!open_of.contains(source)) {
                    progress.check();
                    try {
                        opened.push_back(source->open());
                    } catch (engine::Error& failure) {
                        name_document(failure, source->path());
                        throw;
                    }
                    open_of.insert(source, &opened.back());
                }
                sources << open_of.value(source);
            }
            merge_documents(sources, target, protection, progress);
        });
        if (done && protection)
            new_base(target, protection->known_password());
        else if (done)
            new_base(target);
    } catch (const std::exception& failure) {
        show_error(*prompt_, this, MERGE_ERROR_TITLE, failure);
    }
}

void MainWindow::split_pdf() {
    if (!require_pdf())
        return;
    try {
        const DocumentSource source = current_source();
        int held = 0;
        if (!run_work("Dividi / Estrai", WorkCount::Pages,
                      [&](const engine::WorkProgress&) { held = int(source.open().page_bounds().size()); }))
            return;
        SplitDialog dialog(held, this);
        if (prompt_->run(dialog) != QDialog::Accepted)
            return;
        const SplitOptions chosen = checked_split_options(dialog.options());
        const int start = chosen.start;
        const int end = chosen.end;

        if (chosen.single_pages) {
            const QString folder = prompt_->existing_folder(this, "Cartella di destinazione");
            if (folder.isEmpty())
                return;
            const int taken = names_taken(folder, page_file_names(start - 1, end - 1));
            if (taken > 0 && !prompt_->replace_files(this, "Dividi / Estrai", taken))
                return;
            if (!run_work("Dividi / Estrai", WorkCount::Pages, [&](const engine::WorkProgress& progress) {
                    const engine::Document doc = source.open();
                    split_pages(doc, start - 1, end - 1, folder, source.password(), progress);
                }))
                return;
            prompt_->message(this, MessageKind::Information, "Completato",
                             "Pagine esportate come file singoli.");
            return;
        }
        if (!confirm_discard())
            return;
        const QString target = ask_save(*prompt_, this, extract_name(start, end));
        if (target.isEmpty())
            return;
        if (!run_work("Dividi / Estrai", WorkCount::Pages, [&](const engine::WorkProgress&) {
                const engine::Document doc = source.open();
                // The extract of a protected document is protected with the same password.
                extract_pages(doc, start - 1, end - 1, target, source.password());
            }))
            return;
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
        const DocumentSource source = current_source();
        if (!run_work("Comprimi", WorkCount::Pages, [&](const engine::WorkProgress&) {
                engine::Document doc = source.open();
                compress_document(doc, source.path(), target);
            }))
            return;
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
    std::optional<QString> answer = prompt_->text(this, "Proteggi PDF", "Password di apertura", true);
    if (!answer || answer->isEmpty())
        return;
    const engine::Secret password = engine::Secret::taking(*answer);
    const QString target = ask_save(*prompt_, this, protected_name(current_pdf));
    if (target.isEmpty())
        return;
    try {
        const DocumentSource source = current_source();
        if (run_work("Proteggi password", WorkCount::Pages, [&](const engine::WorkProgress&) {
                engine::Document doc = source.open();
                protect_document(doc, password, target);
            }))
            // The password just typed unlocks the encrypted copy: it is not asked again.
            new_base(target, password);
    } catch (const std::exception& failure) {
        show_error(*prompt_, this, PROTECT_ERROR_TITLE, failure);
    }
}
