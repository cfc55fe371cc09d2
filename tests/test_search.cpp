// "🔍 Cerca testo": the question, the hit list, the move to the first hit, and bad input.

#include "engine/document.h"
#include "engine/text_search.h"
#include "tests/support/fixtures.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

const QString WORD = QStringLiteral("Zelkora");

// `count` pages, those in `hits` (1-based) holding `text`, the others "Pagina {n}".
QList<PageSpec> pages_with(int count, const QList<int>& hits, const QString& text = WORD) {
    QList<PageSpec> pages = pages_of(count, 300, 400);
    for (int page : hits)
        pages[page - 1].text = text;
    return pages;
}

QString listed(const QList<int>& pages) {
    QStringList numbers;
    for (int p : pages)
        numbers << QString::number(p);
    return "Trovato nelle pagine: " + numbers.join(", ");
}

// Two pages in Helvetica whose lines end in hyphens that break words ("esem-" / "pio"), the second
// page's word broken by a soft hyphen.
QByteArray hyphenated_pdf() {
    const QByteArray font =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    auto page = [](int contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents " +
               QByteArray::number(contents) + " 0 R /Resources << /Font << /F 5 0 R >> >> >>";
    };
    auto stream = [](const QByteArray& text) {
        return "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream";
    };
    return pdf_from_objects({"<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page(6), page(7), font,
                             stream("BT /F 12 Tf 20 150 Td 14 TL (Un esem-) Tj T* (pio di testo) Tj "
                                    "T* (diviso a ca-) Tj T* (po) Tj ET"),
                             stream("BT /F 12 Tf 20 150 Td 14 TL (altro esem\\255) Tj T* (pio) Tj ET")});
}

QList<int> range(int first, int last) {
    QList<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers << n;
    return numbers;
}

} // namespace

class SearchTest : public WindowTest {
    Q_OBJECT
    int scrolled() { return w().viewer->verticalScrollBar()->value(); }

    void open(const QString& name, const QByteArray& bytes) { open_written(*f, dir.path(), name, bytes); }
    void open(const QList<PageSpec>& pages) { open("cerca.pdf", build_pdf(pages)); }

    void search(const std::optional<QString>& text) {
        prompt().texts << text;
        click_tool(w(), "🔍 Cerca testo");
    }

private slots:

