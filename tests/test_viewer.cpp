// The page view: label sizes and placement, zoom limits, scrolling to a page, drawing only what
// is near the viewport, and a failed load that leaves the document on show alone.

#include "engine/document.h"
#include "engine/error.h"
#include "tests/support/fixtures.h"
#include "tests/support/windows_left.h"
#include "view/page_label.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool has_image(const PageLabel* label) {
    return !label->pixmap().isNull();
}

int drawn_count(const PDFViewer& viewer) {
    int n = 0;
    for (const PageLabel* label : viewer.page_labels())
        n += has_image(label);
    return n;
}

} // namespace

class ViewerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<PDFViewer> viewer;

    QString pdf(const QString& name, const QList<PageSpec>& pages) {
        const QString path = dir.filePath(name);
        write_pdf(path, pages);
        return path;
    }

private slots:
    void init() {
        viewer = std::make_unique<PDFViewer>();
        viewer->resize(900, 700);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    }
    void cleanup() {
        viewer.reset();
        QVERIFY(no_windows_left());
    }

    void starts_empty() {
        QCOMPARE(viewer->page_count(), 0);
        QCOMPARE(viewer->zoom(), 1.15);
        QVERIFY(viewer->page_labels().isEmpty());
        QVERIFY(viewer->doc() == nullptr);
        // A zoom change without a document only stores the zoom; the next document uses it.
        viewer->set_zoom(0.7);
        QCOMPARE(viewer->zoom(), 0.7);
        viewer->load_pdf(pdf("a.pdf", pages_of(2)));
        QCOMPARE(viewer->zoom(), 0.7);
        QCOMPARE(viewer->page_labels().front()->size(), QSize(429 + 28, 555 + 28));
    }

    void label_sizes_data() {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("label");
        QTest::newRow("letter at 1.15") << QSizeF(612, 792) << 1.15 << QSize(704 + 28, 911 + 28);
        QTest::newRow("letter at 3.0") << QSizeF(612, 792) << 3.0 << QSize(1836 + 28, 2376 + 28);
        QTest::newRow("A4 at 0.35") << QSizeF(595, 842) << 0.35 << QSize(209 + 28, 295 + 28);
        QTest::newRow("odd size at 1.45") << QSizeF(101.5, 77.25) << 1.45 << QSize(148 + 28, 113 + 28);
    }
    void label_sizes() {
        QFETCH(QSizeF, page);
        QFETCH(double, zoom);
        QFETCH(QSize, label);
        viewer->set_zoom(zoom);
        viewer->load_pdf(pdf("sized.pdf", {PageSpec{page.width(), page.height()}}));
        const PageLabel* shown = viewer->page_labels().front();
        QCOMPARE(shown->size(), label);
        QVERIFY(has_image(shown));
        QCOMPARE(shown->pixmap().size(), label - QSize(28, 28));
    }

    void column_of_mixed_sizes() {
        viewer->load_pdf(pdf("mixed.pdf", {PageSpec{612, 792}, PageSpec{842, 595}, PageSpec{300, 400},
                                           PageSpec{612, 792, 90}}));
        const QList<PageLabel*>& labels = viewer->page_labels();
        QCOMPARE(labels.size(), 4);
        QCOMPARE(labels[3]->size(), QSize(911 + 28, 704 + 28)); // rotated: landscape
        // One column in page order, each page centred, with the same gap between neighbours.
        const int gap = labels[1]->y() - labels[0]->geometry().bottom();
        QVERIFY(gap > 0);
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i]->page_index(), i);
            QCOMPARE(labels[i]->parentWidget(), viewer->container());
            QVERIFY2(qAbs(labels[i]->geometry().center().x() - viewer->container()->width() / 2) <= 1,
                     qPrintable(QString("page %1 at %2 in %3")
                                    .arg(i)
                                    .arg(labels[i]->geometry().center().x())
                                    .arg(viewer->container()->width())));
            if (i > 0)
                QCOMPARE(labels[i]->y() - labels[i - 1]->geometry().bottom(), gap);
        }
        QVERIFY(viewer->container()->height() > labels.last()->geometry().bottom());
    }

    void long_column_keeps_every_page_in_place() {
        // 600 pages at zoom 3 make a column of 1.4 million pixels, past the 524,287 that Qt's
        // box layouts can hold.
        viewer->set_zoom(3.0);
        viewer->load_pdf(pdf("tall.pdf", pages_of(600)));
        const QList<PageLabel*>& labels = viewer->page_labels();
        const int step = labels[1]->y() - labels[0]->y();
        QCOMPARE(step, labels[0]->height() + labels[1]->y() - labels[0]->geometry().bottom() - 1);
        QCOMPARE(labels[599]->y(), labels[0]->y() + 599 * step);
        viewer->goto_page(450);
        QCOMPARE(viewer->verticalScrollBar()->value(), labels[450]->y());
        QTRY_VERIFY(has_image(labels[450]));
    }

    void zoom_limits_data() {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("zoom");
        QTest::newRow("inside") << 1.3 << 1.3;
        QTest::newRow("upper limit") << 3.0 << 3.0;
        QTest::newRow("above") << 3.15 << 3.0;
        QTest::newRow("lower limit") << 0.35 << 0.35;
        QTest::newRow("below") << 0.2 << 0.35;
        QTest::newRow("negative") << -4.0 << 0.35;
    }
    void zoom_limits() {
        QFETCH(double, asked);
        QFETCH(double, zoom);
        viewer->load_pdf(pdf("z.pdf", pages_of(2)));
        const PageLabel* before = viewer->page_labels().front();
        viewer->set_zoom(asked);
        QCOMPARE(viewer->zoom(), zoom);
        // Every zoom call renders again, even when the value stays.
        QVERIFY(viewer->page_labels().front() != before);
        QCOMPARE(viewer->page_labels().front()->size(),
                 engine::raster_size(QRectF(0, 0, 612, 792), zoom) + QSize(28, 28));
    }

    void goto_page() {
        // Pages shorter than the viewport, so the last ones cannot come to its top.
        viewer->set_zoom(0.35);
        viewer->load_pdf(pdf("nav.pdf", pages_of(12)));
        QScrollBar* bar = viewer->verticalScrollBar();
        const QList<PageLabel*>& labels = viewer->page_labels();
        viewer->goto_page(4);
        QCOMPARE(bar->value(), labels[4]->y());
        viewer->goto_page(0);
        QCOMPARE(bar->value(), labels[0]->y());
        // The last page's top is beyond the scroll range: the bar stops at its end.
        viewer->goto_page(11);
        QVERIFY(labels[11]->y() > bar->maximum());
        QCOMPARE(bar->value(), bar->maximum());
        // Outside the pages nothing moves.
        for (int index : {-1, 12, 1000}) {
            viewer->goto_page(index);
            QCOMPARE(bar->value(), bar->maximum());
        }
    }

    void draws_only_near_the_viewport() {
        viewer->load_pdf(pdf("long.pdf", pages_of(300)));
        QCOMPARE(viewer->page_count(), 300);
        QCOMPARE(viewer->page_labels().size(), 300);
        QVERIFY(has_image(viewer->page_labels()[0]));
        QVERIFY(drawn_count(*viewer) <= 4);

        viewer->goto_page(200);
        QTRY_VERIFY(has_image(viewer->page_labels()[200]));
        QVERIFY(!has_image(viewer->page_labels()[0]));
        QVERIFY(!viewer->page_labels()[0]->isVisible());
        QVERIFY(viewer->page_labels()[200]->isVisible());
        QVERIFY(drawn_count(*viewer) <= 6);

        // A zoom change keeps the scroll position and draws what is then in view.
        viewer->set_zoom(3.0);
        const int top = viewer->verticalScrollBar()->value();
        const auto in_view = std::find_if(viewer->page_labels().cbegin(), viewer->page_labels().cend(),
                                          [&](PageLabel* l) { return l->geometry().bottom() >= top; });
        QTRY_VERIFY(has_image(*in_view));
        QVERIFY(drawn_count(*viewer) <= 6);
    }

    void failed_load_keeps_document_on_show_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text named .pdf") << "text";
        QTest::newRow("empty") << "empty";
        QTest::newRow("protected") << "protected";
        QTest::newRow("missing") << "missing";
    }
    void failed_load_keeps_document_on_show() {
        QFETCH(QString, kind);
        const QString good = pdf("good.pdf", pages_of(3));
        viewer->load_pdf(good);
        const QList<PageLabel*> labels = viewer->page_labels();
        QString bad = dir.filePath("missing.pdf");
        if (kind == "protected")
            bad = protected_pdf_path();
        else if (kind != "missing")
            bad = write_file(dir.path(), "bad.pdf", damaged_pdf(kind));

        try {
            viewer->load_pdf(bad);
            QFAIL("the file was loaded");
        } catch (const engine::PasswordRequired&) {
            QCOMPARE(kind, QString("protected"));
        } catch (const engine::Error&) {
            QVERIFY(kind != "protected");
        }
        QCOMPARE(viewer->current_path(), good);
        QCOMPARE(viewer->page_count(), 3);
        QCOMPARE(viewer->page_labels(), labels);
        // The document still answers: it was never closed.
        viewer->set_zoom(1.0);
        QVERIFY(has_image(viewer->page_labels()[0]));
    }

    void page_too_large_to_draw() {
        // 14,400 points square at zoom 3 would be a raster of 43,200 pixels a side.
        viewer->set_zoom(3.0);
        viewer->load_pdf(pdf("huge.pdf", {PageSpec{14400, 14400}, PageSpec{612, 792}}));
        const PageLabel* huge = viewer->page_labels()[0];
        QCOMPARE(huge->size(), QSize(43200 + 28, 43200 + 28));
        QVERIFY(!has_image(huge));
        QVERIFY(huge->text().contains("Pagina 1"));
        // Back at a sensible zoom it is drawn.
        viewer->set_zoom(0.35);
        QVERIFY(has_image(viewer->page_labels()[0]));
    }
};

QTEST_MAIN(ViewerTest)
#include "test_viewer.moc"
