// The main window as a desktop program: keyboard shortcuts, Ctrl+wheel and the zoom in the status
// bar, the title, the folders file dialogs start in, files dropped on the window, the recent files
// and the window's place kept between runs (in a private settings folder).

#include "app/dropped_files.h"
#include "app/recent_files.h"
#include "ops/output_names.h"
#include "tests/support/fixtures.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

namespace {

// What a shortcut is seen to do: the first box or dialog it shows.
struct Reached {
    QString kind;
    QString title;
};

QList<QUrl> urls_of(const QStringList& files) {
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    return urls;
}

// Drags `files` over the window and drops them there, as a file manager would; gives whether the
// window took the drag.
bool drop_on(MainWindow& window, const QStringList& files) {
    QMimeData mime;
    mime.setUrls(urls_of(files));
    const QPoint at = window.viewer->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(window.thumbs->geometry().center(), Qt::CopyAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

QStringList recent_entries(MainWindow& window) {
    QStringList entries;
    for (QAction* action : window.recent_menu->actions())
        if (!action->isSeparator())
            entries << visible_text(action);
    return entries;
}

} // namespace

class DesktopTest : public WindowTest {
    Q_OBJECT

    QString pdf(const QString& name, int pages = 2) {
        return write_file(dir.path(), name, build_pdf(pages_of(pages)));
    }
    void open(const QString& path) {
        open_through_window(*f, path);
        QCOMPARE(w().current_pdf, path);
        prompt().shown.clear();
        prompt().start_folders.clear();
    }
    // A new run of the program: the window closed as the user closes it, and a new one.
    void next_run() {
        w().close();
        start();
    }

private slots:

    // Each key reaches the operation of its menu entry, as the box or dialog it shows tells.
    void shortcuts_reach_their_operations_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("copy_shown"); // a saved copy on show, where save and save as differ
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("open") << QKeySequence(QKeySequence::Open) << false << "open_file"
                              << "Apri PDF";
        QTest::newRow("save a base document: save as")
            << QKeySequence(QKeySequence::Save) << false << "save_file"
            << "Salva PDF";
        QTest::newRow("save a saved copy") << QKeySequence(QKeySequence::Save) << true << "information"
                                           << "Salvato";
        QTest::newRow("save as") << QKeySequence("Ctrl+Shift+S") << true << "save_file"
                                 << "Salva PDF";
        QTest::newRow("print") << QKeySequence(QKeySequence::Print) << false << "dialog"
                               << "Stampa PDF";
        QTest::newRow("search listing pages") << QKeySequence("Ctrl+Shift+F") << false << "text"
                                              << "Cerca nel PDF";
        QTest::newRow("about") << QKeySequence(Qt::Key_F1) << false << "information"
                               << "Informazioni su Zelkora PDF Manager";
    }
    void shortcuts_reach_their_operations() {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, copy_shown);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        const QString base = pdf("base.pdf");
        open(base);
        if (copy_shown) {
            // Saved as a copy through the window, which then shows the copy.
            const QString copy = dir.filePath("base_zelkora.pdf");
            prompt().paths << copy;
            w().save_as_pdf();
            QCOMPARE(w().current_pdf, copy);
            QCOMPARE(w().original_pdf, base);
            prompt().shown.clear();
            prompt().start_folders.clear();
        }
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QTest::keySequence(&w(), keys);
        QVERIFY(!prompt().shown.isEmpty());
        QCOMPARE(prompt().shown.first().kind, kind);
        QCOMPARE(prompt().shown.first().title, title);
        prompt().unanswered.clear();
    }

