// Pages made to cost a reader without bound (forms drawing forms, a content bomb, an image that
// declares billions of pixels, a chain of references) are drawn, searched and rasterised within a
// budget: each call ends, with a result or an engine::Error, and never hangs nor takes the
// machine's memory. Work can be cancelled from another thread, and a huge page's PNG is written
// in bands.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/error_details.h"
#include "engine/memory_budget.h"
#include "engine/page_image.h"
#include "engine/render_session.h"
#include "engine/text_search.h"
#include "engine/work_budget.h"
#include "tests/support/fixtures.h"
#include "tests/support/hostile_pdf.h"
#include "tests/support/windows_left.h"
#include "view/print_job.h"

#include <QImageReader>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Small enough that every hostile page passes it at once, large enough for an honest page.
const engine::WorkBudget SMALL_BUDGET{1500ms, size_t(48) << 20};

QByteArray hostile(const QString& kind) {
    if (kind == "forms drawing forms")
        return forms_drawing_forms_pdf();
    if (kind == "content bomb")
        return content_bomb_pdf(96 << 20);
    if (kind == "huge declared image")
        return huge_declared_image_pdf();
    if (kind == "JPEG 2000 bomb")
        return jpx_bomb_pdf();
    if (kind == "JBIG2 bomb")
        return jbig2_bomb_pdf();
    if (kind == "JPEG 2000 bomb, in its header only")
        return jpx_bomb_pdf(30000, 30000, false);
    if (kind == "JBIG2 bomb, in its header only")
        return jbig2_bomb_pdf(60000, 60000, false);
    return deep_reference_chain_pdf();
}

// Runs `work`; the text of the engine::Error it threw, empty when it returned.
QString outcome(const std::function<void()>& work) {
    try {
        work();
    } catch (const engine::Error& e) {
        return error_details(e);
    }
    return {};
}

} // namespace

class HostilePagesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void init() { engine::set_page_work_budget(SMALL_BUDGET); }
    void cleanup() {
        engine::set_page_work_budget(engine::WorkBudget{30s, engine::memory_budget() / 2});
        engine::set_memory_budget(0);
        QVERIFY(no_windows_left());
    }

    void work_ends_within_its_budget_data() {
        QTest::addColumn<QString>("kind");
        // Whether the page is sure to pass the budget; the others may also end in a failure of
        // their own.
        QTest::addColumn<bool>("too_complex");
        // The reason given, when the page is refused before it is drawn.
        QTest::addColumn<QString>("reason");
        QTest::newRow("forms drawing forms") << "forms drawing forms" << true << QString();
        QTest::newRow("content bomb") << "content bomb" << true << QString();
        QTest::newRow("huge declared image") << "huge declared image" << false << QString();
        QTest::newRow("deep reference chain") << "deep reference chain" << false << QString();
        // Their decoders see neither the budget nor "Annulla": refused by their declared size.
        QTest::newRow("JPEG 2000 bomb")
            << "JPEG 2000 bomb" << true
            << "la pagina è troppo complessa (un'immagine di 30000 × 30000 pixel)";
        QTest::newRow("JBIG2 bomb") << "JBIG2 bomb" << true
                                    << "la pagina è troppo complessa (un'immagine di 60000 × 60000 pixel)";
        QTest::newRow("JPEG 2000 bomb, in its header only")
            << "JPEG 2000 bomb, in its header only" << true
            << "la pagina è troppo complessa (un'immagine di 30000 × 30000 pixel)";
        QTest::newRow("JBIG2 bomb, in its header only")
            << "JBIG2 bomb, in its header only" << true
            << "la pagina è troppo complessa (un'immagine di 60000 × 60000 pixel)";
    }
    void work_ends_within_its_budget() {
        QFETCH(QString, kind);
        QFETCH(bool, too_complex);
        QFETCH(QString, reason);
        const QString path = write_file(dir.path(), kind + ".pdf", hostile(kind));
        const engine::Document doc = engine::Document::open(path);
        QCOMPARE(doc.page_count(), 1);

        engine::RenderSession session(SMALL_BUDGET);
        session.open(path, {});
        const QString drawn = outcome([&] { session.render_area(0, 1.0, QRect(0, 0, 200, 200)); });
        const QString searched = outcome([&] { engine::count_text_on_page(doc, 0, "testo"); });
        const QString rasterised = outcome([&] { doc.render_page(0, 1.0); });
        const QString pictured = outcome([&] {
            engine::write_page_image(doc, 0, 2.0, engine::PageImageFormat::Png, dir.filePath(kind + ".png"));
        });
        if (too_complex) {
            for (const QString& result : {drawn, searched, rasterised, pictured}) {
                QVERIFY2(result.startsWith("la pagina è troppo complessa"), qPrintable(result));
                if (!reason.isEmpty())
                    QCOMPARE(result, reason);
            }
            // Once past its budget, the page is not read again: the same answer comes at once.
            QVERIFY_THROWS_EXCEPTION(engine::OverBudget, session.render_area(0, 2.0, QRect(0, 0, 50, 50)));
        }
        // Nothing was left half-written.
        if (!pictured.isEmpty())
            QVERIFY(!QFile::exists(dir.filePath(kind + ".png")));

        // The same session and document still serve an honest page.
        const QString honest = write_file(dir.path(), "honest.pdf", single_page_pdf(300, 200));
        engine::RenderSession again(SMALL_BUDGET);
        again.open(honest, {});
        QCOMPARE(again.render_area(0, 1.0, QRect(0, 0, 300, 200)).size(), QSize(300, 200));
    }

    void search_names_the_page_past_its_budget() {
        const QString path = write_file(dir.path(), "forms.pdf", forms_drawing_forms_pdf(8, 16, 2));
        const engine::Document doc = engine::Document::open(path);
        QCOMPARE(doc.page_count(), 3);
        const QString failure = outcome([&] { engine::find_text_pages(doc, "testo"); });
        QVERIFY2(failure.startsWith("la pagina 1 è troppo complessa per la ricerca (più di"),
                 qPrintable(failure));
    }

    void printing_names_the_page_past_its_budget() {
        const QString path = write_file(dir.path(), "forms.pdf", forms_drawing_forms_pdf(8, 16, 1));
        const engine::Document doc = engine::Document::open(path);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("stampa.pdf"));
        const QString failure = outcome([&] { view::print_document(doc, printer); });
        QVERIFY2(failure.startsWith("la pagina 1 è troppo complessa per la stampa (più di"),
                 qPrintable(failure));
    }

    void raising_the_flag_cancels_work_data() {
        QTest::addColumn<QString>("work");
        QTest::newRow("drawing") << "drawing";
        QTest::newRow("text") << "text";
        QTest::newRow("raster") << "raster";
        QTest::newRow("picture") << "picture";
    }
    void raising_the_flag_cancels_work() {
        QFETCH(QString, work);
        // No time limit: only the flag can end it.
        engine::set_page_work_budget(engine::WorkBudget{});
        const QString path = write_file(dir.path(), "forms.pdf", forms_drawing_forms_pdf());
        const engine::Document doc = engine::Document::open(path);
        doc.page_count();
        engine::RenderSession session(engine::WorkBudget{});
        session.open(path, {});

        engine::CancelFlag cancel{0};
        std::thread raiser([&] {
            std::this_thread::sleep_for(200ms);
            cancel.store(1);
        });
        const auto run = [&] {
            if (work == "drawing")
                session.render_area(0, 1.0, QRect(0, 0, 200, 200), &cancel);
            else if (work == "text")
                engine::count_text_on_page(doc, 0, "testo", 1, &cancel);
            else if (work == "raster")
                doc.render_page(0, 1.0, &cancel);
            else
                engine::write_page_image(doc, 0, 1.0, engine::PageImageFormat::Png, dir.filePath("forms.png"),
                                         &cancel);
        };
        bool cancelled = false;
        try {
            run();
        } catch (const engine::Cancelled&) {
            cancelled = true;
        }
        raiser.join();
        QVERIFY(cancelled);
        QVERIFY(!QFile::exists(dir.filePath("forms.png")));
    }

    void past_the_memory_budget_is_out_of_memory() {
        // Only the program's budget holds here, as for an operation with no budget of its own.
        engine::set_page_work_budget(engine::WorkBudget{});
        engine::set_memory_budget(size_t(96) << 20);
        const QString path = write_file(dir.path(), "large.pdf", single_page_pdf(14400, 14400));
        const engine::Document doc = engine::Document::open(path);
        // The whole raster would be 14,400 × 14,400 × 3 bytes.
        const QString failure = outcome([&] { doc.render_page(0, 1.0); });
        QVERIFY2(failure.startsWith("memoria insufficiente"), qPrintable(failure));
        QVERIFY(engine::memory_in_use() < engine::memory_budget());
        // The program goes on: a smaller page is drawn under the same budget.
        QCOMPARE(doc.render_page(0, 0.01).size(), QSize(144, 144));
    }

    void huge_page_picture_is_written_in_bands() {
        engine::set_page_work_budget(engine::WorkBudget{});
        // The whole raster, 14,400 pixels a side, would take 622 MB: far more than this budget.
        engine::set_memory_budget(size_t(96) << 20);
        const QString path = write_file(dir.path(), "legal.pdf", single_page_pdf(14400, 14400));
        const QString png = dir.filePath("legal.png");
        engine::write_page_image(engine::Document::open(path), 0, 1.0, engine::PageImageFormat::Png, png);
        QCOMPARE(QImageReader(png).size(), QSize(14400, 14400));
    }

    void bands_make_the_same_picture() {
        engine::set_page_work_budget(engine::WorkBudget{});
        // Tall enough for several bands at 144 dpi.
        const QString path = write_file(dir.path(), "tall.pdf", single_page_pdf(300, 14400));
        const engine::Document doc = engine::Document::open(path);
        const QString png = dir.filePath("tall.png");
        engine::write_page_image(doc, 0, 2.0, engine::PageImageFormat::Png, png);
        const QImage written = QImage(png).convertToFormat(QImage::Format_RGB888);
        const QImage whole = doc.render_page(0, 2.0);
        QCOMPARE(written.size(), whole.size());
        QVERIFY(written == whole);
    }
};

QTEST_MAIN(HostilePagesTest)
#include "test_hostile_pages.moc"
