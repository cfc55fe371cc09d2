// Whole-file operations of the tool panel: merge, split and extract, compress, protect.

#include "app/main_window.h"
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
#include "prompt/error_titles.h"
#include "prompt/prompt.h"
#include "view/off_thread.h"

#include <QCheckBox>
#include <QHash>
#include <QSpinBox>

#include <list>
#include <utility>

namespace {
// A merge of protected files is protected only when the user says so: the merged file then opens
// with the first protected source's password and keeps its permissions. `first` is that
// protection, given up when the user says no.
std::optional<engine::Encryption> merge_protection(Prompt& prompt, QWidget* parent,
                                                   std::optional<engine::Encryption> first,
                                                   const QString& name) {
    // With no protected source there is nothing to ask, and the name, empty in that case, is not
    // used.
    if (!first)
        return std::nullopt;
    // A refusal does not cancel the merge: it goes on and writes an unprotected file.
    if (!prompt.question(
            parent, "Unisci PDF",
            QString("Tra i PDF da unire ci sono file protetti da password. Proteggere il PDF unito "
                    "con la password di «%1»?")
                .arg(name)))
        return std::nullopt;
    return first;
}
} // namespace

// The plain merge: with false, the list of bookmark titles stays empty.
void MainWindow::merge_pdf() {
    merge_files(false);
}

