// Search, printing and the help menu.

#include "app/main_window.h"
#include "app/shared_routines.h"
#include "app/utf8_text.h"
#include "engine/document.h"
#include "engine/text_search.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"
#include "view/page_in_view.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"
#include "view/print_job.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString SEARCH_RESULTS_TITLE = QStringLiteral("Risultati ricerca");
// The box names this many pages at most, and how many more there are; the view goes to the first
// hit however many there are.
constexpr int LISTED_HITS = 80;

#ifdef Q_OS_WIN
const QString PRINT_SENT = QStringLiteral("Documento inviato alla stampante tramite lo spool di Windows.");
#else
const QString PRINT_SENT = QStringLiteral("Documento inviato alla stampante tramite lo spool del sistema.");
#endif

QString hits_text(const QList<int>& hits) {
    QStringList numbers;
    for (int page : hits.first(std::min<qsizetype>(hits.size(), LISTED_HITS)))
        numbers << QString::number(page);
    QString text = "Trovato nelle pagine: " + numbers.join(", ");
    // A list cut short says so, or it reads as complete.
    const qsizetype more = hits.size() - LISTED_HITS;
    if (more == 1)
        text += QStringLiteral(" … e un'altra pagina.");
    else if (more > 1)
        text += QString(" … e altre %1 pagine.").arg(more);
    return text;
}

// The whole file as UTF-8, each invalid sequence shown as U+FFFD; read afresh on every call.
QString help_text(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QString("File non trovato: %1").arg(path);
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return QString("Impossibile leggere il file: %1").arg(path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QString("Impossibile leggere il file: %1").arg(path);
    return decode_utf8_lossy(bytes);
}

} // namespace

void MainWindow::search_text() {
    if (!require_pdf())
        return;
    const std::optional<QString> text =
        prompt().text(this, "Cerca nel PDF", "Testo da cercare", false, QString());
    if (!text || text->isEmpty())
        return;
    try {
        QList<int> hits;
        const DocumentSource source = current_source();
        if (!run_work("Cerca testo", WorkCount::Pages, [&](const engine::WorkProgress& progress) {
                // A search only reads: the page tree is read without loading every object first.
                const engine::ReadingOnly reading;
                const engine::Document doc = source.open();
                hits = engine::find_text_pages(doc, source.path(), source.password(), *text, progress);
            }))
            return;
        if (hits.isEmpty()) {
            prompt().message(this, MessageKind::Information, SEARCH_RESULTS_TITLE,
                             "Nessun risultato trovato.");
            return;
        }
        prompt().message(this, MessageKind::Information, SEARCH_RESULTS_TITLE, hits_text(hits));
        // The page list scrolls the view when its current row changes, and only then.
        thumbs->setCurrentRow(hits.first() - 1);
    } catch (const std::exception& failure) {
        show_error(prompt(), this, SEARCH_ERROR_TITLE, failure);
    }
}

void MainWindow::print_pdf() {
    if (!require_pdf())
        return;
    try {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QFileInfo(current_pdf).fileName());
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle("Stampa PDF");
        // The dialog offers the page in view and a range within the document's pages.
        const int current = view::page_in_view(*viewer);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, current >= 0);
        dialog.setMinMax(1, std::max(1, viewer->page_count()));
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        // The printer is the work's alone until it ends: painting on a printer is allowed off
        // the user-interface thread.
        const DocumentSource source = current_source();
        if (!run_work("Stampa", WorkCount::Pages, [&](const engine::WorkProgress& progress) {
                const engine::Document doc = source.open();
                view::print_document(doc, printer, current, progress);
            }))
            return;
        prompt().message(this, MessageKind::Information, "Stampa", PRINT_SENT);
    } catch (const std::exception& failure) {
        show_error(prompt(), this, PRINT_ERROR_TITLE, failure);
    }
}

void MainWindow::show_text_file(const QString& title, const QString& path) {
    QDialog dialog(this);
    dialog.setWindowTitle(title);
    dialog.resize(720, 560);
    auto* layout = new QVBoxLayout(&dialog);
    auto* viewer_text = new QTextEdit;
    viewer_text->setReadOnly(true);
    viewer_text->setPlainText(help_text(path));
    layout->addWidget(viewer_text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    prompt().run(dialog);
}

void MainWindow::show_about() {
    prompt().message(this, MessageKind::Information, "Informazioni su Zelkora PDF Manager",
                     "Zelkora PDF Manager 2.0\n"
                     "\n"
                     "Gestisci, modifica e proteggi i tuoi PDF.\n"
                     "\n"
                     "Include Note di rilascio e Licenza d’uso nel pacchetto software.");
}
