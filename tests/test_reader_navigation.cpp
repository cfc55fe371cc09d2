// Reading a document: its outline, its links, the page in view, the keys, going to a page.

#include "app/external_links.h"
#include "app/main_window.h"
#include "tests/support/fixtures.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/reading_fixtures.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/find_bar.h"
#include "view/outline_panel.h"
#include "view/page_column.h"
#include "view/page_in_view.h"
#include "view/page_link_reader.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

using Kind = engine::LinkTarget::Kind;

namespace {

// The point of the viewport where `place` (points of page `index`) shows.
QPoint on_screen(const PDFViewer& viewer, int index, const QPointF& place) {
    // Page positions are measured in the whole column, so what is scrolled away is taken off and
    // the offset of the image added. The vertical difference is worked out in 64 bits and narrowed
    // only at the end. At zoom 1.5 a place of (100, 50) adds (150, 75) to the corner of the page.
    const int x = viewer.page_left(index) - viewer.horizontalScrollBar()->value() + PageColumn::IMAGE_OFFSET;
    const qint64 y = viewer.page_top(index) - viewer.scroll_position() + PageColumn::IMAGE_OFFSET;
    return QPoint(x, int(y)) + (place * viewer.zoom()).toPoint();
}

} // namespace

class ReaderNavigationTest : public WindowTest {
    Q_OBJECT

    void open(const QString& name, const QByteArray& bytes) {
        // A QVERIFY that fails in here records the failure and leaves only this helper; the test
        // that called it runs on. The last check makes sure that opening brought up no message
        // box.
        const QString path = written_file(dir, name, bytes);
        QVERIFY(!path.isEmpty());
        open_through_window(*f, path);
        QVERIFY(f->prompt->boxes().isEmpty());
    }

private slots:
    void cleanup() {
        // Runs after each test, failed ones included. An opener set by a test may hold references
        // to that test's locals, so it must not outlive it. The base class's cleanup is hidden by
        // this one and has to be called by hand.
        set_external_opener(nullptr);
        WindowTest::cleanup();
    }

    void outline_panel_shows_the_tree_and_goes_to_an_entry() {
        QCOMPARE(w().side_tabs->tabText(0), QString("Pagine"));
        QCOMPARE(w().side_tabs->tabText(1), QString("Segnalibri"));
        // A catalog with no /Outlines: the panel has to show its note instead of a tree, and the
        // pages tab has to stay in front.
        open("plain.pdf", pdf_from_objects({"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", blank_page(300)}));
        QTRY_COMPARE_WITH_TIMEOUT(w().outline->currentWidget(),
                                  static_cast<QWidget*>(w().outline->empty_note), WORK_WAIT_MS);
        QCOMPARE(w().outline->empty_note->text(), QString("Nessun segnalibro"));
        QCOMPARE(w().side_tabs->currentIndex(), 0);

        open("outline.pdf", outlined_pdf());
        // The document asks for its outline: the tab comes forward.
        QTRY_COMPARE_WITH_TIMEOUT(w().side_tabs->currentWidget(), static_cast<QWidget*>(w().outline),
                                  WORK_WAIT_MS);
        QTreeView* tree = w().outline->tree;
        QCOMPARE(w().outline->currentWidget(), static_cast<QWidget*>(tree));
        QAbstractItemModel* model = tree->model();
        QCOMPARE(model->rowCount(), 2);
        // Two top entries with one child each. The checks below also go from child back to parent,
        // since a tree view needs both directions to agree.
        const QModelIndex first = model->index(0, 0);
        const QModelIndex second = model->index(1, 0);
        QCOMPARE(model->rowCount(first), 1);
        QCOMPARE(model->rowCount(second), 1);
        QCOMPARE(model->index(0, 0, first).data().toString(), QString("Città"));
        QCOMPARE(model->parent(model->index(0, 0, second)), second);
        QVERIFY(tree->isExpanded(first));
        QVERIFY(!tree->isExpanded(second));

        // The signal is emitted directly, so the test does not depend on where the row is drawn.
        // The entry leads to page index 1, which the label counts from one as "Pagina 2".
        emit tree->clicked(second);
        QCOMPARE(view::page_in_view(*w().viewer), 1);
        QCOMPARE(w().page_label->text(), QString("Pagina 2 di 2"));
    }