void MainWindow::merge_files(bool bookmark_per_file) {
    if (!confirm_discard())
        return;
    const QStringList files = prompt().open_files(this, "Seleziona PDF da unire", "PDF (*.pdf)");
    // A single file ends the command as silently as an empty selection does.
    if (files.size() < 2)
        return;
    const QString target = ask_save(prompt(), this, MERGED_NAME);
    if (target.isEmpty())
        return;
    // Every source is opened, and unlocked, before anything is written: one that cannot be read
    // stops the merge with the output untouched. A file chosen twice is opened, and asked for its
    // password, once. The questions are asked here; the work opens its own copies with the
    // passwords learnt.
    std::list<DocumentSource> unlocked;
    // One entry for each chosen file, in the chosen order and with repeats: A, B, A gives two
    // sources in unlocked and three pointers here. They point into a std::list because its
    // elements keep their addresses as it grows; a vector would move them and leave the pointers
    // dangling.
    QList<const DocumentSource*> order;
    std::optional<engine::Encryption> protection;
    try {
        // Keyed by the path exactly as the dialog gave it, so two spellings of one file count as
        // two sources.
        QHash<QString, const DocumentSource*> by_path;
        for (const QString& file : files) {
            if (!by_path.contains(file)) {
                engine::Secret password;
                bool opens = false;
                try {
                    opens = unlock(file, {}, password);
                } catch (engine::Error& failure) {
                    // Worded as opening it alone would word it, naming the file.
                    name_document(failure, file);
                    // The bare throw passes on the same exception object, with the file name just
                    // set, to the outer handler that shows it.
                    throw;
                }
                // A false result without an exception ends the merge without an error message.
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
        // The work fills two locals captured by reference, and they are read as soon as the call
        // returns, so it has to be finished by then.
        view::wait_off_thread(this, [&] {
            for (const DocumentSource* source : order) {
                const engine::Document doc = source->open();
                if (ops::is_protected(doc)) {
                    first_protected_name = QFileInfo(source->path()).fileName();
                    first_protection = ops::kept_encryption(doc, source->password());
                    // Leaves only the work function: the first protected file in the chosen order
                    // decides, and later ones are not opened here.
                    return;
                }
            }
        });
        protection = merge_protection(prompt(), this, std::move(first_protection), first_protected_name);
    } catch (const std::exception& failure) {
        show_error(prompt(), this, MERGE_ERROR_TITLE, failure);
        return;
    }
    const engine::Secret no_password;
    make_document(target, protection ? protection->known_password() : no_password, "Unisci PDF",
                  MERGE_ERROR_TITLE, [&](const engine::WorkProgress& progress) {
                      // Owns the documents for the length of the merge, while sources only points
                      // at them. It is a list for the same reason as unlocked: adding a document
                      // must not move those already pointed at.
                      std::list<engine::Document> opened;
                      QList<const engine::Document*> sources;
                      QHash<const DocumentSource*, const engine::Document*> open_of;
                      for (const DocumentSource* source : order) {
                          // A repeated file is opened once and its pointer is used again, so A, B,
                          // A opens two documents and passes three sources.
                          if (!open_of.contains(source)) {
                              // Checked before each opening, so that a cancelled merge does not go
                              // on to open the next file.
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
                      // When filled, it has one title per entry of order, repeats included, and so
                      // lines up with sources.
                      QStringList titles;
                      if (bookmark_per_file)
                          for (const DocumentSource* source : order)
                              titles << QFileInfo(source->path()).completeBaseName();
                      ops::merge_documents(sources, titles, target, protection, progress);
                  });
}

void MainWindow::split_pdf() {
    if (!require_pdf())
        return;
    try {
        const DocumentSource source = current_source();
        // Set by the work below and read only when run_work() reports success; otherwise the
        // command ends before the dialog is built.
        int held = 0;
        if (!run_work("Dividi / Estrai", WorkCount::Pages,
                      [&](const engine::WorkProgress&) { held = int(source.open().page_bounds().size()); }))
            return;
        SplitDialog dialog(held, this);
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        // Inside the try, so an exception raised for the chosen range is shown by the handler at
        // the end.
        const SplitOptions chosen = ops::checked_split_options(dialog.options());
        // Page numbers as the user counts them, from 1. The page operations get them lowered by
        // one, so pages 3 to 5 are passed as 2 and 4, while extract_name() gets 3 and 5.
        const int start = chosen.start;
        const int end = chosen.end;

        // Single pages go to a folder as separate files, and this branch returns before
        // confirm_discard(), which is asked only for an extract into one file.
        if (chosen.single_pages) {
            const QString folder = prompt().existing_folder(this, "Cartella di destinazione");
            if (folder.isEmpty())
                return;
            // The names the export would use are counted beforehand, so the user answers one
            // question for the whole set and a refusal leaves the folder as it was.
            const int taken = ops::names_taken(folder, ops::page_file_names(start - 1, end - 1));
            if (taken > 0 && !prompt().replace_files(this, "Dividi / Estrai", taken))
                return;
            // The document is opened again inside the work, as the one opened to count the pages
            // lived only for that expression.
            if (!run_work("Dividi / Estrai", WorkCount::Pages, [&](const engine::WorkProgress& progress) {
                    const engine::Document doc = source.open();
                    ops::split_pages(doc, start - 1, end - 1, folder, source.password(), progress);
                }))
                return;
            prompt().message(this, MessageKind::Information, "Completato",
                             "Pagine esportate come file singoli.");
            return;
        }
        if (!confirm_discard())
            return;
        const QString target = ask_save(prompt(), this, ops::extract_name(start, end));
        if (target.isEmpty())
            return;
        // The extract of a protected document is protected with the same password.
        make_document_from_current(target, password_, "Dividi / Estrai", SPLIT_ERROR_TITLE,
                                   [&](const DocumentSource& current, const engine::WorkProgress&) {
                                       // Uses the source handed to the callback, not the one
                                       // captured at the top of the function, for both the file
                                       // and its password.
                                       const engine::Document doc = current.open();
                                       ops::extract_pages(doc, start - 1, end - 1, target,
                                                          current.password());
                                   });
    } catch (const std::exception& failure) {
        show_error(prompt(), this, SPLIT_ERROR_TITLE, failure);
    }
}

void MainWindow::compress_pdf() {
    if (!require_pdf())
        return;
    const QString target = ask_save(prompt(), this, ops::compressed_name(current_pdf));
    if (target.isEmpty())
        return;
    // A protected document's compressed copy keeps its password.
    if (make_document_from_current(target, password_, "Comprimi", COMPRESS_ERROR_TITLE,
                                   [&](const DocumentSource& current, const engine::WorkProgress&) {
                                       // Not const, unlike the document of an extract:
                                       // compress_document() takes it together with the path it
                                       // was opened from.
                                       engine::Document doc = current.open();
                                       ops::compress_document(doc, current.path(), target);
                                   }))
        prompt().message(this, MessageKind::Information, "Compressione completata",
                         "PDF compresso e salvato.");
}

void MainWindow::protect_pdf() {
    if (!require_pdf())
        return;
    if (!confirm_discard())
        return;
    std::optional<QString> answer = prompt().text(this, "Proteggi PDF", "Password di apertura", true);
    // An empty password is treated like a closed dialog: nothing is written and no message
    // appears.
    if (!answer || answer->isEmpty())
        return;
    // From here on only this value is used, both to encrypt the copy and to open it afterwards;
    // answer is not read again.
    const engine::Secret password = engine::Secret::taking(*answer);
    const QString target = ask_save(prompt(), this, ops::protected_name(current_pdf));
    if (target.isEmpty())
        return;
    // The password just typed unlocks the encrypted copy: it is not asked again.
    make_document_from_current(target, password, "Proteggi password", PROTECT_ERROR_TITLE,
                               [&](const DocumentSource& current, const engine::WorkProgress&) {
                                   engine::Document doc = current.open();
                                   ops::protect_document(doc, password, target);
                               });
}
