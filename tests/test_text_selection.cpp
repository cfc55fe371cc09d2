// Selecting the text of a page in the view and copying it, protected documents included.

#include "app/main_window.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/reading_fixtures.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/page_column.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

namespace {

// Two columns of two lines each on a page of 612 × 792, turned by `rotate`; the left column is
// written first, so it comes first in the page's reading order.
QByteArray columns_pdf(int rotate, int pages = 1, bool cropped = false) {
    const QByteArray content = "BT /F1 12 Tf 72 700 Td (Alfa uno) Tj 0 -20 Td (Alfa due) Tj ET\n"
                               "BT /F1 12 Tf 350 700 Td (Beta uno) Tj 0 -20 Td (Beta due) Tj ET\n";
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                 {},
                                 "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                                     content + "\nendstream",
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(5 + i) + " 0 R ";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " +
                       QByteArray::number(rotate) + (cropped ? " /CropBox [50 100 545 742]" : "") +
                       " /Resources << /Font << /F1 4 0 R >> >> /Contents 3 0 R >>";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return pdf_from_objects(objects);
}

// Where the point (x, y) of PDF space shows on a page of 612 × 792 (cropped to [50 100 545 742] when
// `cropped`) turned by `rotate`, in points from its top-left corner.
QPointF turned(double x, double y, int rotate, bool cropped = false) {
    const QRectF box = cropped ? QRectF(QPointF(50, 100), QPointF(545, 742)) : QRectF(0, 0, 612, 792);
    const double u = x - box.left(), v = box.bottom() - y;
    switch (rotate) {
    case 90:
        return {box.height() - v, u};
    case 180:
        return {box.width() - u, box.height() - v};
    case 270:
        return {v, box.width() - u};
    default:
        return {u, v};
    }
}

// Inside the first letter of the left column's second line, and the last of the right column's first.
constexpr double FROM_X = 72.5, FROM_Y = 683, TO_X = 397.5, TO_Y = 703;

QPoint on_screen(const PDFViewer& viewer, int index, const QPointF& place) {
    const int x = viewer.page_left(index) - viewer.horizontalScrollBar()->value() + PageColumn::IMAGE_OFFSET;
    const qint64 y = viewer.page_top(index) - viewer.scroll_position() + PageColumn::IMAGE_OFFSET;
    return QPoint(x, int(y)) + (place * viewer.zoom()).toPoint();
}

QStringList lines_of(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        lines << line.trimmed();
    return lines;
}

} // namespace

class TextSelectionTest : public WindowTest {
    Q_OBJECT