    void a_click_follows_a_link_in_the_view() {
        open("links.pdf", linked_pdf(90));
        PDFViewer* viewer = w().viewer;
        // Links arrive some time after the page is opened; a click made before they are read would
        // find nothing to follow.
        QTRY_VERIFY_WITH_TIMEOUT(viewer->links_read(0), WORK_WAIT_MS);
        // The same 90 given to linked_pdf is given to shown_rect, so that the rectangle lands
        // where the link shows on the page.
        const QPoint web = on_screen(*viewer, 0, shown_rect(300, 650, 400, 700, 90).center());
        QVERIFY(viewer->link_at_point(web));
        QTest::mouseMove(viewer->viewport(), web);
        QTRY_COMPARE(viewer->viewport()->cursor().shape(), Qt::PointingHandCursor);
        // The answer has to be queued before the click, because the question is put while the
        // click is handled. Answering no keeps the test from opening the address.
        f->prompt->answers << false;
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, web);
        QCOMPARE(f->prompt->shown.last(), (Shown{"question", "Collegamento esterno",
                                                 "Aprire il collegamento esterno?\nhttps://example.org/a"}));
        // The viewer must have the keyboard after the question is closed, or the reading keys
        // would go elsewhere.
        QVERIFY(viewer->hasFocus());

