// Redaction through the window as a user does it: "Oscura area" dragged and "Oscura testo…" asked
// on an upright, a turned and a cropped page, the marks applied by "Applica oscuramenti" with the
// metadata question, each an undo step; what is written read back with poppler and qpdf. A text
// found nowhere and nothing to apply are refused under the operation's title, nothing changed.

#include "app/main_window.h"
#include "tests/support/independent_reader.h"
#include "tests/support/redaction_pdf.h"
#include "tests/support/tool_run.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/annotation_layer.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QtTest>

namespace {

// The entry `entry` of the "Oscura" menu inside "Annotazioni", or null.
QAction* redaction_entry(MainWindow& window, const QString& entry) {
    QAction* submenu = menu_entry(window, "Annotazioni", "Oscura");
    if (!submenu || !submenu->menu())
        return nullptr;
    for (QAction* action : submenu->menu()->actions())
        if (visible_text(action) == entry)
            return action;
    return nullptr;
}

QPoint on_screen(const PDFViewer& viewer, const QPointF& place) {
    return viewer.page_origin(0) + (place * viewer.zoom()).toPoint();
}

void drag(PDFViewer* viewer, QPoint from, QPoint to) {
    QTest::mousePress(viewer->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(viewer->viewport(), (from + to) / 2);
    QTest::mouseMove(viewer->viewport(), to);
    QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, {}, to);
}

// Part of the picture's left half (page space) that every sheet shows: rows 1 to 6 of its ten,
// columns 0 to 4.
const QRectF MARKED_PICTURE(250, 50, 50, 60);

} // namespace

class RedactionWindowTest : public WindowTest {
    Q_OBJECT

    void open(const RedactionSheet& sheet) {
        open_written(*f, dir.path(), sheet.name + ".pdf", redaction_pdf(sheet));
        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->items(0) != nullptr, WORK_WAIT_MS);
    }

    void choose(const QString& entry) {
        QAction* action = redaction_entry(w(), entry);
        QVERIFY2(action, qPrintable(entry));
        action->trigger();
    }

    // Waits for the edit asked for to be current: a work file of `kind`, `steps` edits on.
    void wait_edit(const QString& kind, int steps) {
        QTRY_COMPARE_WITH_TIMEOUT(w().history().size(), steps + 1, WORK_WAIT_MS);
        QVERIFY2(w().current_pdf.endsWith("work_" + kind + ".pdf"), qPrintable(w().current_pdf));
    }