    void open(const QString& name, const QByteArray& bytes) {
        const QString path = written_file(dir, name, bytes);
        QVERIFY(!path.isEmpty());
        open_through_window(*f, path);
        QVERIFY(f->prompt->boxes().isEmpty());
    }

private slots:
    void a_drag_selects_across_columns_and_copies() {
        open("columns.pdf", columns_pdf(0));
        PDFViewer* viewer = w().viewer;
        QGuiApplication::clipboard()->setText("prima");
        const QPoint from = on_screen(*viewer, 0, turned(FROM_X, FROM_Y, 0));
        const QPoint to = on_screen(*viewer, 0, turned(TO_X, TO_Y, 0));
        QTest::mousePress(viewer->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(viewer->viewport(), (from + to) / 2);
        QTest::mouseMove(viewer->viewport(), to);
        QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, {}, to);
        // In reading order: the rest of the left column, then the right column's first line.
        QTRY_COMPARE_WITH_TIMEOUT(lines_of(viewer->selected_text()), (QStringList{"Alfa due", "Beta uno"}),
                                  WORK_WAIT_MS);
        QCOMPARE(viewer->selection_page(), 0);
        QVERIFY(!viewer->selection_boxes().isEmpty());
        QVERIFY(viewer->hasFocus());
        QVERIFY(w().copy_action->isEnabled());
        QCOMPARE(w().copy_action->shortcut(), QKeySequence(QKeySequence::Copy));
        w().copy_action->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), viewer->selected_text());

        // The keys, in the view that the press gave the focus to.
        // Ctrl+C right after Ctrl+A copies the whole page, though it is selected on another thread.
        QTest::keyClick(viewer, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(viewer, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(lines_of(viewer->selected_text()),
                 (QStringList{"Alfa uno", "Alfa due", "Beta uno", "Beta due"}));
        QCOMPARE(lines_of(QGuiApplication::clipboard()->text()), lines_of(viewer->selected_text()));

        // A click without a drag leaves nothing selected.
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, from);
        QVERIFY(viewer->selected_text().isEmpty());
    }

    void selection_on_turned_pages_data() {
        QTest::addColumn<int>("rotate");
        QTest::addColumn<bool>("cropped");
        for (int rotate : {0, 90, 180, 270}) {
            QTest::addRow("%d", rotate) << rotate << false;
            QTest::addRow("%d, cropped", rotate) << rotate << true;
        }
    }

    void selection_on_turned_pages() {
        QFETCH(int, rotate);
        QFETCH(bool, cropped);
        open("turned.pdf", columns_pdf(rotate, 1, cropped));
        PDFViewer* viewer = w().viewer;
        const QPointF from = turned(FROM_X, FROM_Y, rotate, cropped);
        viewer->select_text(0, from, turned(TO_X, TO_Y, rotate, cropped));
        QTRY_COMPARE_WITH_TIMEOUT(lines_of(viewer->selected_text()), (QStringList{"Alfa due", "Beta uno"}),
                                  WORK_WAIT_MS);
        // The boxes lie where the letters show: the first one holds the place the drag began at.
        QVERIFY(!viewer->selection_boxes().isEmpty());
        bool holds = false;
        for (const QRectF& box : viewer->selection_boxes())
            holds = holds || box.contains(from);
        QVERIFY(holds);

        w().select_all_action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(lines_of(viewer->selected_text()),
                                  (QStringList{"Alfa uno", "Alfa due", "Beta uno", "Beta due"}),
                                  WORK_WAIT_MS);
        QCOMPARE(w().select_all_action->shortcut(), QKeySequence(QKeySequence::SelectAll));
    }

    void select_all_takes_the_page_in_view_and_far_pages_drop_their_text() {
        open("long.pdf", columns_pdf(0, 300));
        PDFViewer* viewer = w().viewer;
        viewer->goto_page(200);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(200), WORK_WAIT_MS);
        w().select_all_action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(lines_of(viewer->selected_text()).size(), 4, WORK_WAIT_MS);
        QCOMPARE(viewer->selection_page(), 200);
        QVERIFY(viewer->text_read(200));
        QVERIFY(!viewer->text_read(0));
        viewer->goto_page(0);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->text_read(200), WORK_WAIT_MS);
    }

    void a_protected_document_refusing_copies_copies_nothing() {
        const QString plain = written_file(dir, "plain.pdf", columns_pdf(0));
        const QString locked = dir.filePath("locked.pdf");
        QProcess qpdf;
        qpdf.start("qpdf", {"--encrypt", "u", "o", "256", "--extract=n", "--", plain, locked});
        QVERIFY(qpdf.waitForFinished(WORK_WAIT_MS));
        QCOMPARE(qpdf.exitCode(), 0);
        f->prompt->texts << QString("u");
        open_through_window(*f, locked);
        PDFViewer* viewer = w().viewer;
        QVERIFY(viewer->has_document());
        QVERIFY(!viewer->copy_allowed());
        QVERIFY(!w().copy_action->isEnabled());
        QCOMPARE(w().statusBar()->currentMessage(),
                 QString("La protezione del documento non consente di copiarne il testo"));

        QGuiApplication::clipboard()->setText("prima");
        w().select_all_action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(lines_of(viewer->selected_text()).size(), 4, WORK_WAIT_MS);
        QVERIFY(!viewer->copy_selection());
        w().copy_action->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("prima"));

        // The same file without the restriction copies again.
        open("plain.pdf", columns_pdf(0));
        QVERIFY(w().copy_action->isEnabled());
    }
};

ZELKORA_WINDOW_TEST_MAIN(TextSelectionTest)
#include "test_text_selection.moc"
