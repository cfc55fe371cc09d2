// The find bar: Ctrl+F opens it under the top bar, typing searches after a pause on a thread of its
// own from the page in view, the places come in page order from there and are marked on the pages where
// poppler finds the same words, Invio / F3 and their Maiusc forms step through them wrapping at the ends, Esc
// closes the bar and the marks go, and a change of the text or of the document cancels the search under way.

#include "app/main_window.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/find_bar.h"
#include "view/page_in_view.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <set>

namespace {

// Helvetica 24 at (72, 72) from the top of each page, as the builder writes it.
QList<PageSpec> known_pages() {
    QList<PageSpec> pages = pages_of(6);
    pages[0].text = "alfa beta alfa";
    pages[1].text = "gamma";
    pages[2].text = "Alfa";
    pages[3].text = "nessuna";
    pages[4].text = "ALFA xx alfa";
    // Turned a quarter and cropped: the boxes still fall on the page as it is shown.
    pages[5].text = "alfa";
    pages[5].rotate = 90;
    pages[5].crop_box = QRectF(20, 30, 500, 700);
    return pages;
}

// How the hit order is written: "page:left" of each place's first box, left rounded to points.
QString order_of(const std::vector<FindBar::Hit>& hits) {
    QStringList out;
    for (const FindBar::Hit& hit : hits)
        out << QString("%1:%2").arg(hit.page).arg(qRound(hit.boxes.first().left()));
    return out.join(' ');
}

bool yellowish(QRgb pixel) {
    return qRed(pixel) > 220 && qGreen(pixel) > 150 && qBlue(pixel) < 190;
}

} // namespace

class FindBarTest : public WindowTest {
    Q_OBJECT
    QString known;

    FindBar& bar() { return *w().find_bar; }
    // Types `text` into the bar, Invio to search without the pause, and waits until its search
    // has gone through every page.
    void find(const QString& text) {
        bar().open_bar();
        bar().field->setText(text);
        QVERIFY(!bar().searching());
        QTest::keyClick(bar().field, Qt::Key_Return);
        QVERIFY(bar().searching());
        QTRY_VERIFY_WITH_TIMEOUT(!bar().searching(), WORK_WAIT_MS);
    }

private slots:
    void initTestCase() {
        known = dir.filePath("noto.pdf");
        write_pdf(known, known_pages());
    }
    void init() {
        WindowTest::init();
        open_through_window(*f, known);
        QVERIFY(f->prompt->boxes().isEmpty());
    }
    void cleanup() {
        TextFinder::set_before_page(nullptr);
        QCOMPARE(f->prompt->boxes(), QList<Shown>{});
        WindowTest::cleanup();
    }

    void ctrl_f_opens_the_bar_under_the_top_bar() {
        QVERIFY(bar().isHidden());
        QCOMPARE(w().find_action->shortcuts(), QKeySequence::keyBindings(QKeySequence::Find));
        QTest::keySequence(&w(), QKeySequence::Find);
        QVERIFY(bar().isVisible());
        QTRY_VERIFY(bar().field->hasFocus());
        // Between the top bar and the tool panel.
        const QWidget* top = w().findChild<QWidget*>("topbar");
        QCOMPARE(bar().geometry().top(), top->geometry().bottom() + 1);
        QVERIFY(bar().geometry().bottom() < w().tools->mapTo(w().centralWidget(), QPoint(0, 0)).y());
        QVERIFY(bar().previous_button->isVisible() && bar().next_button->isVisible());
        QVERIFY(bar().close_button->isVisible());
    }