private slots:
    void marked_then_applied_data() {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("upright") << "diritta";
        QTest::newRow("turned") << "girata";
        QTest::newRow("cropped") << "ritagliata";
    }

    void marked_then_applied() {
        QFETCH(QString, sheet);
        const RedactionSheet s = redaction_sheet(sheet);
        open(s);
        PDFViewer* viewer = w().viewer;

        choose("Oscura area");
        QCOMPARE(w().annotation_layer->mode(), view::AnnotationMode::Redact);
        const QRectF area = shown_rect(s, MARKED_PICTURE);
        drag(viewer, on_screen(*viewer, area.topLeft()), on_screen(*viewer, area.bottomRight()));
        wait_edit("redact-mark", 1);
        QCOMPARE(visible_text(w().undo_action), QString("Annulla area da oscurare"));
        // Until applied, a mark hides nothing.
        QVERIFY(qpdf_uncompressed(w().current_pdf).contains("/Redact"));

        prompt().texts << QString("ROSSI");
        choose("Oscura testo…");
        wait_edit("redact-text", 2);
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes()[0].title, QString("Oscura testo"));
        QCOMPARE(prompt().boxes()[0].text, QString("1 punto del testo «ROSSI» segnato da oscurare."));
        QVERIFY(poppler_text(w().current_pdf).contains("Rossi"));

        prompt().answers << true; // the metadata go too
        choose("Applica oscuramenti");
        wait_edit("redact", 3);
        QCOMPARE(prompt().shown.last(),
                 (Shown{"question", "Applica oscuramenti",
                        "Rimuovere anche i metadati del documento (titolo, autore, XMP)?"}));
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(visible_text(w().undo_action), QString("Annulla oscuramento"));
        const QString text = poppler_text(w().current_pdf);
        QVERIFY2(!text.contains("Rossi") && text.contains("via Roma"), qPrintable(text));
        const QByteArray raw = qpdf_uncompressed(w().current_pdf);
        QVERIFY(!raw.contains("Rossi") && !raw.contains("/Redact") && !raw.contains("Titolo riservato"));

        // The marked pixels of the picture are black in its own data, the others as they were.
        QVERIFY(run_tool("pdfimages", {"-png", w().current_pdf, path(sheet)}).exit_code == 0);
        const QImage picture = QImage(path(sheet + "-000.png")).convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(picture.size(), QSize(10, 10));
        // (A drag lands within a screen pixel of the area: the pixels along its edges may go either way.)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                if (x < 4 && y >= 2 && y < 6)
                    QCOMPARE(qGray(picture.pixel(x, y)), 0);
                if (x > 5 || y > 7)
                    QCOMPARE(qGray(picture.pixel(x, y)), 200);
            }

        // One undo step brings the marks back, unapplied.
        w().undo_action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w().current_pdf.endsWith("work_redact-text.pdf"), WORK_WAIT_MS);
        QVERIFY(poppler_text(w().current_pdf).contains("Rossi"));
    }

    // A mark is an annotation like the others: selected with a click and deleted before it is applied.
    void mark_deleted_before_applying() {
        const RedactionSheet s = redaction_sheet("diritta");
        open(s);
        PDFViewer* viewer = w().viewer;
        choose("Oscura area");
        const QRectF area = shown_rect(s, MARKED_PICTURE);
        drag(viewer, on_screen(*viewer, area.topLeft()), on_screen(*viewer, area.bottomRight()));
        wait_edit("redact-mark", 1);
        viewer->setFocus();
        QTest::keyClick(viewer, Qt::Key_Escape);
        QCOMPARE(w().annotation_layer->mode(), view::AnnotationMode::None);
        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->items(0) &&
                                     !w().annotation_layer->items(0)->annotations.empty(),
                                 WORK_WAIT_MS);
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, on_screen(*viewer, area.center()));
        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->selected().has_value(), WORK_WAIT_MS);
        w().delete_selected_annotation();
        wait_edit("annotate-delete", 2);
        QVERIFY(!qpdf_uncompressed(w().current_pdf).contains("/Redact"));
    }

    void refusals_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("said");
        QTest::newRow("text found nowhere") << "Oscura testo…"
                                            << "testo non trovato: «Bianchi»";
        QTest::newRow("nothing marked") << "Applica oscuramenti"
                                        << "nessuna area da oscurare";
    }

    void refusals() {
        QFETCH(QString, entry);
        QFETCH(QString, said);
        open(redaction_sheet("diritta"));
        const QString before = w().current_pdf;
        prompt().texts << QString("Bianchi");
        prompt().answers << false;
        choose(entry);
        QTRY_COMPARE_WITH_TIMEOUT(prompt().boxes().size(), 1, WORK_WAIT_MS);
        QCOMPARE(prompt().boxes()[0].kind, QString("critical"));
        QCOMPARE(prompt().boxes()[0].title, QString("Errore oscuramento"));
        QVERIFY2(prompt().boxes()[0].text.contains(said), qPrintable(prompt().boxes()[0].text));
        QCOMPARE(w().current_pdf, before);
        QCOMPARE(w().history().size(), 1);
        QVERIFY(!w().dirty);
        prompt().texts.clear();
        prompt().answers.clear();
    }
};

ZELKORA_WINDOW_TEST_MAIN(RedactionWindowTest)
#include "test_redaction_window.moc"