    // The zoom keys and Ctrl+wheel take the zoom buttons' step; Ctrl+0 fits the width, as
    // "Adatta larghezza" does; the status bar shows the zoom in percent all along.
    void zoom_by_keys_and_wheel() {
        open(pdf("zoom.pdf"));
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QCOMPARE(w().zoom_label->text(), QString("Zoom: 115%"));
        QTest::keySequence(&w(), QKeySequence(QKeySequence::ZoomIn));
        QCOMPARE(w().viewer->zoom(), 1.15 + 0.15);
        QCOMPARE(w().zoom_label->text(), QString("Zoom: 130%"));
        QTest::keySequence(&w(), QKeySequence("Ctrl+="));
        QCOMPARE(w().viewer->zoom(), 1.15 + 0.30);
        QTest::keySequence(&w(), QKeySequence(QKeySequence::ZoomOut));
        QTest::keySequence(&w(), QKeySequence(QKeySequence::ZoomOut));
        QCOMPARE(w().viewer->zoom(), 1.15);

        auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
            QWidget* viewport = w().viewer->viewport();
            const QPointF at = viewport->rect().center();
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &event);
        };
        wheel(120, Qt::ControlModifier);
        QCOMPARE(w().viewer->zoom(), 1.15 + 0.15);
        QCOMPARE(w().zoom_label->text(), QString("Zoom: 130%"));
        wheel(-120, Qt::ControlModifier);
        QCOMPARE(w().viewer->zoom(), 1.15);
        // A touchpad's finer steps add up to one notch.
        wheel(60, Qt::ControlModifier);
        QCOMPARE(w().viewer->zoom(), 1.15);
        wheel(60, Qt::ControlModifier);
        QCOMPARE(w().viewer->zoom(), 1.15 + 0.15);
        // Without Ctrl the wheel scrolls and the zoom stays.
        wheel(-120, Qt::NoModifier);
        QCOMPARE(w().viewer->zoom(), 1.15 + 0.15);

        QTest::keySequence(&w(), QKeySequence("Ctrl+0"));
        const double fitted = w().viewer->zoom();
        w().fit_width();
        QCOMPARE(w().viewer->zoom(), fitted);
        QCOMPARE(w().zoom_label->text(), QString("Zoom: %1%").arg(std::lround(fitted * 100)));
        // The label is the status bar's permanent widget, at its right end.
        QVERIFY(w().zoom_label->isVisible());
        QVERIFY(w().zoom_label->geometry().right() > w().width() / 2);
    }

    void quit_closes_the_window() {
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QTest::keySequence(&w(), QKeySequence("Ctrl+Q"));
        QVERIFY(!w().isVisible());
    }

    // The title names the user's document, the base one while a work file holds its edits, with
    // the toolkit's modified mark while edits are unsaved.
    void title() {
        QCOMPARE(w().windowTitle(), QString("Zelkora PDF Manager 2.0"));
        QCOMPARE(w().windowHandle()->title(), QString("Zelkora PDF Manager 2.0"));
        const QString base = pdf("relazione.pdf");
        open(base);
        QCOMPARE(w().windowHandle()->title(), QString("relazione.pdf — Zelkora PDF Manager 2.0"));
        QVERIFY(!w().isWindowModified());
        edit_into_work_file(w(), base);
        QCOMPARE(w().windowHandle()->title(), QString("relazione.pdf* — Zelkora PDF Manager 2.0"));
        QVERIFY(w().isWindowModified());
        prompt().save_choices << SaveChoice::Discard;
        w().reset_original();
        QCOMPARE(w().windowHandle()->title(), QString("relazione.pdf — Zelkora PDF Manager 2.0"));
        QVERIFY(!w().isWindowModified());
    }

    // Open and save dialogs start in the folder of the user's document, else where a dialog of the
    // same kind was last left, else in the user's home; never in the working folder.
    void dialog_folders() {
        QDir(dir.path()).mkpath("uno");
        QDir(dir.path()).mkpath("due");
        const QString first = pdf("uno/a.pdf"), second = pdf("uno/b.pdf");
        // Nothing known yet: the home folder, for every kind.
        const QString working = QDir::currentPath();
        QDir::setCurrent(dir.filePath("due"));
        prompt().path_lists << QStringList{first, second};
        w().merge_pdf(); // cancelled when asked where to write
        w().images_to_pdf();
        QCOMPARE(prompt().start_folders, (QStringList{QDir::homePath(), QDir::homePath(), QDir::homePath()}));
        QDir::setCurrent(working);

        // A kind remembers where it was left, also in the next run; another kind does not.
        next_run();
        w().merge_pdf();
        w().images_to_pdf();
        w().open_pdf();
        QCOMPARE(prompt().start_folders,
                 (QStringList{dir.filePath("uno"), QDir::homePath(), dir.filePath("uno")}));
        prompt().unanswered.clear();

        // With a document on show, its folder, for every kind; while a work file is current, the
        // folder of the base document, not the temporary one.
        const QString shown = pdf("due/c.pdf");
        open(shown);
        w().open_pdf();
        w().save_as_pdf();
        w().pdf_to_images();
        edit_into_work_file(w(), shown);
        w().save_as_pdf();
        const QString second_folder = dir.filePath("due");
        QCOMPARE(prompt().start_folders, QStringList(4, second_folder));
        prompt().unanswered.clear();

        // A remembered folder that is gone is passed over: the one the document came from.
        f.reset();
        QVERIFY(QDir(second_folder).removeRecursively());
        start();
        w().merge_pdf();
        QCOMPARE(prompt().start_folders, QStringList{QDir::homePath()});
        prompt().unanswered.clear();
    }

    void dropped_files_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("action");
        QTest::newRow("one PDF") << QStringList{"a.pdf"} << int(DropAction::Open);
        QTest::newRow("ending in capitals") << QStringList{"A.PDF"} << int(DropAction::Open);
        QTest::newRow("several PDFs") << QStringList{"a.pdf", "b.pdf", "c.pdf"} << int(DropAction::Merge);
        QTest::newRow("pictures") << QStringList{"p.png", "q.JPG", "r.jpeg", "s.bmp", "t.tif", "u.tiff"}
                                  << int(DropAction::Images);
        QTest::newRow("one picture") << QStringList{"p.png"} << int(DropAction::Images);
        QTest::newRow("PDFs and pictures") << QStringList{"a.pdf", "p.png"} << int(DropAction::None);
        QTest::newRow("another kind of file") << QStringList{"notes.txt"} << int(DropAction::None);
        QTest::newRow("a PDF and another file") << QStringList{"a.pdf", "notes.txt"} << int(DropAction::None);
        QTest::newRow("a folder") << QStringList{"cartella.pdf"} << int(DropAction::None);
        QTest::newRow("a file that is not there") << QStringList{"manca.pdf"} << int(DropAction::None);
        QTest::newRow("nothing") << QStringList{} << int(DropAction::None);
    }
    void dropped_files() {
        QFETCH(QStringList, names);
        QFETCH(int, action);
        QStringList files;
        for (const QString& name : names) {
            if (name == "cartella.pdf")
                QDir(dir.path()).mkpath(name);
            else if (name != "manca.pdf")
                write_file(dir.path(), name, "x");
            files << dir.filePath(name);
        }
        const Dropped dropped = ::dropped_files(urls_of(files));
        QCOMPARE(int(dropped.action), action);
        QCOMPARE(dropped.files, action == int(DropAction::None) ? QStringList{} : files);
        QCOMPARE(int(::dropped_files({QUrl("https://example.org/a.pdf")}).action), int(DropAction::None));
    }

    // One PDF dropped opens as "📂 Apri PDF" does, asking first about unsaved edits.
    void drop_one_pdf() {
        const QString first = pdf("primo.pdf", 2), second = pdf("secondo.pdf", 3);
        QVERIFY(drop_on(w(), {first}));
        QTRY_COMPARE_WITH_TIMEOUT(w().current_pdf, first, WORK_WAIT_MS);
        QCOMPARE(w().original_pdf, first);
        QCOMPARE(w().viewer->page_count(), 2);
        QCOMPARE(prompt().shown, QList<Shown>{});

        edit_into_work_file(w(), first);
        prompt().save_choices << SaveChoice::Cancel;
        QVERIFY(drop_on(w(), {second}));
        QTRY_COMPARE_WITH_TIMEOUT(prompt().shown.size(), 1, WORK_WAIT_MS);
        QCOMPARE(prompt().shown.first().kind, QString("save_changes"));
        QTest::qWait(50);
        QVERIFY(w().dirty);
        // The file the user did not open goes to no later dialog.
        prompt().save_choices << SaveChoice::Discard;
        w().open_pdf();
        QCOMPARE(prompt().shown.last(), (Shown{"open_file", "Apri PDF", "PDF (*.pdf)"}));
        prompt().unanswered.clear();

        prompt().save_choices << SaveChoice::Discard;
        QVERIFY(drop_on(w(), {second}));
        QTRY_COMPARE_WITH_TIMEOUT(w().current_pdf, second, WORK_WAIT_MS);
        QVERIFY(!w().dirty);
        QCOMPARE(w().viewer->page_count(), 3);
    }

    // Several PDFs dropped are merged, in the order dropped, as "➕ Unisci PDF" would with them
    // chosen in its dialog.
    void drop_several_pdfs() {
        const QString a = pdf("a.pdf", 1), b = pdf("b.pdf", 2), c = pdf("c.pdf", 3);
        const QString merged = dir.filePath("unito.pdf");
        prompt().paths << merged;
        QVERIFY(drop_on(w(), {c, a, b}));
        QTRY_COMPARE_WITH_TIMEOUT(w().current_pdf, merged, WORK_WAIT_MS);
        QCOMPARE(prompt().shown, (QList<Shown>{{"save_file", "Salva PDF", MERGED_NAME}}));
        QCOMPARE(w().viewer->page_count(), 6);
    }

    // Pictures dropped become a PDF as "🖼 Immagini → PDF" would make it with them chosen.
    void drop_pictures() {
        const QString red = write_file(dir.path(), "rosso.png", encoded(quarters(QSize(40, 30)), "png"));
        const QString blue = write_file(dir.path(), "blu.jpg", encoded(quarters(QSize(30, 40)), "jpeg"));
        const QString made = dir.filePath("foto.pdf");
        prompt().paths << made;
        QVERIFY(drop_on(w(), {red, blue}));
        QTRY_COMPARE_WITH_TIMEOUT(w().current_pdf, made, WORK_WAIT_MS);
        QCOMPARE(prompt().shown, (QList<Shown>{{"save_file", "Salva PDF", "immagini_zelkora.pdf"}}));
        QCOMPARE(w().viewer->page_count(), 2);
    }

    void drop_refused() {
        const QString notes = write_file(dir.path(), "note.txt", "appunti");
        QVERIFY(!drop_on(w(), {notes}));
        QVERIFY(!drop_on(w(), {pdf("x.pdf"), notes}));
        QTest::qWait(50);
        QVERIFY(w().current_pdf.isEmpty());
        QCOMPARE(prompt().shown, QList<Shown>{});
    }

    // "File recenti": the documents shown, most recent first, ten at most, kept into the next run.
    void recent_files_across_runs() {
        QCOMPARE(recent_entries(w()), (QStringList{"Nessun file recente", "Cancella elenco"}));
        QStringList opened;
        for (int n = 1; n <= 12; ++n) {
            opened.prepend(pdf(QString("doc%1.pdf").arg(n)));
            open(opened.first());
        }
        // Opened again: it moves to the top, and is listed once.
        open(opened.at(3));
        opened.move(3, 0);
        // A work file is no document of the user's.
        edit_into_work_file(w(), opened.first());

        next_run();
        QStringList expected;
        for (int n = 0; n < RECENT_FILES_KEPT; ++n)
            expected << QString("%1 ").arg(n + 1) + QDir::toNativeSeparators(opened.at(n));
        expected << "Cancella elenco";
        QCOMPARE(recent_entries(w()), expected);

        // Chosen: opened as "📂 Apri PDF" would, without its dialog.
        w().recent_menu->actions().at(2)->trigger();
        QCOMPARE(w().current_pdf, opened.at(2));
        QCOMPARE(prompt().shown, QList<Shown>{});
        QCOMPARE(recent_entries(w()).first(), "1 " + QDir::toNativeSeparators(opened.at(2)));
    }

    // A recent file that is gone: the user is told, and it leaves the list.
    void missing_recent_file() {
        // An ampersand in a name is shown as it is, not taken for a mnemonic.
        const QString kept = pdf("resta & va.pdf"), gone = pdf("sparito.pdf");
        open(kept);
        open(gone);
        QVERIFY(QFile::remove(gone));
        next_run();
        w().recent_menu->actions().first()->trigger();
        QCOMPARE(prompt().boxes(), (QList<Shown>{{"warning", "File recenti",
                                                  "Il file non esiste più ed è stato tolto dall'elenco:\n" +
                                                      QDir::toNativeSeparators(gone)}}));
        QVERIFY(w().current_pdf.isEmpty());
        QCOMPARE(recent_entries(w()),
                 (QStringList{"1 " + QDir::toNativeSeparators(kept), "Cancella elenco"}));
        next_run();
        QCOMPARE(recent_entries(w()),
                 (QStringList{"1 " + QDir::toNativeSeparators(kept), "Cancella elenco"}));

        // Emptied on request.
        for (QAction* action : w().recent_menu->actions())
            if (visible_text(action) == "Cancella elenco")
                action->trigger();
        QCOMPARE(recent_entries(w()), (QStringList{"Nessun file recente", "Cancella elenco"}));
    }

    // A relative path from the command line is listed as the file it named.
    void recent_files_are_absolute() {
        const QString path = pdf("relativo.pdf");
        w().open_at_start(QDir::current().relativeFilePath(path));
        QTRY_COMPARE_WITH_TIMEOUT(w().viewer->page_count(), 2, WORK_WAIT_MS);
        QCOMPARE(recent_files(), QStringList{path});
    }

    // The window comes back at the size and place it was closed at.
    void window_place_across_runs() {
        QCOMPARE(w().size(), QSize(1380, 900));
        w().resize(1200, 960);
        w().move(40, 30);
        QTRY_COMPARE(w().size(), QSize(1200, 960));
        const QRect closed = w().geometry();
        next_run();
        QCOMPARE(w().size(), QSize(1200, 960));
        QCOMPARE(w().geometry(), closed);
    }
};

ZELKORA_WINDOW_TEST_MAIN(DesktopTest)
#include "test_desktop.moc"