    void hit_list_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<int>>("hits");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("box");
        QTest::newRow("one hit") << 6 << QList<int>{5} << WORD << WORD << "Trovato nelle pagine: 5";
        QTest::newRow("three hits") << 12 << QList<int>{3, 7, 12} << WORD << WORD
                                    << "Trovato nelle pagine: 3, 7, 12";
        QTest::newRow("80 hits list them all") << 90 << range(2, 81) << WORD << WORD << listed(range(2, 81));
        QTest::newRow("81 hits list the first 80 and say one more")
            << 90 << range(2, 82) << WORD << WORD << listed(range(2, 81)) + " … e un'altra pagina.";
        QTest::newRow("86 hits list the first 80 and count the rest")
            << 90 << range(2, 87) << WORD << WORD << listed(range(2, 81)) + " … e altre 6 pagine.";
        QTest::newRow("several matches on a page count once")
            << 4 << QList<int>{2} << "Zelkora, Zelkora, Zelkora" << WORD << "Trovato nelle pagine: 2";
        // MuPDF's default search ignores letter case.
        QTest::newRow("letter case follows MuPDF") << 4 << QList<int>{4} << WORD << "ZELKORA"
                                                   << "Trovato nelle pagine: 4";
        QTest::newRow("none") << 5 << QList<int>{} << WORD << WORD << "Nessun risultato trovato.";
    }
    void hit_list() {
        QFETCH(int, pages);
        QFETCH(QList<int>, hits);
        QFETCH(QString, written);
        QFETCH(QString, typed);
        QFETCH(QString, box);
        open(pages_with(pages, hits, written));
        search(typed);
        const QList<Shown> expected{{"text", "Cerca nel PDF", "Testo da cercare"},
                                    {"information", "Risultati ricerca", box}};
        QCOMPARE(prompt().shown, expected);
        QCOMPARE(w().thumbs->currentRow(), hits.isEmpty() ? -1 : hits.first() - 1);
    }

    // The list's move scrolls the view to the first hit's page, as choosing that entry would.
    void view_goes_to_first_hit() {
        open(pages_with(12, {3, 7, 12}));
        QCOMPARE(scrolled(), 0);
        search(WORD);
        QCOMPARE(w().thumbs->currentRow(), 2);
        const int after_search = scrolled();
        QVERIFY(after_search > 0);
        w().viewer->verticalScrollBar()->setValue(0);
        w().viewer->goto_page(2);
        QCOMPARE(after_search, scrolled());
    }

    // The page list reports only changes of its current row: a first hit whose row is already
    // current leaves the view where the user scrolled it (within that page, since the list's
    // current row follows the page in view).
    void first_hit_row_already_current() {
        open(pages_with(12, {3, 7}));
        w().thumbs->setCurrentRow(2);
        // The middle of the viewport on the middle of that page, off the page's top.
        PDFViewer* viewer = w().viewer;
        const int inside =
            int(viewer->page_top(2) + viewer->label_size(2).height() / 2 - viewer->viewport()->height() / 2) +
            1;
        QVERIFY(inside != int(viewer->page_top(2)));
        w().viewer->verticalScrollBar()->setValue(inside);
        QCOMPARE(w().thumbs->currentRow(), 2);
        search(WORD);
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(w().thumbs->currentRow(), 2);
        QCOMPARE(scrolled(), inside);
    }

    void nothing_searched_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("cancelled") << std::optional<QString>();
        QTest::newRow("confirmed empty") << std::optional<QString>(QString());
    }
    void nothing_searched() {
        QFETCH(std::optional<QString>, answer);
        open(pages_with(3, {1}));
        search(answer);
        QCOMPARE(prompt().shown, (QList<Shown>{{"text", "Cerca nel PDF", "Testo da cercare"}}));
        QCOMPARE(w().thumbs->currentRow(), -1);
    }

    void no_document_asks_nothing() {
        search(WORD);
        prompt().texts.clear();
        QCOMPARE(prompt().shown, (QList<Shown>{{"warning", "PDF richiesto", "Apri prima un PDF."}}));
    }

    void long_text_is_searched() {
        open(pages_with(3, {2}));
        search(QString(10000, QChar('x')));
        QCOMPARE(prompt().boxes(),
                 (QList<Shown>{{"information", "Risultati ricerca", "Nessun risultato trovato."}}));
    }

    // The search reads the current document from disk: a file damaged after it was opened is
    // reported and leaves the list and the view where they were.
    void damaged_document_is_reported() {
        open(pages_with(3, {1}));
        w().thumbs->setCurrentRow(1);
        const int before = scrolled();
        write_file(dir.path(), "cerca.pdf", "non più un PDF");
        search(WORD);
        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QString("critical"));
        QCOMPARE(boxes[0].title, QString("Errore ricerca"));
        QVERIFY(boxes[0].text.startsWith("Errore ricerca\n\nDettagli: "));
        QCOMPARE(w().thumbs->currentRow(), 1);
        QCOMPARE(scrolled(), before);
    }

    // A content stream MuPDF cannot decode reads as a page without text; the other pages are
    // still searched.
    void undecodable_page_content() {
        QByteArray bytes = build_pdf(pages_with(3, {1, 3}));
        const qsizetype first_stream = bytes.indexOf("<< /Length ");
        bytes.insert(first_stream + 3, "/Filter /FlateDecode ");
        open("contenuto.pdf", bytes);
        search(WORD);
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes()[0].text, QString("Trovato nelle pagine: 3"));
        QCOMPARE(w().thumbs->currentRow(), 2);
    }

    // Until a protected document is unlocked for the operation, searching it is a reported failure.
    void protected_document_is_reported() {
        w().current_pdf = protected_pdf_path();
        w().original_pdf = protected_pdf_path();
        search(WORD);
        const QList<Shown> boxes = prompt().boxes();
        QVERIFY(!boxes.isEmpty());
        QCOMPARE(boxes.last().kind, QString("critical"));
        QCOMPARE(boxes.last().title, QString("Errore ricerca"));
        prompt().unanswered.clear();
    }

    // The plain search without a window: the same document gives the same pages in page order.
    // A word broken by a hyphen at a line end is found whole, and every search drops what it read:
    // MuPDF's own joining of such lines kept the hyphen's font for ever, which LeakSanitizer
    // reports when the program ends (and the window grew with each search).
    void a_word_broken_at_a_line_end_is_found() {
        const QString path = dir.filePath("sillabe.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(hyphenated_pdf());
        file.close();
        for (int round = 0; round < 20; ++round) {
            // Opened anew each time, as each search of the window opens its own copy.
            const engine::Document doc = engine::Document::open(path);
            QCOMPARE(engine::find_text_pages(doc, "esempio"), (QList<int>{1, 2}));
            QCOMPARE(engine::find_text_pages(doc, "capo"), QList<int>{1});
            QCOMPARE(engine::find_text_pages(doc, "esem-"), QList<int>{});
        }
    }

    void find_text_pages_in_order() {
        const QString path = write_file(dir.path(), "ordine.pdf", build_pdf(pages_with(20, {19, 2, 11})));
        const engine::Document doc = engine::Document::open(path);
        QCOMPARE(engine::find_text_pages(doc, WORD), (QList<int>{2, 11, 19}));
        QCOMPARE(engine::find_text_pages(doc, "Pagina 20"), (QList<int>{20}));
        QCOMPARE(engine::find_text_pages(doc, "assente"), QList<int>{});
    }

    // Many threads, each with its copy, find what one finds, in the same order, the first and the
    // last page included; "Annulla" stops them all.
    void find_text_pages_on_many_threads() {
        const QList<int> hits{1, 2, 63, 64, 65, 200, 401, 512};
        const QString path = write_file(dir.path(), "lungo.pdf", build_pdf(pages_with(512, hits)));
        const engine::Document doc = engine::Document::open(path);
        const QList<int> alone = engine::find_text_pages(doc, WORD);
        QCOMPARE(alone, hits);
        for (int threads : {2, 8}) {
            int reports = 0;
            engine::WorkProgress counted;
            counted.report = [&](int done, int total) {
                QCOMPARE(total, 512);
                QVERIFY(done >= 1 && done <= total);
                ++reports;
            };
            QCOMPARE(engine::find_text_pages(doc, path, {}, WORD, counted, threads), hits);
            QCOMPARE(reports > 0, true);
        }
        engine::CancelSwitch stop;
        engine::WorkProgress stopped;
        stopped.cancel = &stop;
        stopped.report = [&](int done, int) {
            if (done >= 10)
                stop.cancel();
        };
        QVERIFY_THROWS_EXCEPTION(engine::Cancelled, engine::find_text_pages(doc, path, {}, WORD, stopped, 8));
    }
};

ZELKORA_WINDOW_TEST_MAIN(SearchTest)
#include "test_search.moc"
