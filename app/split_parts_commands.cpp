// "Dividi per segnalibri o dimensione…" in the "Pagine" menu: the document on show split into new
// files in a folder, one per bookmark of a level or consecutive parts of at most a size. The
// document on show stays as it is.

#include "app/main_window.h"
#include "engine/document.h"
#include "ops/bookmark_split.h"
#include "ops/output_names.h"
#include "ops/size_split.h"
#include "prompt/error_box.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"

#include <QDir>

#include <exception>

namespace {

const QString SPLIT_PARTS_NAME = QStringLiteral("Dividi per segnalibri o dimensione");
const QString BY_BOOKMARKS = QStringLiteral("Un file per segnalibro");
const QString BY_SIZE = QStringLiteral("Parti di dimensione massima");

} // namespace

// Gathers every choice first, so cancelling any of these dialogs ends the command with nothing
// written. Bookmark parts are worked out before writing, so their names can be checked; parts by
// size are found and written in one go.
void MainWindow::split_parts_pdf() {
    if (!require_pdf())
        return;
    const std::optional<QString> way =
        prompt().item(this, SPLIT_PARTS_NAME, "Come dividere il documento:", {BY_BOOKMARKS, BY_SIZE});
    if (!way)
        return;
    // Any answer other than the bookmark label takes the size branch. `level` and `most` each
    // matter in one branch only, and keep their starting value in the other.
    const bool by_bookmarks = *way == BY_BOOKMARKS;
    int level = 1;
    qint64 most = 0;
    QString size_text;
    if (by_bookmarks) {
        const std::optional<int> chosen =
            prompt().integer(this, SPLIT_PARTS_NAME, "Livello dei segnalibri (1 per il primo):", 1, 1, 20);
        if (!chosen)
            return;
        level = *chosen;
    } else {
        const std::optional<QString> typed = prompt().text(
            this, SPLIT_PARTS_NAME, "Dimensione massima di ogni parte (es. 10MB, 500KB):", false, "10MB");
        if (!typed)
            return;
        size_text = typed->trimmed();
        most = ops::size_in_bytes(size_text);
        // A negative result stands for text that could not be read as a size.
        if (most < 0) {
            prompt().message(
                this, MessageKind::Warning, SPLIT_PARTS_NAME,
                QString("«%1» non è una dimensione: scrivi per esempio 10MB o 500KB.").arg(size_text));
            return;
        }
    }
    const QString folder = prompt().existing_folder(this, "Cartella di destinazione");
    if (folder.isEmpty())
        return;
    try {
        // Both passes below open the document from this one source. Taking it inside the `try`
        // means a failure here is also reported under the split's title.
        const DocumentSource source = current_source();
        QString report;
        if (by_bookmarks) {
            std::vector<SplitPart> parts;
            // This pass only reads: it fills `parts`, whose names are needed to ask about
            // replacing files before the first one is written.
            if (!run_work(SPLIT_PARTS_NAME, WorkCount::Pages, [&](const engine::WorkProgress&) {
                    parts = ops::bookmark_parts(source.open(), level);
                }))
                return;
            QStringList names;
            for (const SplitPart& part : parts)
                names << part.name;
            const int taken = ops::names_taken(folder, names);
            if (taken > 0 && !prompt().replace_files(this, SPLIT_PARTS_NAME, taken))
                return;
            // The document is opened anew, since the one opened in the first pass ended with that
            // pass; only the list of parts carries over.
            if (!run_work(SPLIT_PARTS_NAME, WorkCount::Pages, [&](const engine::WorkProgress& progress) {
                    const engine::Document doc = source.open();
                    ops::write_parts(doc, parts, folder, source.password(), progress);
                }))
                return;
            report = QString("%1 file scritti in:\n%2").arg(parts.size()).arg(folder);
        } else {
            // The parts' names are known only once they are written: any part file there counts.
            const int taken = int(QDir(folder).entryList({"parte_*.pdf"}, QDir::Files).size());
            // A leftover "parte_7.pdf" therefore brings the question even if the new split makes
            // just three parts. Folders of such a name do not count.
            if (taken > 0 && !prompt().replace_files(this, SPLIT_PARTS_NAME, taken))
                return;
            ops::SizedParts result;
            if (!run_work(SPLIT_PARTS_NAME, WorkCount::Pages, [&](const engine::WorkProgress& progress) {
                    const engine::Document doc = source.open();
                    result = ops::split_by_size(doc, most, folder, source.password(), progress);
                }))
                return;
            report = QString("%1 file scritti in:\n%2").arg(result.parts.size()).arg(folder);
            // `oversized` holds positions in `result.parts`. These parts were written too, and are
            // counted in the line above; the report adds a line for each, because a single page
            // cannot be split further to meet the limit.
            for (int index : result.oversized) {
                const SplitPart& part = result.parts[size_t(index)];
                // `first` counts pages from zero, so a part with `first` 4 is reported as page 5.
                // The limit is shown as the user typed it, without the spaces around it.
                report += QString("\n%1: la pagina %2 da sola supera %3.")
                              .arg(part.name)
                              .arg(part.first + 1)
                              .arg(size_text);
            }
        }
        prompt().message(this, MessageKind::Information, "Completato", report);
    } catch (const std::exception& failure) {
        show_error(prompt(), this, SPLIT_ERROR_TITLE, failure);
    }
}
