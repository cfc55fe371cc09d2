// "Riduci dimensione…": a smaller copy of the document, its pictures brought down to a level.

#include "app/main_window.h"
#include "app/shared_routines.h"
#include "engine/document.h"
#include "ops/shrink.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"

#include <QFileInfo>

void MainWindow::shrink_pdf() {
    if (!require_pdf())
        return;
    QStringList labels;
    for (const char* label : ops::ShrinkOptions::LEVEL_LABELS)
        labels << QString::fromUtf8(label);
    // The preselected entry is given as a position, so the value of `Medium` must match its place
    // among the labels.
    const std::optional<QString> chosen =
        prompt().item(this, "Riduci dimensione", "Livello", labels, int(ops::ShrinkLevel::Medium));
    // This check also keeps `indexOf` below from giving -1, which as a `size_t` would index far
    // outside `LEVELS`.
    if (!chosen || !labels.contains(*chosen))
        return;
    // Labels and levels are paired by position: the label at index 1 picks `LEVELS[1]`, so both
    // tables must keep the same order and length.
    const ops::ShrinkLevel level = ops::ShrinkOptions::LEVELS[std::size_t(labels.indexOf(*chosen))];
    const QString target = ask_save(prompt(), this, ops::reduced_name(current_pdf));
    if (target.isEmpty())
        return;
    // Filled in by the work from the source file's size, and read only once the work has
    // succeeded, beside the size of the finished copy.
    qint64 before = 0;
    // A protected document's reduced copy keeps its password.
    if (make_document_from_current(target, password_, "Riduci dimensione", SHRINK_ERROR_TITLE,
                                   [&](const DocumentSource& current, const engine::WorkProgress& progress) {
                                       before = QFileInfo(current.path()).size();
                                       engine::Document doc = current.open();
                                       ops::shrink_document(doc, current.path(), target, level, progress);
                                   }))
        prompt().message(this, MessageKind::Information, "Riduzione completata",
                         ops::size_change_text(before, QFileInfo(target).size()));
}
