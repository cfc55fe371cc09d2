// Opening a document through the main window until page 1 is drawn, at 2,000, 20,000 and 100,000
// pages, beside `mutool draw` drawing page 1 of the same file at the view's zoom (82.8 dpi): the
// median of three, each in a new window. Then reading a long document: a link on page 1 to page 10,000 and an
// outline entry to page 15,000, each from the click until that page is drawn, beside `goto_page` to the same
// pages, the way a reader jumps; then a drag that selects text on page 10,000, from the release until the
// selection is known, with the window's longest gap meanwhile and the pages whose text was read for it (only
// the page under the pointer should be). Prints one `name: value` line per figure on standard output;
// problems go to standard error.

#include "app/main_window.h"
#include "bench/bench_support.h"
#include "bench/file_prompt.h"
#include "bench/ui_gap.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/raw_pdf.h"
#include "view/outline_model.h"
#include "view/outline_panel.h"
#include "view/page_column.h"
#include "view/page_in_view.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int PAGES = 20000;
constexpr int LINKED = 9999;    // the link's page, 0-based
constexpr int OUTLINED = 14999; // the outline entry's page, 0-based
constexpr int WAIT_LIMIT_MS = 60000;

// Pages of 612 × 792 with a line of text each: object 3 is the outline, 4 the font, 5 the link on
// page 1, pages from 6, each followed by its content stream.
QByteArray long_document() {
    auto page_object = [](int index) { return 6 + 2 * index; };
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>";
    QByteArray kids;
    for (int i = 0; i < PAGES; ++i)
        kids += QByteArray::number(page_object(i)) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(PAGES) + " >>";
    const int entry = page_object(PAGES);
    objects << "<< /Type /Outlines /First " + QByteArray::number(entry) + " 0 R /Last " +
                   QByteArray::number(entry) + " 0 R /Count 1 >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    objects << "<< /Type /Annot /Subtype /Link /Rect [72 600 300 650] /Border [0 0 0] /Dest [" +
                   QByteArray::number(page_object(LINKED)) + " 0 R /XYZ null null null] >>";
    for (int i = 0; i < PAGES; ++i) {
        const QByteArray content = "BT /F1 14 Tf 72 700 Td (Pagina " + QByteArray::number(i + 1) +
                                   " di un documento lungo, da leggere e selezionare) Tj ET";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
                   ">> >> /Contents " +
                       QByteArray::number(page_object(i) + 1) + " 0 R" + (i == 0 ? " /Annots [5 0 R]" : "") +
                       " >>";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "\nendstream";
    }
    objects << "<< /Title (Capitolo lontano) /Parent 3 0 R /Dest [" +
                   QByteArray::number(page_object(OUTLINED)) + " 0 R /XYZ null null null] >>";
    return pdf_from_objects(objects);
}

bool pump_until(const std::function<bool()>& done, int limit_ms = WAIT_LIMIT_MS) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

void settle(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// From now until page `index` is the page in view and drawn; -1 past the limit.
double until_shown(PDFViewer& viewer, int index, const QElapsedTimer& clock) {
    if (!pump_until([&] { return view::page_in_view(viewer) == index && viewer.page_drawn(index); }))
        return -1;
    return bench::elapsed_ms(clock);
}

// Where the place `point` (points from page `index`'s top-left corner) shows in the viewport.
QPoint on_screen(const PDFViewer& viewer, int index, const QPointF& point) {
    const int x = viewer.page_left(index) - viewer.horizontalScrollBar()->value() + PageColumn::IMAGE_OFFSET;
    const qint64 y = viewer.page_top(index) - viewer.scroll_position() + PageColumn::IMAGE_OFFSET;
    return QPoint(x, int(y)) + (point * viewer.zoom()).toPoint();
}

void mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Reading asks nothing: every dialog is refused.
class ReadingPrompt : public FilePrompt {
public:
    int run(QDialog&) override { return 0; }
};

} // namespace

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// The peak resident memory in MiB of `program` with `arguments`, run to its end with its output
// dropped, as GNU time measures it (a process's own figure after a fork from this big one would
// start from this one's); -1 when it cannot be run or fails.
double peak_mib(const QString& time, const QString& program, const QStringList& arguments) {
    QTemporaryDir dir;
    const QString report = dir.filePath("peak");
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(time, QStringList{"-f", "%M", "-o", report, program} + arguments);
    if (!process.waitForStarted() || !process.waitForFinished(WAIT_LIMIT_MS) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double kib = file.readAll().trimmed().split('\n').last().toDouble(&ok);
    return ok ? kib / 1024 : -1;
}

// In a process of its own (the benchmark started again with --peak-open): opens `path` in a new
// window until page 1 is drawn and every page measured, then lets the window's other readers
// (thumbnails, links, outline, text) run for a second.
int open_for_peak(const QString& path) {
    auto owned = std::make_unique<ReadingPrompt>();
    owned->path = path;
    MainWindow window(std::move(owned));
    window.show();
    window.open_pdf();
    if (!pump_until([&] { return window.viewer->page_drawn(0) && window.viewer->geometry_complete(); }))
        return 1;
    settle(1000);
    return 0;
}

// The peak memory of opening the longest document in the window, beside qpdf reading it: its page
// count (--show-npages reads the cross-reference table and the page tree, as opening does) and its
// whole check (--check reads every object and stream), and beside mutool drawing page 1.
void peak_memory(const QString& path) {
    const QString time = bench::reference_tool("time", "time");
    if (time.isEmpty())
        return;
    const double ours = peak_mib(time, QCoreApplication::applicationFilePath(), {"--peak-open", path});
    bench::figure("window_open_100000_pages_peak_mib", ours);
    const QString qpdf = bench::reference_tool("qpdf", "qpdf");
    if (!qpdf.isEmpty()) {
        const double npages = peak_mib(time, qpdf, {"--show-npages", path});
        bench::figure("qpdf_show_npages_100000_pages_peak_mib", npages);
        bench::figure("qpdf_check_100000_pages_peak_mib", peak_mib(time, qpdf, {"--check", path}));
        if (ours > 0 && npages > 0)
            bench::figure("window_open_100000_pages_peak_ratio_to_qpdf_show_npages", ours / npages);
    }
    const QString mutool = bench::reference_tool("mutool", "mupdf-tools");
    if (!mutool.isEmpty())
        bench::figure("mutool_draw_page1_100000_pages_peak_mib",
                      peak_mib(time, mutool, {"draw", "-r", "82.8", "-o", "/dev/null", path, "1"}));
}

// Each length opened in a new window three times until page 1 is drawn, beside mutool.
void open_until_page_one(const QTemporaryDir& dir) {
    const QString mutool = bench::reference_tool("mutool", "mupdf-tools");
    for (int pages : {2000, 20000, 100000}) {
        const QString path = dir.filePath(QString("pagine_%1.pdf").arg(pages));
        write_pdf(path, bench::mixed_pages(pages));
        std::vector<double> shown, theirs;
        for (int run = 0; run < 3; ++run) {
            auto owned = std::make_unique<ReadingPrompt>();
            owned->path = path;
            MainWindow window(std::move(owned));
            window.show();
            settle(100);
            // Page 1 shows while the rest of the page tree is read, before open_pdf returns: looked
            // for every millisecond from the event loop the opening runs.
            double drawn_ms = -1;
            QTimer look;
            look.setTimerType(Qt::PreciseTimer);
            look.setInterval(1);
            QElapsedTimer clock;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (drawn_ms < 0 && window.viewer->page_drawn(0))
                    drawn_ms = bench::elapsed_ms(clock);
            });
            clock.start();
            look.start();
            window.open_pdf();
            if (drawn_ms < 0 && pump_until([&] { return window.viewer->page_drawn(0); }))
                drawn_ms = bench::elapsed_ms(clock);
            look.stop();
            if (drawn_ms >= 0)
                shown.push_back(drawn_ms);
            // The window's other readers end before the next run begins.
            settle(300);
            if (!mutool.isEmpty()) {
                const double ms =
                    bench::tool_ms(mutool, {"draw", "-r", "82.8", "-o", "/dev/null", path, "1"});
                if (ms >= 0)
                    theirs.push_back(ms);
            }
        }
        const std::string prefix = "window_open_" + std::to_string(pages) + "_pages";
        bench::figure((prefix + "_page1_drawn_ms").c_str(), median(shown));
        if (!theirs.empty()) {
            bench::figure((prefix + "_mutool_page1_ms").c_str(), median(theirs));
            bench::figure((prefix + "_ratio").c_str(), median(shown) / median(theirs));
        }
        // Once more, for the longest the window goes without handling events from the opening
        // until every page is measured and the window's other readers have started.
        auto owned = std::make_unique<ReadingPrompt>();
        owned->path = path;
        MainWindow window(std::move(owned));
        window.show();
        settle(100);
        const double gap = bench::longest_ui_gap_ms([&] {
            window.open_pdf();
            pump_until([&] { return window.viewer->page_drawn(0) && window.viewer->geometry_complete(); });
            settle(200);
        });
        bench::figure((prefix + "_longest_ui_gap_ms").c_str(), gap);
        settle(300);
    }
}

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--peak-open") == 0)
        return open_for_peak(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    open_until_page_one(dir);
    peak_memory(dir.filePath("pagine_100000.pdf"));
    const QString path = dir.filePath("lungo.pdf");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(long_document()) < 0) {
            bench::note("the document could not be written");
            return 1;
        }
    }
    auto owned = std::make_unique<ReadingPrompt>();
    owned->path = path;
    MainWindow window(std::move(owned));
    window.show();
    window.open_pdf();
    PDFViewer& viewer = *window.viewer;
    pump_until([&] { return viewer.geometry_complete() && viewer.page_drawn(0) && viewer.links_read(0); });
    settle(500);

    const auto back_to_first = [&] {
        viewer.goto_page(0);
        pump_until([&] { return viewer.page_drawn(0) && viewer.links_read(0); });
        settle(300);
    };
    QElapsedTimer clock;
    const auto by_goto = [&](int index) {
        back_to_first();
        clock.restart();
        viewer.goto_page(index);
        return until_shown(viewer, index, clock);
    };

    bench::figure("goto_page_10000_of_20000_shown_ms", by_goto(LINKED));
    back_to_first();
    // Inside the link's rectangle: 72..300 across, 142..192 down from the top of page 1.
    const QPoint on_link = on_screen(viewer, 0, QPointF(150, 170));
    mouse(viewer.viewport(), QEvent::MouseMove, on_link, Qt::NoButton);
    mouse(viewer.viewport(), QEvent::MouseButtonPress, on_link, Qt::LeftButton);
    clock.restart();
    mouse(viewer.viewport(), QEvent::MouseButtonRelease, on_link, Qt::NoButton);
    bench::figure("link_click_to_page_10000_shown_ms", until_shown(viewer, LINKED, clock));

    bench::figure("goto_page_15000_of_20000_shown_ms", by_goto(OUTLINED));
    back_to_first();
    view::OutlinePanel& outline = *window.outline;
    if (!pump_until([&] { return !outline.outline().entries.empty(); })) {
        bench::note("the outline was not read");
    } else {
        const QModelIndex entry = outline.tree->model()->index(0, 0);
        clock.restart();
        emit outline.tree->clicked(entry);
        bench::figure("outline_entry_to_page_15000_shown_ms", until_shown(viewer, OUTLINED, clock));
    }

    // A drag over the line of page 10,000, from its first letter to past its middle.
    by_goto(LINKED);
    settle(300);
    const QPoint from = on_screen(viewer, LINKED, QPointF(73, 87));
    const QPoint to = on_screen(viewer, LINKED, QPointF(300, 90));
    double known_ms = -1;
    const double gap = bench::longest_ui_gap_ms([&] {
        mouse(viewer.viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(viewer.viewport(), QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        mouse(viewer.viewport(), QEvent::MouseMove, to, Qt::LeftButton);
        clock.restart();
        mouse(viewer.viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);
        if (pump_until([&] { return !viewer.selection_pending() && !viewer.selected_text().isEmpty(); }))
            known_ms = bench::elapsed_ms(clock);
    });
    bench::figure("selection_on_page_10000_known_ms", known_ms);
    bench::figure("selection_on_page_10000_longest_ui_gap_ms", gap);
    long long read = 0;
    for (int i = 0; i < PAGES; ++i)
        read += viewer.text_read(i) ? 1 : 0;
    bench::count_figure("selection_on_page_10000_pages_with_text_read", read);
    if (viewer.selected_text().isEmpty())
        bench::note("nothing was selected");
    return 0;
}
