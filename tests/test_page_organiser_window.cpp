// The page list as an organiser, from the window: pages selected in the list, the "Pagine" menu
// (and the list's context menu) acting on them as edits with work files of their own kinds, a drag
// within the list moving pages, the page in view followed, and the refusals.

#include "app/main_window.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/qpdf_structure.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"

#include "view/page_list.h"
#include <QAction>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QtTest>

#include "view/page_thumbnails.h"
#include "view/pdf_viewer.h"

#include <sys/stat.h>

namespace {

// What shows that a file was not written again: its bytes, and the file itself (a new file renamed
// into place is another inode).
struct FileStamp {
    QByteArray bytes;
    qulonglong inode = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp file_stamp(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0)
        return {};
    return {file.readAll(), qulonglong(status.st_ino)};
}

QMenu* pages_menu(MainWindow& window) {
    for (QAction* menu : window.menuBar()->actions())
        if (visible_text(menu) == "Pagine")
            return menu->menu();
    return nullptr;
}

QAction* page_action(MainWindow& window, const QString& label) {
    QMenu* menu = pages_menu(window);
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (visible_text(action) == label)
            return action;
    return nullptr;
}

// Selects the entries of `rows`, as Ctrl+click does.
void select_rows(QListView& list, const QList<int>& rows) {
    list.clearSelection();
    for (int row : rows)
        list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select);
}

