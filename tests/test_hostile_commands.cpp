// Operations of the window on hostile documents: past the memory budget or a page's budget they
// fail with an error box under their own title, and the window goes on with the same document.

#include "engine/memory_budget.h"
#include "engine/work_budget.h"
#include "overlay/signature_dialog.h"
#include "tests/support/fixtures.h"
#include "tests/support/hostile_pdf.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QDialog>
#include <QDir>
#include <QImageReader>
#include <QtTest>

using namespace std::chrono_literals;

class HostileCommandsTest : public WindowTest {
    Q_OBJECT

    void open(const QString& file) {
        prompt().paths << file;
        w().open_pdf();
        prompt().shown.clear();
    }

private slots:
    void cleanup() {
        WindowTest::cleanup();
        engine::set_memory_budget(0);
        engine::set_page_work_budget(engine::WorkBudget{30s, engine::memory_budget() / 2});
    }

    void page_pictures_past_the_memory_budget() {
        // A legal page of 14,400 points a side: 28,800 pixels a side at 144 dpi.
        const QString huge = write_file(dir.path(), "legal.pdf", single_page_pdf(14400, 14400));
        open(huge);
        engine::set_memory_budget(size_t(128) << 20);
        // Only memory is at stake here. Drawing and packing 830 million pixels can take a
        // sanitized build on a busy machine longer than a page's usual time bound, which is there
        // for pages that never end.
        engine::set_page_work_budget(engine::WorkBudget{});

        // A JPEG is drawn whole: 2.5 GB, far past the budget.
        const QString jpeg_folder = dir.filePath("jpeg");
        QDir().mkpath(jpeg_folder);
        prompt().paths << jpeg_folder;
        prompt().items << QString("JPG");
        w().pdf_to_images();
        QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Errore conversione PDF in immagini"));
        QVERIFY2(boxes[0].text.contains("Dettagli: memoria insufficiente"), qPrintable(boxes[0].text));
        QVERIFY(QDir(jpeg_folder).isEmpty());
        QCOMPARE(w().current_pdf, huge);

        // A PNG is written in bands, within the same budget.
        prompt().shown.clear();
        const QString png_folder = dir.filePath("png");
        QDir().mkpath(png_folder);
        prompt().paths << png_folder;
        prompt().items << QString("PNG");
        w().pdf_to_images();
        boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].title == "PDF convertito", qPrintable(boxes[0].text));
        QCOMPARE(QImageReader(QDir(png_folder).filePath("pagina_001.png")).size(), QSize(28800, 28800));
    }

    void search_through_a_page_past_its_budget() {
        engine::set_page_work_budget(engine::WorkBudget{1s, size_t(64) << 20});
        const QString hostile = write_file(dir.path(), "forms.pdf", forms_drawing_forms_pdf(8, 16, 1));
        open(hostile);
        prompt().texts << QString("testo");
        w().search_text();
        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Errore ricerca"));
        QVERIFY2(boxes[0].text.contains("la pagina 1 è troppo complessa per la ricerca"),
                 qPrintable(boxes[0].text));
        QCOMPARE(w().current_pdf, hostile);
        QCOMPARE(w().viewer->page_count(), 2);
    }

    // The text-box and signature dialogs draw their page off the window's thread: a picture of a
    // few hundred bytes that declares gigabytes of pixels is refused before it is decoded, under
    // the operation's title, within the page's usual budget.
    void dialogs_refuse_a_picture_bomb_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("sign"); // the signature's placement, else the text boxes
        QTest::addColumn<QString>("size");
        const QList<std::tuple<const char*, QByteArray, QString>> bombs{
            {"JPEG 2000", jpx_bomb_pdf(), "30000 × 30000"},
            {"JBIG2", jbig2_bomb_pdf(), "60000 × 60000"},
        };
        for (const auto& [name, file, size] : bombs) {
            QTest::addRow("%s, text boxes", name) << file << false << size;
            QTest::addRow("%s, signature", name) << file << true << size;
        }
    }
    void dialogs_refuse_a_picture_bomb() {
        QFETCH(QByteArray, file);
        QFETCH(bool, sign);
        QFETCH(QString, size);
        const QString bomb = write_file(dir.path(), "bomba.pdf", file);
        open(bomb);
        if (sign) {
            prompt().dialogs << [](QDialog& d) {
                SignatureOptions written;
                written.written = true;
                dynamic_cast<SignatureDialog&>(d).set_options(written);
                return int(QDialog::Accepted);
            };
            w().sign_pdf();
        } else {
            w().simple_edit_pdf();
        }
        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString(sign ? "Errore firma" : "Errore modifica PDF"));
        QVERIFY2(boxes[0].text.contains("la pagina è troppo complessa (un'immagine di " + size + " pixel)"),
                 qPrintable(boxes[0].text));
        QCOMPARE(w().current_pdf, bomb);
        QVERIFY(!w().dirty);
    }
};

ZELKORA_WINDOW_TEST_MAIN(HostileCommandsTest)
#include "test_hostile_commands.moc"
