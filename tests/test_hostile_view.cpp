// The page view facing a page that would draw for ever: another document, closing the view and
// the view's end never wait for it, the worker drawing it ends on its own, and a page past its
// budget says so in its frame while the other pages are drawn.

#include "engine/work_budget.h"
#include "tests/support/fixtures.h"
#include "tests/support/hostile_pdf.h"
#include "tests/support/windows_left.h"
#include "tests/support/work_wait.h"
#include "view/pdf_viewer.h"
#include "view/render_worker.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

class HostileViewTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<PDFViewer> viewer;

    QString hostile() { return write_file(dir.path(), "forms.pdf", forms_drawing_forms_pdf(8, 16, 1)); }
    // Gives the worker time to be well inside the hostile page's contents.
    static void let_it_draw() { QTest::qWait(300); }

private slots:
    void init() {
        viewer = std::make_unique<PDFViewer>();
        viewer->resize(600, 900);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    }
    void cleanup() {
        viewer.reset();
        // Every worker let go has ended by itself: its drawing was stopped, not waited for.
        QVERIFY(RenderWorker::wait_for_retired(30s));
        QVERIFY(no_windows_left());
    }

    void moves_on_to_another_document_while_a_page_draws() {
        viewer->load_pdf(hostile());
        let_it_draw();
        QVERIFY(!viewer->page_drawn(0));
        viewer->load_pdf(write_file(dir.path(), "honest.pdf", single_page_pdf(300, 200)));
        QCOMPARE(viewer->page_count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
    }

    void closing_and_ending_do_not_wait_data() {
        QTest::addColumn<bool>("close_first");
        QTest::newRow("closing the document") << true;
        QTest::newRow("the view's end") << false;
    }
    void closing_and_ending_do_not_wait() {
        QFETCH(bool, close_first);
        viewer->load_pdf(hostile());
        let_it_draw();
        if (close_first) {
            viewer->close_document();
            QCOMPARE(viewer->page_count(), 0);
        }
        viewer.reset();
        QVERIFY(RenderWorker::wait_for_retired(30s));
    }

    void page_past_its_budget_shows_a_note() {
        // The bound is wall-clock time: short enough for the endless page to pass it soon, long
        // enough for the honest page to be drawn within it on a busy machine.
        viewer->set_page_budget(engine::WorkBudget{2s, size_t(64) << 20});
        viewer->load_pdf(hostile());
        QCOMPARE(viewer->page_count(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(viewer->page_message(0), QString("Pagina 1 troppo complessa da disegnare"),
                                  30000);
        // The rest of the document is drawn.
        viewer->goto_page(1);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(1), 30000);
        QVERIFY(viewer->page_message(1).isEmpty());
    }

    // A page MuPDF refuses to draw says so in Italian in its frame, not in MuPDF's English ("image
    // is too wide").
    void page_that_cannot_be_drawn_says_so_in_italian() {
        viewer->load_pdf(write_file(dir.path(), "wide.pdf", huge_declared_image_pdf(70000, 10)));
        QCOMPARE(viewer->page_count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->page_message(0).isEmpty(), WORK_WAIT_MS);
        QCOMPARE(viewer->page_message(0),
                 QString("Impossibile mostrare la pagina 1:\npagina non disegnabile"));
    }
};

QTEST_MAIN(HostileViewTest)
#include "test_hostile_view.moc"
