// The window's paths that start and retire its drawing and searching threads, taken one after the
// other without waiting for any of them: undo and redo (each a new version of the document on
// show, so the page view and the page list each get a new render worker while the previous ones
// drop their documents on their own threads), a switch to another document and back, and the find
// bar searching every new version. Every page is set in the same fonts, so the documents of all
// these threads hold equal keys in MuPDF's caches at once. Left alone afterwards, the window draws
// and searches the document on show as if nothing had happened before.

#include "app/main_window.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/inline_font_pdf.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/find_bar.h"
#include "view/page_in_view.h"
#include "view/page_list.h"
#include "view/page_thumbnails.h"
#include "view/pdf_viewer.h"

#include <QLineEdit>
#include <QtTest>

class WindowThreadsTest : public WindowTest {
    Q_OBJECT
    QString first;
    QString second;
    static constexpr int PAGES = 8;

    void rotate_all() {
        prompt().items << "90";
        prompt().texts << "tutte";
        w().rotate_pages();
    }

private slots:
    void initTestCase() {
        first = write_file(dir.path(), "primo.pdf", inline_font_pdf("alfa", PAGES));
        // More objects before its pages: its fonts sit at object numbers the first file lacks.
        second = write_file(dir.path(), "secondo.pdf", inline_font_pdf("bravo", 5, 30));
    }
    void cleanup() {
        QCOMPARE(prompt().boxes(), QList<Shown>{});
        WindowTest::cleanup();
    }

    void undo_redo_and_switches_while_pages_draw_and_a_search_runs() {
        open_through_window(*f, first);
        w().find_bar->open_bar();
        w().find_bar->field->setText("alfa");
        rotate_all();
        for (int round = 0; round < 15; ++round) {
            w().undo_edit();
            QCoreApplication::processEvents();
            w().redo_edit();
            QCoreApplication::processEvents();
            if (round % 5 == 2) {
                // The rotated document is dropped for another one, then opened again and turned.
                prompt().save_choices << SaveChoice::Discard;
                open_through_window(*f, second);
                QCoreApplication::processEvents();
                open_through_window(*f, first);
                rotate_all();
            }
        }
        QCOMPARE(w().current_pdf, w().temp_pdf("rotate"));
        QCOMPARE(poppler_rotations(w().current_pdf), QList<int>(PAGES, 90));

        // The document opened again returns to the page it was left at: that page is drawn, and
        // the page list's entry that follows it.
        PDFViewer& view = *w().viewer;
        const int shown = std::max(0, view::page_in_view(view));
        QTRY_VERIFY_WITH_TIMEOUT(view.page_drawn(shown), WORK_WAIT_MS);
        QCOMPARE(view.page_message(shown), QString());
        auto* thumbnails = dynamic_cast<PageThumbnails*>(w().thumbs->itemDelegate());
        QVERIFY(thumbnails);
        QTRY_VERIFY_WITH_TIMEOUT(thumbnails->has_image(std::max(0, w().thumbs->currentRow())), WORK_WAIT_MS);
        // Four lines of the word on every page.
        QTRY_VERIFY_WITH_TIMEOUT(!w().find_bar->searching(), WORK_WAIT_MS);
        QCOMPARE(int(w().find_bar->hits().size()), 4 * PAGES);
    }
};

ZELKORA_WINDOW_TEST_MAIN(WindowThreadsTest)
#include "test_window_threads.moc"