        // A link inside the document asks nothing: it moves the view to page index 1 and the page
        // list with it.
        const QPoint internal = on_screen(*viewer, 0, shown_rect(100, 650, 200, 700, 90).center());
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, internal);
        QCOMPARE(view::page_in_view(*viewer), 1);
        QCOMPARE(w().thumbs->currentRow(), 1);
    }

    void external_links_ask_or_are_refused_data() {
        // The kind travels as an int and is cast back in the test, which spares the enum a
        // registration with Qt's meta-type system.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("shown_kind");
        QTest::addColumn<QStringList>("opened");
        // Web and mail addresses raise a question and are opened only on a yes. The other kinds
        // get a warning and have no answer queued, as there is nothing to choose; for them the
        // list of opened addresses stays empty.
        QTest::newRow("web, Sì") << int(Kind::Web) << "https://example.org/" << QList<bool>{true}
                                 << "question" << QStringList{"https://example.org/"};
        QTest::newRow("web, No") << int(Kind::Web) << "https://example.org/" << QList<bool>{false}
                                 << "question" << QStringList{};
        QTest::newRow("mail, Sì") << int(Kind::Mail) << "mailto:a@example.org" << QList<bool>{true}
                                  << "question" << QStringList{"mailto:a@example.org"};
        QTest::newRow("file") << int(Kind::File) << "file:///bin/sh" << QList<bool>{} << "warning"
                              << QStringList{};
        QTest::newRow("launch") << int(Kind::File) << "prog.exe" << QList<bool>{} << "warning"
                                << QStringList{};
        QTest::newRow("other scheme")
            << int(Kind::Other) << "javascript:alert(1)" << QList<bool>{} << "warning" << QStringList{};
    }
    void external_links_ask_or_are_refused() {
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, shown_kind);
        QFETCH(QStringList, opened);
        QStringList seen;
        // Takes the place of the real opener and notes what it is given, so no browser or mail
        // program starts. It returns true as if the address had been opened.
        set_external_opener([&](const QUrl& url) {
            seen << url.toString();
            return true;
        });
        f->prompt->answers = answers;
        engine::LinkTarget target;
        target.kind = Kind(kind);
        target.address = address;
        w().follow_link(target);
        QCOMPARE(seen, opened);
        // Exactly one box in each case: no second message follows an accepted question or a
        // refusal.
        QCOMPARE(f->prompt->shown.size(), 1);
        QCOMPARE(f->prompt->shown[0].kind, shown_kind);
        QCOMPARE(f->prompt->shown[0].title, QString("Collegamento esterno"));
        // The address is shown in full at the end of the text, in refusals too, so the user can
        // see what the link pointed to.
        QVERIFY(f->prompt->shown[0].text.endsWith(address));
    }

    void a_long_address_is_shown_cut() {
        set_external_opener([](const QUrl&) { return true; });
        engine::LinkTarget target;
        target.kind = Kind::Web;
        // 20 characters and 102400 more. The limit of 1000 below is for the whole message,
        // question included, and the ellipsis tells the user that the address goes on.
        target.address = "https://example.org/" + QString(100 * 1024, 'a');
        f->prompt->answers << false;
        w().follow_link(target);
        QVERIFY(f->prompt->shown[0].text.size() < 1000);
        QVERIFY(f->prompt->shown[0].text.endsWith("…"));
    }

    void the_keys_move_as_in_a_reader() {
        write_pdf(dir.filePath("pages.pdf"), pages_of(6));
        open_through_window(*f, dir.filePath("pages.pdf"));
        PDFViewer* viewer = w().viewer;
        // The click gives the viewer the focus, without which the keys would not reach it as they
        // do for a user.
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(viewer->hasFocus());
        QScrollBar* bar = viewer->verticalScrollBar();

        QTest::keyClick(viewer, Qt::Key_End);
        QCOMPARE(view::page_in_view(*viewer), 5);
        QCOMPARE(w().page_label->text(), QString("Pagina 6 di 6"));
        QCOMPARE(w().thumbs->currentRow(), 5);
        QTest::keyClick(viewer, Qt::Key_Home);
        const int start = bar->value();
        // Home alone goes to the top of the first page, while Ctrl+Home further down goes to the
        // very start of the bar, value 0.
        QCOMPARE(start, int(viewer->page_top(0)));
        QCOMPARE(w().page_label->text(), QString("Pagina 1 di 6"));

        QTest::keyClick(viewer, Qt::Key_PageDown);
        // The step is measured, not assumed, and the later checks build on it. It must be less
        // than a full view so that some of what was read stays on screen: with a page step of 800,
        // anything from 401 to 799 passes.
        const int one_page = bar->value() - start;
        QVERIFY(one_page > bar->pageStep() / 2 && one_page < bar->pageStep());
        QTest::keyClick(viewer, Qt::Key_Space);
        // Space moves exactly as far as Page Down. Equality holds only while the bar is not
        // stopped by its maximum, so the document needs to be several views long.
        QCOMPARE(bar->value(), start + 2 * one_page);
        QTest::keyClick(viewer, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(bar->value(), start + one_page);
        QTest::keyClick(viewer, Qt::Key_PageUp);
        QCOMPARE(bar->value(), start);
        QTest::keyClick(viewer, Qt::Key_Down);
        QCOMPARE(bar->value(), start + bar->singleStep());
        QTest::keyClick(viewer, Qt::Key_Up);
        QCOMPARE(bar->value(), start);

        QTest::keyClick(viewer, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(viewer, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
        // Nothing to scroll across: the arrows turn the pages.
        QCOMPARE(viewer->horizontalScrollBar()->maximum(), 0);
        // The view was just sent to the start, so Right leads from page index 0 to 1 and Left back
        // again.
        QTest::keyClick(viewer, Qt::Key_Right);
        QCOMPARE(view::page_in_view(*viewer), 1);
        QTest::keyClick(viewer, Qt::Key_Left);
        QCOMPARE(view::page_in_view(*viewer), 0);
    }

    void the_page_in_view_follows_scrolling_and_go_to_page() {
        write_pdf(dir.filePath("pages.pdf"), pages_of(8));
        open_through_window(*f, dir.filePath("pages.pdf"));
        PDFViewer* viewer = w().viewer;
        QCOMPARE(w().page_label->text(), QString("Pagina 1 di 8"));
        // Forward, to the last page, then back to the first. The top of the last page may lie
        // beyond the bar's maximum, where Qt stops the value; page 7 must count as in view even
        // so, with the label reading "Pagina 8 di 8".
        for (int page : {3, 7, 0}) {
            viewer->verticalScrollBar()->setValue(int(viewer->page_top(page)));
            QCOMPARE(w().page_label->text(), QString("Pagina %1 di 8").arg(page + 1));
            QCOMPARE(w().thumbs->currentRow(), page);
        }

        QAction* go = menu_entry(w(), "Visualizza", "Vai alla pagina…");
        QVERIFY(go);
        QCOMPARE(go->shortcut(), QKeySequence("Ctrl+G"));
        // The prompt counts pages from one as the user does: 5 leads to index 4. An empty optional
        // stands for a cancelled prompt.
        f->prompt->integers << 5;
        go->trigger();
        QCOMPARE(f->prompt->shown.last().kind, QString("integer"));
        QCOMPARE(f->prompt->shown.last().title, QString("Vai alla pagina"));
        QCOMPARE(view::page_in_view(*viewer), 4);
        QCOMPARE(w().page_label->text(), QString("Pagina 5 di 8"));
        // Cancelled: the view stays.
        f->prompt->integers << std::nullopt;
        go->trigger();
        QCOMPARE(view::page_in_view(*viewer), 4);
    }

    // The list follows the view without undoing what the user did in it: the entry chosen stays
    // current though the middle of the view falls on a later page, a selection of several stays.
    void the_page_list_follows_without_undoing_the_users_choice() {
        // Pages only 100 points high, so many show at once and the page at the middle of the view
        // is not the one brought to the top.
        write_pdf(dir.filePath("short.pdf"), pages_of(30, 612, 100));
        open_through_window(*f, dir.filePath("short.pdf"));
        PageList* list = w().thumbs;
        list->setCurrentRow(3);
        QCOMPARE(list->currentRow(), 3);
        QVERIFY(view::page_in_view(*w().viewer) > 3);

        QItemSelectionModel* selection = list->selectionModel();
        // Selects rows 0 to 2 through the selection model, which leaves the current row alone.
        // Scrolling must then move the current row without touching these three.
        selection->select(QItemSelection(list->model()->index(0, 0), list->model()->index(2, 0)),
                          QItemSelectionModel::ClearAndSelect);
        w().viewer->verticalScrollBar()->setValue(int(w().viewer->page_top(20)));
        // Compared with the page in view and not with 20: with pages this short, the middle of the
        // view may fall further down.
        QCOMPARE(list->currentRow(), view::page_in_view(*w().viewer));
        QCOMPARE(selection->selectedIndexes().size(), 3);
    }

    void full_screen_and_back() {
        QAction* full = menu_entry(w(), "Visualizza", "Schermo intero");
        QVERIFY(full);
        QCOMPARE(full->shortcut(), QKeySequence(Qt::Key_F11));
        // The find bar on show takes the first Esc, full screen the next.
        w().find_action->trigger();
        QVERIFY(w().find_bar->isVisible());
        full->trigger();
        // The window system may apply the change of state later, so the state is waited for here
        // and after each switch below.
        QTRY_VERIFY(w().windowState().testFlag(Qt::WindowFullScreen));
        // The key goes to the widget that has the focus, as a user's would. It closes the find bar
        // only; the window is still full screen afterwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w().find_bar->isVisible());
        QVERIFY(w().windowState().testFlag(Qt::WindowFullScreen));
        QTest::keyClick(&w(), Qt::Key_Escape);
        QTRY_VERIFY(!w().windowState().testFlag(Qt::WindowFullScreen));
        // Leaving by Esc must also uncheck the menu entry. Otherwise the next trigger would only
        // uncheck it, and the window would not go back to full screen.
        QVERIFY(!full->isChecked());
        full->trigger();
        QTRY_VERIFY(w().windowState().testFlag(Qt::WindowFullScreen));
        full->trigger();
        QTRY_VERIFY(!w().windowState().testFlag(Qt::WindowFullScreen));
    }
};

ZELKORA_WINDOW_TEST_MAIN(ReaderNavigationTest)
#include "test_reader_navigation.moc"