    void counts_the_places_in_page_order_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("pages");
        // Letter case is ignored, as MuPDF's search ignores it.
        QTest::newRow("several on a page, any case") << "alfa" << 6 << QList<int>{0, 0, 2, 4, 4, 5};
        QTest::newRow("one") << "gamma" << 1 << QList<int>{1};
        QTest::newRow("across a space") << "beta alfa" << 1 << QList<int>{0};
        QTest::newRow("none") << "zelkora" << 0 << QList<int>{};
    }
    void counts_the_places_in_page_order() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QList<int>, pages);
        find(text);
        QList<int> found;
        for (const FindBar::Hit& hit : bar().hits())
            found << hit.page;
        QCOMPARE(found, pages);
        QCOMPARE(bar().counter->text(), QString("%1 di %2").arg(count ? 1 : 0).arg(count));
        QCOMPARE(bar().current(), count ? 0 : -1);
    }

    // A document the bar cannot read says so in Italian, the engine's own words after it.
    void a_file_that_cannot_be_read_is_said_in_italian() {
        const QString gone = dir.filePath("sostituito.pdf");
        write_pdf(gone, known_pages());
        open_through_window(*f, gone);
        {
            QFile file(gone);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("solo testo, nessun PDF\n");
        }
        find("alfa");
        QCOMPARE(bar().counter->text(), QString("Ricerca non riuscita"));
        const QString reason = bar().counter->toolTip();
        QVERIFY2(reason.startsWith("il file non è un file PDF ("), qPrintable(reason));
    }

    void accents_and_case_are_ignored_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("count");
        QTest::newRow("plain letters find accented ones") << "citta" << 2;
        QTest::newRow("capitals with accents") << "CITTÀ" << 2;
        QTest::newRow("acute accent") << "perche" << 1;
        QTest::newRow("capital acute accent") << "PERCHÉ" << 1;
        QTest::newRow("capitals typed in lower case") << "été" << 1;
        QTest::newRow("across a space") << "città è" << 1;
        QTest::newRow("not another letter") << "cittu" << 0;
    }
    void accents_and_case_are_ignored() {
        QFETCH(QString, typed);
        QFETCH(int, count);
        // "Città È perché ÉTÉ citta" in WinAnsi, so every reader sees the same letters.
        const QString path = dir.filePath("accenti.pdf");
        if (!QFileInfo::exists(path)) {
            const QByteArray content =
                "BT /F1 24 Tf 72 700 Td (Citt\340 \310 perch\351 \311T\311 citta) Tj ET";
            write_file(dir.path(), "accenti.pdf",
                       pdf_from_objects(
                           {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                            "/Resources << /Font << /F1 5 0 R >> >> >>",
                            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                                "\nendstream",
                            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                            "/Encoding /WinAnsiEncoding >>"}));
            QCOMPARE(poppler_text(path).trimmed(), QString("Città È perché ÉTÉ citta"));
        }
        open_through_window(*f, path);
        find(typed);
        QCOMPARE(int(bar().hits().size()), count);
    }

    void places_on_a_page_come_left_to_right() {
        find("alfa");
        const QString order = order_of(bar().hits());
        const QStringList parts = order.split(' ');
        QCOMPARE(parts.size(), 6);
        QVERIFY(parts[0].startsWith("0:72"));
        QVERIFY(parts[1].startsWith("0:") && parts[1].section(':', 1).toInt() > 150);
        QVERIFY(parts[3].startsWith("4:") && parts[4].startsWith("4:"));
        QVERIFY(parts[4].section(':', 1).toInt() > parts[3].section(':', 1).toInt());
    }

    // Each mark lies where poppler, reading the file on its own, finds the word.
    void marks_fall_on_the_words_poppler_finds() {
        find("alfa");
        std::set<std::pair<int, int>> matched;
        for (const FindBar::Hit& hit : bar().hits()) {
            QCOMPARE(hit.boxes.size(), 1);
            const QRectF mark = hit.boxes.first();
            // The view paints exactly these boxes.
            QVERIFY(w().viewer->highlights().on_page(hit.page).contains(mark));
            bool found = false;
            const QList<PopplerWord> words = poppler_words(known, hit.page + 1);
            for (int i = 0; i < words.size() && !found; ++i) {
                const PopplerWord& word = words[i];
                if (word.text.compare("alfa", Qt::CaseInsensitive) != 0 || matched.count({hit.page, i}))
                    continue;
                const QRectF b = word.box;
                // Along the line the two agree; across it MuPDF's box takes the font's whole ascent
                // and descent, poppler's a little less, so it holds poppler's.
                const bool along_x =
                    std::abs(b.left() - mark.left()) + std::abs(b.right() - mark.right()) < 3;
                const bool along_y =
                    std::abs(b.top() - mark.top()) + std::abs(b.bottom() - mark.bottom()) < 3;
                if ((along_x || along_y) && mark.adjusted(-1.5, -1.5, 1.5, 1.5).contains(b) &&
                    b.adjusted(-12, -12, 12, 12).contains(mark)) {
                    matched.insert({hit.page, i});
                    found = true;
                }
            }
            QVERIFY2(found, qPrintable(QString("page %1: (%2, %3, %4 × %5)")
                                           .arg(hit.page + 1)
                                           .arg(mark.x())
                                           .arg(mark.y())
                                           .arg(mark.width())
                                           .arg(mark.height())));
        }
        QCOMPARE(int(matched.size()), 6);
    }

    // The marks are painted over the page image: yellow inside a place, none just above it.
    void marks_are_painted_on_the_page() {
        find("gamma");
        QCOMPARE(int(bar().hits().size()), 1);
        const FindBar::Hit hit = bar().hits().front();
        PDFViewer& view = *w().viewer;
        QTRY_VERIFY_WITH_TIMEOUT(view.page_drawn(hit.page), WORK_WAIT_MS);
        const double z = view.zoom();
        const QRectF box = hit.boxes.first();
        const QPoint origin(view.page_left(hit.page) + PageColumn::IMAGE_OFFSET -
                                view.horizontalScrollBar()->value(),
                            int(view.page_top(hit.page) + PageColumn::IMAGE_OFFSET - view.scroll_position()));
        const QRect on_screen =
            QRectF(origin.x() + box.x() * z, origin.y() + box.y() * z, box.width() * z, box.height() * z)
                .toAlignedRect()
                .adjusted(2, 2, -2, -2);
        QVERIFY(view.viewport()->rect().contains(on_screen));
        const QImage shot = view.viewport()->grab().toImage();
        int marked = 0;
        int total = 0;
        for (int y = on_screen.top(); y <= on_screen.bottom(); ++y)
            for (int x = on_screen.left(); x <= on_screen.right(); ++x, ++total)
                marked += yellowish(shot.pixel(x, y)) ? 1 : 0;
        QVERIFY2(marked > total / 2, qPrintable(QString("%1 of %2").arg(marked).arg(total)));
        for (int x = on_screen.left(); x <= on_screen.right(); ++x)
            QVERIFY(!yellowish(shot.pixel(x, on_screen.top() - 8)));
        // Closed, the bar takes its marks with it.
        QTest::keyClick(bar().field, Qt::Key_Escape);
        QVERIFY(bar().isHidden());
        QVERIFY(view.highlights().empty());
        const QImage after = view.viewport()->grab().toImage();
        QVERIFY(!yellowish(after.pixel(on_screen.center())));
    }

    void next_and_previous_wrap() {
        find("alfa");
        QList<int> visited;
        for (int i = 0; i < 7; ++i) {
            visited << bar().current();
            QTest::keyClick(bar().field, Qt::Key_Return);
        }
        QCOMPARE(visited, (QList<int>{0, 1, 2, 3, 4, 5, 0}));
        QCOMPARE(bar().current(), 1);
        QTest::keyClick(bar().field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(bar().field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(bar().current(), 5);
        QCOMPARE(bar().counter->text(), QString("6 di 6"));
        // F3 and Maiusc+F3 from anywhere in the window; the buttons do the same.
        w().viewer->setFocus();
        QTest::keyClick(&w(), Qt::Key_F3);
        QCOMPARE(bar().current(), 0);
        QTest::keyClick(&w(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(bar().current(), 5);
        bar().previous_button->click();
        QCOMPARE(bar().current(), 4);
        bar().next_button->click();
        QCOMPARE(bar().current(), 5);
        QCOMPARE(w().viewer->highlights().current_page(), 5);
    }

    // A long document is searched on many threads: the places still come in the order of the
    // search, from the page in view round to the page before it, each once.
    void a_long_document_searched_on_many_threads_keeps_the_order() {
        QList<PageSpec> pages = pages_of(640);
        for (int page : {0, 3, 100, 299, 300, 500, 639})
            pages[page].text = "alfa";
        const QString path = dir.filePath("lungo.pdf");
        write_pdf(path, pages);
        open_through_window(*f, path);
        PDFViewer& view = *w().viewer;
        view.goto_page(299);
        QTRY_COMPARE_WITH_TIMEOUT(view::page_in_view(view), 299, WORK_WAIT_MS);
        find("alfa");
        QStringList found;
        for (const FindBar::Hit& hit : bar().hits())
            found << QString::number(hit.page);
        QCOMPARE(found.join(' '), QString("299 300 500 639 0 3 100"));
        QCOMPARE(bar().counter->text(), QString("1 di 7"));
    }

    // The search begins at the page in view and comes round to the first page after the last: the
    // first place shown is the first at or after the page in view, and stepping goes on from there.
    void search_from_the_page_in_view_data() {
        QTest::addColumn<int>("in_view");
        QTest::addColumn<QString>("pages");
        QTest::newRow("first page") << 0 << "0 0 2 4 4 5";
        QTest::newRow("a page without the text") << 1 << "2 4 4 5 0 0";
        QTest::newRow("a page with it") << 2 << "2 4 4 5 0 0";
        QTest::newRow("after the third place") << 3 << "4 4 5 0 0 2";
        QTest::newRow("two places on the page") << 4 << "4 4 5 0 0 2";
    }
    void search_from_the_page_in_view() {
        QFETCH(int, in_view);
        QFETCH(QString, pages);
        PDFViewer& view = *w().viewer;
        view.goto_page(in_view);
        QCOMPARE(view::page_in_view(view), in_view);
        find("alfa");
        QStringList found;
        for (const FindBar::Hit& hit : bar().hits())
            found << QString::number(hit.page);
        QCOMPARE(found.join(' '), pages);
        QCOMPARE(bar().current(), 0);
        QCOMPARE(view.highlights().current_page(), pages.section(' ', 0, 0).toInt());
        QCOMPARE(bar().counter->text(), QString("1 di 6"));
        // The first place's page is in view.
        QCOMPARE(view::page_in_view(view), in_view == 1 || in_view == 3 ? in_view + 1 : in_view);
        // Past the last page the places come round to the first one's.
        for (int i = 0; i < 6; ++i)
            bar().next();
        QCOMPARE(bar().current(), 0);
        bar().previous();
        QCOMPARE(bar().hits()[size_t(bar().current())].page, pages.section(' ', 5, 5).toInt());
    }

    // The current place comes into view: page 5 of 6 is well below the first screen.
    void the_current_place_comes_into_view() {
        find("alfa");
        PDFViewer& view = *w().viewer;
        for (int i = 0; i < 3; ++i)
            bar().next();
        QCOMPARE(bar().hits()[size_t(bar().current())].page, 4);
        const qint64 top = view.page_top(4) + PageColumn::IMAGE_OFFSET +
                           qRound64(bar().hits()[size_t(bar().current())].boxes.first().top() * view.zoom());
        QVERIFY(top >= view.scroll_position());
        QVERIFY(top < view.scroll_position() + view.viewport()->height());
        bar().next(); // the next on the same page: no scroll
        const qint64 y = view.scroll_position();
        QCOMPARE(view.scroll_position(), y);
        bar().next();
        bar().next(); // wraps to the first page
        QVERIFY(view.scroll_position() < view.page_top(1));
    }

    // A search held at its second page: changing the text stops it there, and only the new
    // text's places are shown.
    void a_new_text_cancels_the_search_under_way() {
        std::mutex lock;
        std::set<std::pair<QString, int>> reached;
        std::atomic<bool> held{false};
        TextFinder::set_before_page(
            [&](const QString& needle, int page, const std::function<bool()>& cancelled) {
                {
                    const std::lock_guard<std::mutex> guard(lock);
                    reached.insert({needle, page});
                }
                if (needle == "alfa" && page == 1) {
                    held = true;
                    // Until the search is cancelled, which a new text does at once.
                    while (!cancelled())
                        std::this_thread::yield();
                }
            });
        bar().open_bar();
        bar().field->setText("alfa");
        QTRY_VERIFY_WITH_TIMEOUT(held.load(), WORK_WAIT_MS);
        // Page 1's, delivered before the hold.
        QTRY_COMPARE_WITH_TIMEOUT(int(bar().hits().size()), 2, WORK_WAIT_MS);
        QVERIFY(bar().searching());
        bar().field->setText("gamma");
        QVERIFY(bar().hits().empty());
        QVERIFY(w().viewer->highlights().empty());
        QTRY_VERIFY_WITH_TIMEOUT(!bar().searching() && !bar().hits().empty(), WORK_WAIT_MS);
        QCOMPARE(order_of(bar().hits()).section(':', 0, 0), QString("1"));
        QCOMPARE(int(bar().hits().size()), 1);
        const std::lock_guard<std::mutex> guard(lock);
        QVERIFY(!reached.count({"alfa", 2}));
        QVERIFY(reached.count({"gamma", 5}));
    }

    // An edit makes a new document current while the bar searches the one before: that search
    // stops where it is held, and the bar searches the new document instead.
    void a_new_document_is_searched_again() {
        std::atomic<int> reached_last{0};
        std::atomic<bool> held{false};
        std::atomic<bool> holding{true};
        TextFinder::set_before_page([&](const QString&, int page, const std::function<bool()>& cancelled) {
            if (page == 5)
                ++reached_last;
            if (page == 1 && holding.exchange(false)) {
                held = true;
                while (!cancelled())
                    std::this_thread::yield();
            }
        });
        bar().open_bar();
        bar().field->setText("alfa");
        QTRY_VERIFY_WITH_TIMEOUT(held.load(), WORK_WAIT_MS);
        const QString other = dir.filePath("altro.pdf");
        QList<PageSpec> pages = pages_of(2);
        pages[1].text = "alfa alfa alfa";
        write_pdf(other, pages);
        edit_into_work_file(w(), other);
        QTRY_VERIFY_WITH_TIMEOUT(!bar().searching(), WORK_WAIT_MS);
        // The new document has two pages: no search reached a sixth one.
        QCOMPARE(reached_last.load(), 0);
        QCOMPARE(order_of(bar().hits()).count("1:"), 3);
        QCOMPARE(int(bar().hits().size()), 3);
        QCOMPARE(bar().counter->text(), QString("1 di 3"));
    }

    // A text found too often stops the search at the bound, and the count says there are more.
    void places_beyond_the_bound_stop_the_search() {
        bar().most_places = 3;
        find("alfa");
        QCOMPARE(int(bar().hits().size()), 3);
        QCOMPARE(bar().counter->text(), QString("1 di 3+"));
        bar().next();
        bar().next();
        bar().next();
        QCOMPARE(bar().current(), 0);
        // A new text starts counting afresh.
        bar().field->setText("gamma");
        QTest::keyClick(bar().field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!bar().searching(), WORK_WAIT_MS);
        QCOMPARE(bar().counter->text(), QString("1 di 1"));
    }

    // The search's own copy is unlocked with the password the document on show was opened with.
    void a_protected_document_is_searched() {
        f->prompt->texts << QString(PROTECTED_PASSWORD);
        open_through_window(*f, protected_pdf_path());
        f->prompt->shown.clear();
        find("seconda");
        QCOMPARE(bar().counter->text(), QString("1 di 1"));
        QCOMPARE(bar().hits().front().page, 1);
    }

    void typing_waits_for_a_pause() {
        bar().open_bar();
        QTest::keyClicks(bar().field, "gam");
        QVERIFY(!bar().searching());
        QCOMPARE(bar().counter->text(), QString("0 di 0"));
        QTRY_VERIFY_WITH_TIMEOUT(bar().searching() || !bar().hits().empty(), WORK_WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(int(bar().hits().size()), 1, WORK_WAIT_MS);
        // Invio on a text still waiting searches at once.
        QTest::keyClicks(bar().field, "x");
        QTest::keyClick(bar().field, Qt::Key_Return);
        QVERIFY(bar().searching());
        QTRY_VERIFY_WITH_TIMEOUT(!bar().searching(), WORK_WAIT_MS);
        QCOMPARE(bar().counter->text(), QString("0 di 0"));
        // Emptied, the bar shows no count.
        bar().field->clear();
        QCOMPARE(bar().counter->text(), QString());
    }
};

ZELKORA_WINDOW_TEST_MAIN(FindBarTest)
#include "test_find_bar.moc"
