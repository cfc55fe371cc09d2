// A new document's first page is drawn while the view still reads the rest of its page tree: it is
// the page the whole reading counts first, whatever the tree claims; the page count and sizes are
// those of the whole reading once it ends; and a reading that fails after the first page was shown
// puts back the document shown before.

#include "engine/document.h"
#include "engine/error.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/windows_left.h"
#include "tests/support/work_wait.h"
#include "view/pdf_viewer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using Widths = QList<int>;
using Objects = QList<QByteArray>;

namespace {

const QByteArray CATALOG = "<< /Type /Catalog /Pages 2 0 R >>";

QByteArray pages_node(const QByteArray& kids, const QByteArray& count, const QByteArray& extra = {}) {
    return "<< /Type /Pages /Kids [" + kids + "] /Count " + count + extra + " >>";
}

// A page painted red all over, `width` points wide and 100 high, its contents object `contents`.
QByteArray red_page(int width, int contents, int parent = 2) {
    return "<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R /MediaBox [0 0 " +
           QByteArray::number(width) + " 100] /Contents " + QByteArray::number(contents) + " 0 R >>";
}

QByteArray red_contents() {
    const QByteArray fill = "1 0 0 rg 0 0 1000 1000 re f";
    return "<< /Length " + QByteArray::number(fill.size()) + " >>\nstream\n" + fill + "\nendstream";
}

// The colour painted at the middle of page `index`'s image in the viewport.
QRgb middle_of(PDFViewer& viewer, int index) {
    const QSize size = viewer.label_size(index);
    const QPoint middle(viewer.page_left(index) - viewer.horizontalScrollBar()->value() + size.width() / 2,
                        int(viewer.page_top(index) - viewer.scroll_position()) + size.height() / 2);
    return viewer.viewport()->grab(QRect(middle, QSize(1, 1))).toImage().pixel(0, 0);
}

bool red(QRgb colour) {
    return qRed(colour) > 200 && qGreen(colour) < 60 && qBlue(colour) < 60;
}

// Calls `seen` from the event loop the view's opening runs, each millisecond, until it is stopped.
class Looker {
public:
    explicit Looker(std::function<void()> seen) {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, std::move(seen));
        timer_.start();
    }

private:
    QTimer timer_;
};

// Waits on the opening thread, up to the work bound, until `done` is raised.
void wait_for(const std::atomic<bool>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done.load() && waited.elapsed() < WORK_WAIT_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

class FirstPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<PDFViewer> viewer;

    QString written(const QString& name, const Objects& objects) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf_from_objects(objects)) < 0)
            qFatal("cannot write %s", qPrintable(path));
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
        PDFViewer::set_before_tree_reading(nullptr);
        viewer.reset();
        QVERIFY(no_windows_left());
    }

    void lying_trees_open_as_before_data();
    void lying_trees_open_as_before();
    void repaired_file_opens_as_before();
    void first_page_shown_before_tree_is_read();
    void failed_reading_puts_back_document_shown();
};

void FirstPageTest::lying_trees_open_as_before_data() {
    QTest::addColumn<Objects>("objects");
    QTest::addColumn<Widths>("widths"); // the pages of the whole reading; the first is red

    // Objects: 1 catalog, 2 root; the red page's contents last.
    QTest::newRow("count 2,147,483,647")
        << Objects{CATALOG,          pages_node("3 0 R 4 0 R 5 0 R", "2147483647"),
                   red_page(110, 6), blank_page(120),
                   blank_page(130),  red_contents()}
        << Widths{110, 120, 130};
    QTest::newRow("count 1 of 3") << Objects{CATALOG,          pages_node("3 0 R 4 0 R 5 0 R", "1"),
                                             red_page(110, 6), blank_page(120),
                                             blank_page(130),  red_contents()}
                                  << Widths{110, 120, 130};
    QTest::newRow("negative count") << Objects{CATALOG,          pages_node("3 0 R 4 0 R 5 0 R", "-5"),
                                               red_page(110, 6), blank_page(120),
                                               blank_page(130),  red_contents()}
                                    << Widths{110, 120, 130};
    // MuPDF's own lookup skips a node that claims no page: its page 1 would be the blank one.
    QTest::newRow("first page under a node claiming none")
        << Objects{CATALOG,
                   pages_node("3 0 R 5 0 R", "1"),
                   pages_node("4 0 R", "0", " /Parent 2 0 R"),
                   red_page(110, 6, 3),
                   blank_page(130),
                   red_contents()}
        << Widths{110, 130};
    QTest::newRow("first page listed twice") << Objects{CATALOG, pages_node("3 0 R 3 0 R 4 0 R", "3"),
                                                        red_page(110, 5), blank_page(120), red_contents()}
                                             << Widths{110, 110, 120};
    QTest::newRow("first kid points back at the root")
        << Objects{CATALOG,
                   pages_node("3 0 R 4 0 R", "2"),
                   pages_node("2 0 R 5 0 R", "1", " /Parent 2 0 R"),
                   blank_page(120),
                   red_page(110, 6, 3),
                   red_contents()}
        << Widths{110, 120};
}

