// The longest the window goes without handling events while an operation or an opening runs, the
// operation driven through the main window as a user would: opening long documents, rotating
// every page, a watermark on every page, searching every page, compressing, protecting, merging,
// one text box, one written signature, splitting (one file per page, and a range), extracting,
// organising pages from the "Pagine" menu and by a drag, undo and redo, the find bar, printing
// to a PDF file, pictures to a PDF and pages to pictures. No reference tool does this job: each
// figure stands beside the 50 ms a window may take to answer without feeling frozen. Then how
// soon "Annulla" takes effect on 20,000 pages: pressed half-way through two page operations
// (rotating, the watermark) and two whole-file ones (compressing, merging), as a click comes
// between two of the window's looks at its progress display, the time from the press until the
// window's operation has returned with nothing changed, beside the 300 ms a user waits for a
// cancel before pressing again.
// Prints one `name: value` line per figure on standard output; problems go to standard error.
// Page counts given as arguments measure documents of those lengths only.

#include "app/main_window.h"
#include "bench/bench_support.h"
#include "bench/gap_prompt.h"
#include "bench/ui_gap.h"
#include "view/find_bar.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include <string>

namespace {

// Pages printed of a long document, and the length of the document turned into pictures: enough
// for the work to outlast every step of the window around it, within the benchmark's time.
constexpr int PRINTED_PAGES = 200;
constexpr int PICTURED_PAGES = 200;
constexpr int PICTURES = 50;

// Selects the entries of `rows` of the page list, as Ctrl+click does.
void select_rows(PageList& list, int first, int count) {
    QItemSelection selection;
    selection.select(list.model()->index(first, 0), list.model()->index(first + count - 1, 0));
    list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void press_key(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Photographs as a camera gives them, each its own.
QStringList write_pictures(const QDir& folder, int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv((i * 37) % 360, 120, 220));
        QPainter painter(&picture);
        painter.drawEllipse(100 + i * 10, 100, 800, 600);
        painter.end();
        const QString path = folder.filePath(QString("foto_%1.png").arg(i + 1, 3, 10, QChar('0')));
        picture.save(path);
        paths << path;
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    bench::figure("ui_gap_reference_ms", 50);
    bench::figure("cancel_reference_ms", 300);
    const QString inserted = dir.filePath("inserite.pdf");
    write_pdf(inserted, bench::mixed_pages(100));
    // The lengths measured; given on the command line, only those (a quicker look at one).
    QList<int> lengths{2000, 20000, 100000};
    if (argc > 1) {
        lengths.clear();
        for (int i = 1; i < argc; ++i)
            lengths << QString(argv[i]).toInt();
    }
    for (int pages : lengths) {
        const QString path = dir.filePath(QString("pagine_%1.pdf").arg(pages));
        write_pdf(path, bench::mixed_pages(pages));
        auto owned = std::make_unique<GapPrompt>();
        GapPrompt& prompt = *owned;
        prompt.path = path;
        prompt.files = {path, path}; // a merge of the document with itself
        prompt.insert_from = inserted;
        prompt.middle_page = pages / 2;
        MainWindow window(std::move(owned));
        window.show();
        const std::string prefix = std::to_string(pages) + "_pages";
        // The window's work goes on after the call returns (the page list, the measuring of a
        // long document, the thumbnails): counted until it has settled for `settle_ms`. The
        // operation's own time goes to standard error beside the figure.
        const auto gap_of = [&](const std::string& key, int settle_ms,
                                const std::function<void()>& operation) {
            prompt.failure.clear();
            double took = 0;
            const double gap = bench::longest_ui_gap_ms([&] {
                took = bench::time_ms(operation);
                QElapsedTimer settle;
                settle.start();
                while (settle.elapsed() < settle_ms || !window.viewer->geometry_complete())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            });
            if (!prompt.failure.isEmpty())
                bench::note(qPrintable(prompt.failure));
            bench::note(qPrintable(
                QString("(%1: %2 s)").arg(QString::fromStdString(key)).arg(took / 1000, 0, 'f', 1)));
            return gap;
        };
        const auto measure_as = [&](const std::string& key, int settle_ms,
                                    const std::function<void()>& operation) {
            bench::figure((key + "_longest_ui_gap_ms").c_str(), gap_of(key, settle_ms, operation));
        };
        const auto measure = [&](const char* name, const std::function<void()>& operation) {
            measure_as(std::string(name) + "_" + prefix, 1500, operation);
        };
        // What comes after, measured more briefly: each leaves the window settled already.
        const auto measure_next = [&](const char* name, const std::function<void()>& operation) {
            measure_as(std::string(name) + "_" + prefix, 500, operation);
        };
        measure("open", [&] { window.open_pdf(); });
        // A second opening replaces the document on show.
        measure("open_again", [&] { window.open_pdf(); });
        // Every page's work runs on a thread of its own; the hundred-thousand-page document is
        // there for the opening.
        if (pages > 20000)
            continue;
        measure("rotate_all", [&] { window.rotate_pages(); });
        measure("watermark_all", [&] { window.watermark_pdf(); });
        measure("search", [&] { window.search_text(); });
        // The whole-file operations, each writing a new base document.
        const auto writing = [&](const char* name, const std::function<void()>& operation) {
            prompt.save_as = dir.filePath(QString("%1_%2.pdf").arg(name).arg(pages));
            measure(name, operation);
        };
        writing("compress", [&] { window.compress_pdf(); });
        writing("protect", [&] { window.protect_pdf(); });
        writing("merge_with_itself", [&] { window.merge_pdf(); });

        // From here on the user's document again, unprotected and of its own length.
        const auto reopen = [&] { gap_of("reopen_" + prefix, 500, [&] { window.open_pdf(); }); };
        reopen();

        // "Annulla" half-way through: the time from the press to the operation's return, the
        // document on show as it was.
        if (pages == 20000) {
            const auto cancel = [&](const char* name, const std::function<void()>& operation) {
                // Run once to the end on the document as it now is, which then comes back: the
                // work's own time is how long its progress display lived.
                prompt.save_as = dir.filePath(QString("annullato_%1.pdf").arg(name));
                operation();
                const double whole = prompt.shown_ms;
                reopen();
                QFile::remove(prompt.save_as);
                const QString before = window.current_pdf;
                prompt.cancel_after_ms = int(whole / 2);
                prompt.press_armed = false;
                prompt.was_pressed = false;
                operation();
                double after_press = prompt.was_pressed ? bench::elapsed_ms(prompt.pressed) : -1;
                if (!prompt.was_pressed) {
                    bench::note(qPrintable(QString("%1: ended before \"Annulla\" was pressed").arg(name)));
                } else if (window.current_pdf != before || window.dirty ||
                           QFileInfo::exists(prompt.save_as)) {
                    // Pressed as the work ended, before the window looked: it was not cancelled.
                    bench::note(
                        qPrintable(QString("%1: \"Annulla\" came after the work had ended").arg(name)));
                    after_press = -1;
                }
                bench::note(qPrintable(QString("(%1 cancelled after %2 of %3 ms, at page %4)")
                                           .arg(name)
                                           .arg(*prompt.cancel_after_ms)
                                           .arg(whole, 0, 'f', 0)
                                           .arg(prompt.page_at_press)));
                prompt.cancel_after_ms.reset();
                bench::figure((std::string(name) + "_" + prefix + "_cancel_ms").c_str(), after_press);
            };
            cancel("rotate_all", [&] { window.rotate_pages(); });
            cancel("watermark_all", [&] { window.watermark_pdf(); });
            cancel("compress", [&] { window.compress_pdf(); });
            cancel("merge_with_itself", [&] { window.merge_pdf(); });
        }

        // The overlay edits, on the middle page.
        measure_next("text_box", [&] { window.simple_edit_pdf(); });
        measure_next("signature", [&] { window.sign_pdf(); });
        // Organising ten pages of the middle from the "Pagine" menu, each an edit of its own.
        const auto organising = [&](const char* name, const std::function<void()>& operation) {
            select_rows(*window.thumbs, pages / 2, 10);
            measure_next(name, operation);
        };
        organising("delete_pages", [&] { window.delete_selected_pages(); });
        organising("duplicate_pages", [&] { window.duplicate_selected_pages(); });
        organising("turn_pages", [&] { window.turn_selected_pages(90); });
        organising("move_pages", [&] { window.move_selected_pages_to_end(); });
        organising("insert_pages", [&] { window.insert_pages_from_pdf(); });
        // Three entries dropped further down the list, which then moves their pages.
        organising("drag_pages", [&] {
            window.thumbs->model()->moveRows(QModelIndex(), pages / 2, 3, QModelIndex(), pages / 2 + 20);
            const QString before = window.current_pdf;
            QElapsedTimer waited;
            waited.start();
            while (window.current_pdf == before && prompt.failure.isEmpty() && waited.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        });
        measure_next("undo", [&] { window.undo_action->trigger(); });
        measure_next("redo", [&] { window.redo_action->trigger(); });
        // Ctrl+F, a word on every page typed and entered, every page searched, the next place.
        measure_next("find_bar", [&] {
            window.find_action->trigger();
            window.find_bar->field->setText("Pagina");
            press_key(window.find_bar->field, Qt::Key_Return);
            while (window.find_bar->searching())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            window.find_bar->next();
        });
        window.find_bar->close_bar();
        // Printing a run of pages from the middle to a PDF file.
        prompt.print_to = dir.filePath(QString("stampa_%1.pdf").arg(pages));
        prompt.print_from = pages / 2;
        prompt.print_last = pages / 2 + PRINTED_PAGES - 1;
        measure_next("print_range", [&] { window.print_pdf(); });
        // One file per page of the whole document, into a folder of its own.
        const QString split_folder = dir.filePath(QString("divisi_%1").arg(pages));
        QDir().mkpath(split_folder);
        prompt.folder = split_folder;
        prompt.split = SplitOptions{1, pages, true};
        measure_next("split_each_page", [&] { window.split_pdf(); });
        QDir(split_folder).removeRecursively();
        // Each of the next two writes a new base document: the user's document comes back between.
        prompt.split = SplitOptions{pages - 999, pages, false};
        prompt.save_as = dir.filePath(QString("intervallo_%1.pdf").arg(pages));
        measure_next("split_range", [&] { window.split_pdf(); });
        reopen();
        select_rows(*window.thumbs, pages - 1000, 1000);
        prompt.save_as = dir.filePath(QString("estratte_%1.pdf").arg(pages));
        measure_next("extract_pages", [&] { window.extract_selected_pages_pdf(); });

        if (pages != 2000)
            continue;
        // Pages to pictures of a shorter document, and pictures to a PDF: their work grows with
        // the pictures, the window's part of it with neither.
        const QString pictured = dir.filePath(QString("pagine_%1.pdf").arg(PICTURED_PAGES));
        write_pdf(pictured, bench::mixed_pages(PICTURED_PAGES));
        prompt.path = pictured;
        reopen();
        const QString pictures_folder = dir.filePath("immagini");
        QDir().mkpath(pictures_folder);
        prompt.folder = pictures_folder;
        measure_as("pdf_to_images_" + std::to_string(PICTURED_PAGES) + "_pages", 500,
                   [&] { window.pdf_to_images(); });
        const QString photos_folder = dir.filePath("foto");
        QDir().mkpath(photos_folder);
        prompt.files = write_pictures(QDir(photos_folder), PICTURES);
        prompt.save_as = dir.filePath("immagini.pdf");
        measure_as("images_to_pdf_" + std::to_string(PICTURES) + "_pages", 500,
                   [&] { window.images_to_pdf(); });
    }
    return 0;
}
