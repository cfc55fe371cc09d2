// "🖼 Immagini → PDF" and "📷 PDF → Immagini" through the window: the questions in their order,
// the state afterwards, and the boxes of every failure.

#include "tests/support/fixtures.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

namespace {
const QString IMAGE_FILTER = "Immagini (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)";
}

class ImageCommandsTest : public WindowTest {
    Q_OBJECT
    int serial = 0;

    // The number keeps folders apart between tests and data rows, as later checks list a folder's
    // whole contents or expect it to be empty.
    QString fresh_folder() {
        const QString folder = path(QString("folder_%1").arg(++serial));
        QDir().mkpath(folder);
        return folder;
    }
    // The path is queued first because open_pdf() asks for it. Clearing the log drops that
    // question, so later comparisons start from nothing.
    void open(const QString& file) {
        prompt().paths << file;
        w().open_pdf();
        prompt().shown.clear();
    }
    // What an editing operation leaves: a work file of other pages on show, marked modified.
    void show_work_file(const QList<PageSpec>& pages) {
        // The same word gives the same path again: pages_become_pictures calls temp_pdf("rotate")
        // a second time to learn which file should be current.
        const QString work = w().temp_pdf("rotate");
        write_pdf(work, pages);
        w().set_modified(work);
        prompt().shown.clear();
    }

private slots:
    // The three real pictures have different shapes, so page sizes alone reveal their order.
    // fake.png is plain text under a picture's name, for the failure test.
    void initTestCase() {
        write_pdf(path("base.pdf"), pages_of(3, 300, 200));
        write_file(dir.path(), "a.png", encoded(quarters({96, 96}), "png"));
        write_file(dir.path(), "b.jpg", encoded(quarters({192, 96}), "jpeg"));
        write_file(dir.path(), "c.bmp", encoded(quarters({96, 192}), "bmp"));
        write_file(dir.path(), "fake.png", "testo, non un'immagine");
    }

    void images_become_the_new_base_document_data() {
        QTest::addColumn<bool>("work_file_shown");
        QTest::newRow("nothing open") << false;
        QTest::newRow("a modified work file shown") << true;
    }
    void images_become_the_new_base_document() {
        QFETCH(bool, work_file_shown);
        if (work_file_shown) {
            open(path("base.pdf"));
            show_work_file(pages_of(1));
            // Queued after show_work_file(), which empties only the log of dialogs. The answer
            // lets the command go on past the question about unsaved edits.
            prompt().save_choices << SaveChoice::Discard;
        }
        const QString out = path(QString("images_%1.pdf").arg(++serial));
        // Deliberately not in alphabetical order: a command that sorted its input would fail the
        // page size check below.
        prompt().path_lists << QStringList{path("b.jpg"), path("a.png"), path("c.bmp")};
        prompt().paths << out;
        w().images_to_pdf();
        QList<Shown> expected{{"open_files", "Scegli immagini", IMAGE_FILTER},
                              {"save_file", "Salva PDF", "immagini_zelkora.pdf"}};
        // With unsaved edits the save question comes before either file dialog, and it names
        // base.pdf, the original, although a work file is on show.
        if (work_file_shown)
            expected.prepend(
                {"save_changes", "Zelkora PDF Manager 2.0", "Salvare le modifiche al documento?\nbase.pdf"});
        QCOMPARE(prompt().shown, expected);
        QCOMPARE(w().current_pdf, out);
        QCOMPARE(w().original_pdf, out);
        QCOMPARE(w().dirty, false);
        QCOMPARE(w().viewer->page_count(), 3);
        QCOMPARE(w().status->text(), QString("Aperto: %1 — 3 pagine").arg(QFileInfo(out).fileName()));
        // Pixels count as 1/96 inch here, so b.jpg with 192 × 96 pixels gives 192 × 72 / 96 = 144
        // by 72 points.
        QCOMPARE(poppler_page_sizes(out), (QList<QSizeF>{{144, 72}, {72, 72}, {72, 144}}));
        // The base document from now on.
        show_work_file(pages_of(1));
        // Another modified work file is on show now. Resetting has to return to the converted PDF;
        // coming back to base.pdf would mean the original was not replaced.
        prompt().save_choices << SaveChoice::Discard;
        w().reset_original();
        QCOMPARE(w().current_pdf, out);
    }

    void cancelled_images_to_pdf_changes_nothing_data() {
        QTest::addColumn<bool>("cancel_at_save");
        QTest::newRow("no images chosen") << false;
        QTest::newRow("no output chosen") << true;
    }
    void cancelled_images_to_pdf_changes_nothing() {
        QFETCH(bool, cancel_at_save);
        open(path("base.pdf"));
        // An empty list stands for a dismissed picture dialog, and the null string queued next for
        // a dismissed save dialog.
        prompt().path_lists << (cancel_at_save ? QStringList{path("a.png")} : QStringList{});
        if (cancel_at_save)
            prompt().paths << QString();
        w().images_to_pdf();
        // Cancelling at once leaves one question in the log, cancelling at the output leaves two.
        // A further dialog or a message box would change the count.
        QCOMPARE(prompt().shown.size(), cancel_at_save ? 2 : 1);
        QVERIFY(prompt().boxes().isEmpty());
        QCOMPARE(w().current_pdf, path("base.pdf"));
        QCOMPARE(w().status->text(), QString("Aperto: base.pdf — 3 pagine"));
    }

