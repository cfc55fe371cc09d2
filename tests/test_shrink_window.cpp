// "Riduci dimensione…" from the window: the level asked, the copy shown, its sizes said.

#include "app/main_window.h"
#include "ops/shrink.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/picture_pdf.h"
#include "tests/support/tool_run.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// Two pages, each with a photograph of 600 × 450 samples drawn 1.5 × 1.125 inches (400 dpi).
QByteArray photographs_pdf() {
    // Both pages hold the same samples, but each page makes its own picture, which is why the
    // listing of a copy is expected to have two rows.
    PicturePdf pdf;
    for (int page = 0; page < 2; ++page)
        pdf.page("q 108 0 0 81 20 20 cm /Im0 Do Q\n",
                 {pdf.deflated_picture(600, 450, "/DeviceRGB", 8, photo_samples(600, 450, 3))});
    return pdf.bytes();
}

// A file that cannot be opened reads as empty, so a comparison with it fails unless the other side
// is empty too.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The width of each picture pdfimages lists, in order.
QStringList picture_widths(const QString& path) {
    QStringList widths;
    const QStringList lines = QString::fromUtf8(tool_output("pdfimages", {"-list", path})).split('\n');
    // The first two lines are the heading and its rule. Once the padding is collapsed, column 3 is
    // the width and column 8 the encoding, so a row reads as "225 jpeg".
    for (const QString& line : lines.mid(2))
        if (!line.trimmed().isEmpty())
            widths << line.simplified().split(' ').value(3) + " " + line.simplified().split(' ').value(8);
    return widths;
}

} // namespace

class ShrinkWindowTest : public WindowTest {
    Q_OBJECT
    QString photographs;

    // The path is kept aside because `current_pdf` moves to the copy once a shrink succeeds.
    void open_photographs() {
        open_written(*f, dir.path(), "foto.pdf", photographs_pdf());
        photographs = path("foto.pdf");
    }
    // The answers must be queued in `prompt()` before this call, since the callers check the
    // outcome as soon as it returns.
    void shrink() {
        QAction* entry = menu_entry(w(), "File", "Riduci dimensione…");
        QVERIFY(entry);
        entry->trigger();
    }

private slots:
    // This slot stands in for the base class's, so it has to call it. Copies left by one row are
    // then deleted, because `stops_silently` requires that "foto_ridotto.pdf" does not exist.
    void cleanup() {
        WindowTest::cleanup();
        for (const QString& name : QDir(dir.path()).entryList({"*_ridotto*", "altro*"}))
            QFile::remove(path(name));
    }

    // Each level from the menu: the copy at its resolution becomes the document shown, and a box
    // gives the sizes before and after.
    void levels_data() {
        // The picture is 1.5 inches wide, so the widths stand for 300, 150 and 72 dpi: 1.5 × 300 =
        // 450, 1.5 × 150 = 225, 1.5 × 72 = 108.
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("width");
        QTest::newRow("alta") << "Alta qualità"
                              << "450";
        QTest::newRow("media") << "Media"
                               << "225";
        QTest::newRow("bassa") << "Bassa"
                               << "108";
    }
    void levels() {
        QFETCH(QString, level);
        QFETCH(QString, width);
        open_photographs();
        const QString target = path("foto_ridotto.pdf");
        prompt().items << level;
        prompt().paths << target;
        shrink();
        QCOMPARE(prompt().shown.mid(0, 2), (QList<Shown>{{"item", "Riduci dimensione", "Livello"},
                                                         {"save_file", "Salva PDF", "foto_ridotto.pdf"}}));
        const QString words = ops::size_change_text(QFileInfo(photographs).size(), QFileInfo(target).size());
        // The box is compared below with text from this same function, so that check alone would
        // accept a copy that had grown. The minus sign proves a decrease.
        QVERIFY2(words.contains("(−"), qPrintable(words));
        QCOMPARE(prompt().boxes(), (QList<Shown>{{"information", "Riduzione completata", words}}));
        QCOMPARE(prompt().progress_titles, QStringList{"Riduci dimensione"});
        QCOMPARE(picture_widths(target), (QStringList{width + " jpeg", width + " jpeg"}));
        // The copy counts as a document just opened, not as an unsaved edit: both paths name it
        // and nothing is left to save.
        QCOMPARE(w().current_pdf, target);
        QCOMPARE(w().original_pdf, target);
        QVERIFY(!w().dirty);
        QCOMPARE(w().viewer->page_count(), 2);
        QCOMPARE(poppler_text(target), poppler_text(photographs));
    }

    // Without a level or a path, or with "Annulla" while it works, nothing changes and nothing
    // is said.
    void stops_silently_data() {
        QTest::addColumn<bool>("level_chosen");
        QTest::addColumn<bool>("path_chosen");
        QTest::addColumn<int>("cancel_at");
        // A `cancel_at` of -1 means no cancelling. Otherwise it is the number of the progress
        // update to cancel at: the two pages come first, so the first picture is update 3.
        QTest::newRow("no level") << false << false << -1;
        QTest::newRow("no path") << true << false << -1;
        QTest::newRow("Annulla on the first page") << true << true << 1;
        QTest::newRow("Annulla at the first picture") << true << true << 3;
    }
    void stops_silently() {
        QFETCH(bool, level_chosen);
        QFETCH(bool, path_chosen);
        QFETCH(int, cancel_at);
        open_photographs();
        const QByteArray before = contents(photographs);
        prompt().items << (level_chosen ? std::optional<QString>("Media") : std::nullopt);
        // With no level the save dialog must not appear, so no path is queued for it. An empty
        // path stands for a save dialog that was cancelled.
        if (level_chosen)
            prompt().paths << (path_chosen ? path("foto_ridotto.pdf") : QString());
        if (cancel_at >= 0)
            prompt().cancel_at_update = cancel_at;
        shrink();
        QVERIFY(prompt().boxes().isEmpty());
        QCOMPARE(w().current_pdf, photographs);
        QCOMPARE(contents(photographs), before);
        QVERIFY(!QFileInfo::exists(path("foto_ridotto.pdf")));
    }

    // A failure is said under the operation's title, and the document shown stays.
    void failures_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("folder missing") << "folder";
        QTest::newRow("document no longer a PDF") << "damaged";
    }
    void failures() {
        QFETCH(QString, failure);
        open_photographs();
        QString target = path("altro_ridotto.pdf");
        // Nothing creates the folder "manca", so the copy cannot be written there. In the other
        // case the source is overwritten after it was opened, so the window still shows a document
        // whose file is broken.
        if (failure == "folder")
            target = path("manca/foto_ridotto.pdf");
        else
            write_file(dir.path(), "foto.pdf", "non più un PDF\n");
        prompt().items << std::optional<QString>("Bassa");
        prompt().paths << target;
        shrink();
        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QString("critical"));
        QCOMPARE(boxes[0].title, QString("Errore riduzione dimensione"));
        QCOMPARE(w().current_pdf, photographs);
        QVERIFY(!QFileInfo::exists(target));
    }
};

ZELKORA_WINDOW_TEST_MAIN(ShrinkWindowTest)
#include "test_shrink_window.moc"