void FirstPageTest::lying_trees_open_as_before() {
    QFETCH(Objects, objects);
    QFETCH(Widths, widths);
    const QString path = written(QString(QTest::currentDataTag()).replace(' ', '_') + ".pdf", objects);
    viewer->load_pdf(path);
    QCOMPARE(viewer->page_count(), widths.size());
    QCOMPARE(viewer->page_count(), engine::Document::open(path).page_count());
    for (int i = 0; i < widths.size(); ++i)
        QCOMPARE(qRound(viewer->page_bounds(i).width()), widths[i]);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
    QVERIFY2(red(middle_of(*viewer, 0)), "page 1 is not the first page of the whole reading");
    // The page after it is drawn too, once the pages are known.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(1), WORK_WAIT_MS);
    QVERIFY(viewer->page_message(0).isEmpty());
    QVERIFY(viewer->page_message(1).isEmpty());
}

void FirstPageTest::repaired_file_opens_as_before() {
    // A cross-reference stream damaged over object streams: MuPDF repairs the file.
    const QString path = QDir(ZELKORA_TEST_DATA).filePath("damaged_xref_stream.pdf");
    viewer->load_pdf(path);
    QCOMPARE(viewer->page_count(), 3);
    QCOMPARE(viewer->page_count(), engine::Document::open(path).page_count());
    for (int i = 0; i < 3; ++i) {
        viewer->goto_page(i);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(i), WORK_WAIT_MS);
        QVERIFY(viewer->page_message(i).isEmpty());
    }
}

void FirstPageTest::first_page_shown_before_tree_is_read() {
    const QString path = dir.filePath("lungo.pdf");
    write_pdf(path, pages_of(6000, 300, 400));
    // The reading of the whole tree waits until the view has drawn page 1: the view must draw it
    // without the reading.
    std::atomic<bool> drawn{false};
    std::atomic<bool> held{false};
    std::atomic<bool> drawn_while_held{false};
    PDFViewer::set_before_tree_reading([&] {
        held = true;
        wait_for(drawn);
        drawn_while_held = drawn.load();
    });
    int count_then = -1;
    qint64 position_then = -1;
    const Looker looker([&] {
        if (!drawn && held && viewer->page_drawn(0)) {
            count_then = viewer->page_count();
            position_then = viewer->scroll_position();
            drawn = true;
        }
    });
    viewer->load_pdf(path);
    QVERIFY(held);
    QVERIFY2(drawn_while_held, "page 1 was not drawn before the page tree was read");
    // Laid out as the root claims until then; the first page's image stays, where it was.
    QCOMPARE(count_then, 6000);
    QCOMPARE(viewer->page_count(), 6000);
    QCOMPARE(viewer->scroll_position(), position_then);
    QVERIFY(viewer->page_drawn(0));
    // The pages beyond the first are drawn once the pages are known.
    viewer->goto_page(5999);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(5999), WORK_WAIT_MS);
}

void FirstPageTest::failed_reading_puts_back_document_shown() {
    const QString first = dir.filePath("tre.pdf");
    write_pdf(first, pages_of(3, 200, 300));
    viewer->load_pdf(first);
    viewer->goto_page(2);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(2), WORK_WAIT_MS);
    const qint64 position = viewer->scroll_position();

    const QString second = dir.filePath("altro.pdf");
    write_pdf(second, pages_of(40, 500, 500));
    std::atomic<bool> drawn{false};
    PDFViewer::set_before_tree_reading([&] {
        wait_for(drawn);
        throw engine::Error("lettura interrotta");
    });
    const Looker looker([&] {
        if (viewer->current_path() == second && viewer->page_drawn(0))
            drawn = true;
    });
    QVERIFY_THROWS_EXCEPTION(engine::Error, viewer->load_pdf(second));
    QVERIFY(drawn);
    QCOMPARE(viewer->current_path(), first);
    QCOMPARE(viewer->page_count(), 3);
    QCOMPARE(viewer->page_bounds(2).size(), QSizeF(200, 300));
    QCOMPARE(viewer->scroll_position(), position);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(2), WORK_WAIT_MS);
    QVERIFY(viewer->page_message(2).isEmpty());
}

QTEST_MAIN(FirstPageTest)
#include "test_first_page.moc"