QList<int> selected_rows(QListView& list) {
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class PageOrganiserWindowTest : public WindowTest {
    Q_OBJECT

    // Opens a document of `count` pages 100, 101, … points wide.
    QString open_pages(int count) {
        const QString path = dir.filePath(QString("pagine_%1.pdf").arg(count));
        write_pdf(path, pages_from_width(count, 100));
        open_through_window(*f, path);
        f->prompt->shown.clear();
        return path;
    }

private slots:
    void list_selects_several_pages();
    void menu_actions_edit_the_pages_data();
    void menu_actions_edit_the_pages();
    void refuses_deleting_every_page();
    void asks_for_a_selection();
    void inserts_a_protected_pdf_after_the_selection();
    void extracts_the_selection_and_keeps_the_document();
    void dragging_entries_moves_their_pages();
    void keeps_the_page_in_view();
    void context_menu_is_the_pages_menu();
    void thumbnails_only_for_entries_in_view();
};

void PageOrganiserWindowTest::list_selects_several_pages() {
    open_pages(5);
    QCOMPARE(w().thumbs->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(w().thumbs->dragDropMode(), QAbstractItemView::InternalMove);
    w().thumbs->setFocus();
    QTest::keyClick(w().thumbs, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selected_rows(*w().thumbs), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(page_action(w(), "Elimina pagine")->shortcut(), QKeySequence(QKeySequence::Delete));
}

using Rows = QList<int>;

Rows flat_of(int pages) {
    return Rows(pages, 0);
}

void PageOrganiserWindowTest::menu_actions_edit_the_pages_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<Rows>("selected");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Rows>("widths");
    QTest::addColumn<Rows>("rotations");
    QTest::addColumn<Rows>("selected_after");
    QTest::addColumn<QString>("progress"); // the title of the work's progress display
    const Rows flat{0, 0, 0, 0, 0};
    QTest::newRow("delete") << "Elimina pagine" << Rows{1, 3} << "delete" << Rows{100, 102, 104}
                            << Rows{0, 0, 0} << Rows{} << QString("Elimina pagine");
    QTest::newRow("duplicate the last")
        << "Duplica pagine" << Rows{4} << "duplicate" << Rows{100, 101, 102, 103, 104, 104}
        << Rows{0, 0, 0, 0, 0, 0} << Rows{4} << QString("Duplica pagine");
    QTest::newRow("turn left") << "Ruota a sinistra" << Rows{0, 2} << "rotate"
                               << Rows{100, 101, 102, 103, 104} << Rows{270, 0, 270, 0, 0} << Rows{0, 2}
                               << QString("Ruota a sinistra");
    QTest::newRow("turn right") << "Ruota a destra" << Rows{4} << "rotate" << Rows{100, 101, 102, 103, 104}
                                << Rows{0, 0, 0, 0, 90} << Rows{4} << QString("Ruota a destra");
    QTest::newRow("to the start") << "Sposta all'inizio" << Rows{2, 4} << "move"
                                  << Rows{102, 104, 100, 101, 103} << flat << Rows{0, 1}
                                  << QString("Sposta pagine");
    QTest::newRow("to the end") << "Sposta alla fine" << Rows{0, 1} << "move" << Rows{102, 103, 104, 100, 101}
                                << flat << Rows{3, 4} << QString("Sposta pagine");
    QTest::newRow("the last to the end")
        << "Sposta alla fine" << Rows{4} << "move" << Rows{100, 101, 102, 103, 104} << flat << Rows{4}
        << QString("Sposta pagine");
}

void PageOrganiserWindowTest::menu_actions_edit_the_pages() {
    QFETCH(QString, action);
    QFETCH(Rows, selected);
    QFETCH(QString, kind);
    QFETCH(Rows, widths);
    QFETCH(Rows, rotations);
    QFETCH(Rows, selected_after);
    QFETCH(QString, progress);
    const QString base = open_pages(5);
    select_rows(*w().thumbs, selected);
    f->prompt->progress_titles.clear();
    page_action(w(), action)->trigger();
    QCOMPARE(f->prompt->boxes(), QList<Shown>());
    QCOMPARE(f->prompt->progress_titles, QStringList{progress});
    const QString work = w().temp_pdf(kind);
    QCOMPARE(w().current_pdf, work);
    QCOMPARE(w().original_pdf, base);
    QVERIFY(w().dirty);
    QVERIFY(w().status->text().endsWith(" — modificato"));
    QCOMPARE(w().thumbs->count(), widths.size());
    if (kind != "rotate")
        QCOMPARE(page_widths(work), widths);
    QCOMPARE(poppler_widths(work), widths);
    QCOMPARE(qpdf_structure(work).widths, widths);
    QCOMPARE(poppler_rotations(work), rotations);
    QCOMPARE(selected_rows(*w().thumbs), selected_after);
    // Each action is one step of the history: undone, the document is the base again; redone, it
    // is as the action left it.
    w().undo_edit();
    QCOMPARE(w().current_pdf, base);
    QVERIFY(!w().dirty);
    QCOMPARE(poppler_widths(w().current_pdf), (Rows{100, 101, 102, 103, 104}));
    QCOMPARE(poppler_rotations(w().current_pdf), flat_of(5));
    w().redo_edit();
    QVERIFY(w().dirty);
    QCOMPARE(poppler_widths(w().current_pdf), widths);
    QCOMPARE(poppler_rotations(w().current_pdf), rotations);
    QCOMPARE(f->prompt->boxes(), QList<Shown>());
}

void PageOrganiserWindowTest::refuses_deleting_every_page() {
    const QString base = open_pages(3);
    select_rows(*w().thumbs, {0, 1, 2});
    page_action(w(), "Elimina pagine")->trigger();
    QCOMPARE(f->prompt->boxes(),
             (QList<Shown>{
                 {"warning", "Elimina pagine",
                  "Non si possono eliminare tutte le pagine: il documento deve conservarne almeno una."}}));
    QCOMPARE(w().current_pdf, base);
    QVERIFY(!w().dirty);
    QVERIFY(!QFile::exists(w().temp_pdf("delete")));
}

void PageOrganiserWindowTest::asks_for_a_selection() {
    open_pages(3);
    w().thumbs->clearSelection();
    page_action(w(), "Duplica pagine")->trigger();
    QCOMPARE(f->prompt->boxes(),
             (QList<Shown>{{"warning", "Duplica pagine", "Seleziona prima una o più pagine nell'elenco."}}));
    QVERIFY(!w().dirty);
}

void PageOrganiserWindowTest::inserts_a_protected_pdf_after_the_selection() {
    open_pages(3);
    const QString plain = dir.filePath("fonte.pdf");
    write_pdf(plain, pages_from_width(2, 300));
    const QString locked = dir.filePath("fonte_protetta.pdf");
    QCOMPARE(qpdf_encrypt(plain, locked, "segreto", "padrone", "aes-256").exit_code, 0);
    select_rows(*w().thumbs, {0});
    f->prompt->paths << locked;
    f->prompt->texts << QString("sbagliata") << QString("segreto");
    page_action(w(), "Inserisci pagine da PDF…")->trigger();
    QCOMPARE(f->prompt->boxes(), QList<Shown>());
    QCOMPARE(f->prompt->secret_texts, (QList<bool>{true, true}));
    QCOMPARE(w().current_pdf, w().temp_pdf("insert"));
    QCOMPARE(page_widths(w().current_pdf), (QList<int>{100, 300, 301, 101, 102}));
    QCOMPARE(poppler_widths(w().current_pdf), (QList<int>{100, 300, 301, 101, 102}));
    QCOMPARE(selected_rows(*w().thumbs), (QList<int>{1, 2}));
    // A cancelled password changes nothing.
    f->prompt->paths << locked;
    f->prompt->texts << std::nullopt;
    page_action(w(), "Inserisci pagine da PDF…")->trigger();
    QCOMPARE(w().thumbs->count(), 5);
    QCOMPARE(f->prompt->boxes(), QList<Shown>());
    // A file that is no PDF is reported under the operation's title; the document stays as it was.
    const QString current = w().current_pdf;
    f->prompt->paths << write_file(dir.path(), "testo.pdf", "solo testo, nessun PDF");
    page_action(w(), "Inserisci pagine da PDF…")->trigger();
    QCOMPARE(f->prompt->boxes().size(), 1);
    QCOMPARE(f->prompt->boxes().first().kind, QString("critical"));
    QCOMPARE(f->prompt->boxes().first().title, QString("Errore inserimento pagine"));
    QCOMPARE(w().current_pdf, current);
    QCOMPARE(w().thumbs->count(), 5);
}

// An export: the file is written from the document on show, edits included, and that document
// stays, unsaved edits and their history with it; no question about saving them.
void PageOrganiserWindowTest::extracts_the_selection_and_keeps_the_document() {
    const QString base = open_pages(5);
    select_rows(*w().thumbs, {0});
    page_action(w(), "Elimina pagine")->trigger();
    QCOMPARE(w().current_pdf, w().temp_pdf("delete"));
    f->prompt->shown.clear();
    const QString shown = w().current_pdf;
    const FileStamp before = file_stamp(shown);
    const int steps = w().history().size();

    select_rows(*w().thumbs, {0, 2, 3});
    const QString target = dir.filePath("scelte.pdf");
    f->prompt->paths << target;
    page_action(w(), "Estrai pagine selezionate…")->trigger();
    QCOMPARE(f->prompt->shown,
             (QList<Shown>{{"save_file", "Salva PDF", "estratto_pagine_selezionate.pdf"},
                           {"information", "Completato", "Pagine estratte in:\n" + target}}));
    QCOMPARE(poppler_widths(target), (QList<int>{101, 103, 104}));
    QCOMPARE(w().current_pdf, shown);
    QCOMPARE(w().original_pdf, base);
    QVERIFY(w().dirty);
    QCOMPARE(file_stamp(shown), before);
    QCOMPARE(w().history().size(), steps);
    // Neither the document on show nor the user's file its edits began from is written over.
    for (const QString& own : {shown, base}) {
        f->prompt->shown.clear();
        const FileStamp kept = file_stamp(own);
        select_rows(*w().thumbs, {1});
        f->prompt->paths << own;
        page_action(w(), "Estrai pagine selezionate…")->trigger();
        QCOMPARE(f->prompt->boxes(), (QList<Shown>{{"warning", "Estrai pagine selezionate",
                                                    "Il file scelto è il documento aperto: scegli un "
                                                    "altro nome."}}));
        QCOMPARE(file_stamp(own), kept);
    }
    QCOMPARE(w().current_pdf, shown);
    QVERIFY(w().history().can_undo());
    w().undo_edit();
    QCOMPARE(w().thumbs->count(), 5);
}

void PageOrganiserWindowTest::dragging_entries_moves_their_pages() {
    open_pages(5);
    // The list moves the dragged rows itself, as a drop of the first two entries after the fourth
    // does.
    select_rows(*w().thumbs, {0, 1});
    f->prompt->progress_titles.clear();
    QVERIFY(w().thumbs->model()->moveRows(QModelIndex(), 0, 2, QModelIndex(), 4));
    QTRY_COMPARE_WITH_TIMEOUT(w().current_pdf, w().temp_pdf("move"), WORK_WAIT_MS);
    QCOMPARE(f->prompt->progress_titles, QStringList{"Sposta pagine"});
    QCOMPARE(poppler_widths(w().current_pdf), (QList<int>{102, 103, 100, 101, 104}));
    QCOMPARE(qpdf_structure(w().current_pdf).widths, (QList<int>{102, 103, 100, 101, 104}));
    QCOMPARE(w().thumbs->model()->index(0, 0).data().toString(), QString("Pagina 1"));
    QCOMPARE(selected_rows(*w().thumbs), (QList<int>{2, 3}));
    // Rows dragged one by one, the second after the first: both moves are made, in one edit.
    select_rows(*w().thumbs, {4});
    QVERIFY(w().thumbs->model()->moveRows(QModelIndex(), 4, 1, QModelIndex(), 0));
    QVERIFY(w().thumbs->model()->moveRows(QModelIndex(), 1, 1, QModelIndex(), 5));
    QTRY_COMPARE_WITH_TIMEOUT(poppler_widths(w().current_pdf), (QList<int>{104, 103, 100, 101, 102}),
                              WORK_WAIT_MS);
    QCOMPARE(f->prompt->boxes(), QList<Shown>());
    // Dropped onto their own place, rows do not move, and nothing is written.
    const QString shown = w().current_pdf;
    const FileStamp before = file_stamp(shown);
    QVERIFY(!w().thumbs->model()->moveRows(QModelIndex(), 1, 1, QModelIndex(), 1));
    QTest::qWait(50);
    QCOMPARE(w().current_pdf, shown);
    QCOMPARE(file_stamp(shown), before);
}

void PageOrganiserWindowTest::keeps_the_page_in_view() {
    open_pages(10);
    w().viewer->goto_page(2);
    const qint64 shown = w().viewer->scroll_position();
    QCOMPARE(shown, w().viewer->page_top(2));
    // The page in view moves to the start: the view goes with it.
    select_rows(*w().thumbs, {2});
    page_action(w(), "Sposta all'inizio")->trigger();
    QCOMPARE(w().viewer->scroll_position(), w().viewer->page_top(0));
    // A page before it moves to the end: the page in view (now second) stays in view.
    w().viewer->goto_page(3);
    select_rows(*w().thumbs, {0});
    page_action(w(), "Sposta alla fine")->trigger();
    QCOMPARE(w().viewer->scroll_position(), w().viewer->page_top(2));
    QCOMPARE(poppler_widths(w().current_pdf).mid(0, 3), (QList<int>{100, 101, 103}));
}

void PageOrganiserWindowTest::context_menu_is_the_pages_menu() {
    open_pages(2);
    QCOMPARE(w().thumbs->contextMenuPolicy(), Qt::CustomContextMenu);
    QMenu* menu = pages_menu(w());
    QVERIFY(menu);
    const QPoint inside = w().thumbs->visualRect(w().thumbs->model()->index(0, 0)).center();
    emit w().thumbs->customContextMenuRequested(inside);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

void PageOrganiserWindowTest::thumbnails_only_for_entries_in_view() {
    open_pages(300);
    auto* thumbnails = dynamic_cast<PageThumbnails*>(w().thumbs->itemDelegate());
    QVERIFY(thumbnails);
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails->has_image(0), WORK_WAIT_MS);
    QVERIFY(!thumbnails->has_image(299));
    // Scrolled to the end, the last entries get theirs.
    w().thumbs->scrollToBottom();
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails->has_image(299), WORK_WAIT_MS);
    QVERIFY(!thumbnails->has_image(150));
    // An edit gives the list the new document's images.
    select_rows(*w().thumbs, {299});
    page_action(w(), "Sposta all'inizio")->trigger();
    QCOMPARE(w().current_pdf, w().temp_pdf("move"));
    // The previous images are gone; the list stayed at its end, so the first entry has none yet.
    QVERIFY(!thumbnails->has_image(0));
    w().thumbs->scrollToTop();
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails->has_image(0), WORK_WAIT_MS);
    // A protected document's thumbnails are drawn from a copy unlocked with its password.
    f->prompt->save_choices << SaveChoice::Discard;
    f->prompt->texts << QString(PROTECTED_PASSWORD);
    open_through_window(*f, protected_pdf_path());
    QCOMPARE(w().current_pdf, protected_pdf_path());
    QVERIFY(!thumbnails->has_image(0));
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails->has_image(0), WORK_WAIT_MS);
}

ZELKORA_WINDOW_TEST_MAIN(PageOrganiserWindowTest)
#include "test_page_organiser_window.moc"