    void bad_image_leaves_state_and_target_alone() {
        open(path("base.pdf"));
        const QString out = path("never.pdf");
        // The good picture comes first, so the failure arrives after one picture has already been
        // accepted, and still no output file may appear.
        prompt().path_lists << QStringList{path("a.png"), path("fake.png")};
        prompt().paths << out;
        w().images_to_pdf();
        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QString("critical"));
        QCOMPARE(boxes[0].title, QString("Errore conversione immagini"));
        // Only the beginning is compared: the heading, a blank line, and the name of the picture
        // at fault without its folder. The reason that follows is left open.
        QVERIFY2(boxes[0].text.startsWith("Errore conversione immagini\n\nDettagli: fake.png: "),
                 qPrintable(boxes[0].text));
        QVERIFY(!QFile::exists(out));
        QCOMPARE(w().current_pdf, path("base.pdf"));
        QCOMPARE(w().original_pdf, path("base.pdf"));
        QCOMPARE(w().status->text(), QString("Aperto: base.pdf — 3 pagine"));
    }

    void pages_become_pictures_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("extension");
        QTest::newRow("png") << "PNG"
                             << "png";
        QTest::newRow("jpg") << "JPG"
                             << "jpg";
    }
    // The current document is what is drawn, a work file with unsaved edits included, and the
    // state is left as it was.
    void pages_become_pictures() {
        QFETCH(QString, choice);
        QFETCH(QString, extension);
        open(path("base.pdf"));
        // Three pages as in base.pdf but of another size, so the pictures' dimensions tell which
        // of the two documents was drawn.
        show_work_file(pages_of(3, 50, 100));
        const QString status = w().status->text();
        const QString folder = fresh_folder();
        prompt().paths << folder;
        prompt().items << choice;
        w().pdf_to_images();
        QCOMPARE(prompt().shown,
                 (QList<Shown>{{"existing_folder", "Cartella dove salvare le immagini", {}},
                               {"item", "Formato immagine", "Formato"},
                               {"information", "PDF convertito", "Immagini salvate in:\n" + folder}}));
        const QStringList names = {"pagina_001." + extension, "pagina_002." + extension,
                                   "pagina_003." + extension};
        // Hidden files are listed too, so a temporary file left behind would fail the comparison.
        // Numbers are padded to three digits, which keeps name order equal to page order.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
        // A page of 50 × 100 points becomes 100 × 200 pixels, two per point. The pages of base.pdf
        // would have given 600 × 400.
        for (const QString& name : names)
            QCOMPARE(QImage(QDir(folder).filePath(name)).size(), QSize(100, 200));
        QCOMPARE(w().current_pdf, w().temp_pdf("rotate"));
        QCOMPARE(w().original_pdf, path("base.pdf"));
        QCOMPARE(w().dirty, true);
        QCOMPARE(w().status->text(), status);
    }

    void pdf_to_images_stops_when_asked_data() {
        QTest::addColumn<bool>("open_first");
        QTest::addColumn<bool>("cancel_at_format");
        QTest::addColumn<int>("questions");
        // The last column counts the questions asked before the command gives up: none without a
        // document, the folder alone, or the folder and then the format.
        QTest::newRow("no document") << false << false << 0;
        QTest::newRow("no folder chosen") << true << false << 1;
        QTest::newRow("no format chosen") << true << true << 2;
    }
    void pdf_to_images_stops_when_asked() {
        QFETCH(bool, open_first);
        QFETCH(bool, cancel_at_format);
        QFETCH(int, questions);
        if (open_first)
            open(path("base.pdf"));
        const QString folder = fresh_folder();
        if (open_first)
            prompt().paths << (cancel_at_format ? folder : QString());
        // An empty optional is a dismissed format choice, reached only after a real folder has
        // been given.
        if (cancel_at_format)
            prompt().items << std::nullopt;
        w().pdf_to_images();
        const QList<Shown> boxes = prompt().boxes();
        // The log holds questions and message boxes together, so boxes are subtracted. Without a
        // document it holds one warning: 1 - 1 = 0 questions.
        QCOMPARE(prompt().shown.size() - boxes.size(), questions);
        if (open_first)
            QVERIFY(boxes.isEmpty());
        else
            QCOMPARE(boxes, (QList<Shown>{{"warning", "PDF richiesto", "Apri prima un PDF."}}));
        QVERIFY(QDir(folder).isEmpty());
    }

    void unwritable_folder_gets_one_box() {
        open(path("base.pdf"));
        // A plain file's path is given as the folder. Nothing can be created beneath it whatever
        // the user's permissions, so the failure does not depend on the account running the test.
        prompt().paths << write_file(dir.path(), "plain file", "x");
        prompt().items << QString("PNG");
        w().pdf_to_images();
        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QString("critical"));
        QCOMPARE(boxes[0].title, QString("Errore conversione PDF in immagini"));
        QVERIFY(boxes[0].text.startsWith("Errore conversione PDF in immagini\n\nDettagli: "));
        QCOMPARE(w().current_pdf, path("base.pdf"));
    }
};

ZELKORA_WINDOW_TEST_MAIN(ImageCommandsTest)
#include "test_image_commands.moc"
