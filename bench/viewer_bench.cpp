// Measures the page view, each figure beside MuPDF's own `mutool draw` doing the same work on the
// same file and no more: rasterising the same pages at the same resolution without writing them
// anywhere (`-F pam -o /dev/null`), so a slow figure can be told apart from a slow machine. The
// view's times end when the page is painted, not when its image is ready. Prints one `name:
// value` line per figure on standard output; progress and problems go to standard error.

#include "bench/bench_support.h"
#include "tests/support/pdf_builder.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int PAGES = 2000;
constexpr int PHOTO_PAGES = 300;
constexpr int WAIT_LIMIT_MS = 30000;

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

using bench::count_figure;
using bench::figure;
using bench::mib;
using bench::note;
using bench::status_kib;

bool read_all(int fd, void* buffer, size_t size) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool write_all(int fd, const void* buffer, size_t size) {
    const auto* p = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

struct ChildRun {
    bool ok = false; // exited with status 0
    int wait_status = 0;
    double wall_ms = 0;
    double peak_rss_mib = 0;
    double floor_mib = 0; // the launcher's own peak: a child's peak at or below it says nothing
};

// Starts the comparison runs of mutool from a small process forked before anything else.
// Linux carries the peak resident size of the address space a child leaves behind at exec into
// that child's ru_maxrss (for fork and vfork alike), so a child started from this process once it
// holds a document and page images would report at least this process's size, not mutool's.
class Launcher {
public:
    // Call first in main, while the process is small and has one thread.
    void start() {
        int to_child[2];
        int to_parent[2];
        if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(to_parent, O_CLOEXEC) != 0)
            return;
        const pid_t pid = fork();
        if (pid < 0)
            return;
        if (pid == 0) {
            ::close(to_child[1]);
            ::close(to_parent[0]);
            serve(to_child[0], to_parent[1]);
        }
        ::close(to_child[0]);
        ::close(to_parent[1]);
        pid_ = pid;
        to_ = to_child[1];
        from_ = to_parent[0];
    }

    ~Launcher() {
        if (pid_ > 0) {
            ::close(to_);
            ::close(from_);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // Runs `argv` (argv[0] a full path) with its output discarded, waiting for it to end.
    std::optional<ChildRun> run(const QStringList& argv) {
        if (pid_ <= 0)
            return std::nullopt;
        const uint32_t count = uint32_t(argv.size());
        bool sent = write_all(to_, &count, sizeof count);
        for (const QString& arg : argv) {
            const QByteArray bytes = arg.toLocal8Bit();
            const uint32_t size = uint32_t(bytes.size());
            sent = sent && write_all(to_, &size, sizeof size) && write_all(to_, bytes.constData(), size);
        }
        Reply reply{};
        if (!sent || !read_all(from_, &reply, sizeof reply) || !reply.started)
            return std::nullopt;
        ChildRun run;
        run.wait_status = reply.wait_status;
        run.ok = WIFEXITED(reply.wait_status) && WEXITSTATUS(reply.wait_status) == 0;
        run.wall_ms = reply.wall_ms;
        run.peak_rss_mib = mib(reply.maxrss_kib);
        run.floor_mib = mib(reply.floor_kib);
        return run;
    }

private:
    struct Reply {
        int32_t started;
        int32_t wait_status;
        double wall_ms;
        int64_t maxrss_kib;
        int64_t floor_kib;
    };

    // The launcher's whole life: a copy of this program at its start, so it never returns into
    // main and leaves with _exit, running none of the parent's exit handlers.
    [[noreturn]] static void serve(int in, int out) {
        const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (;;) {
            uint32_t count = 0;
            if (!read_all(in, &count, sizeof count))
                _exit(0);
            std::vector<std::string> args(count);
            for (std::string& arg : args) {
                uint32_t size = 0;
                if (!read_all(in, &size, sizeof size))
                    _exit(0);
                arg.resize(size);
                if (size > 0 && !read_all(in, arg.data(), size))
                    _exit(0);
            }
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);

            Reply reply{};
            const double start = now_ms();
            const pid_t child = argv.size() > 1 ? fork() : -1;
            if (child == 0) {
                if (null_fd >= 0) {
                    dup2(null_fd, STDIN_FILENO);
                    dup2(null_fd, STDOUT_FILENO);
                    dup2(null_fd, STDERR_FILENO);
                }
                execv(argv[0], argv.data());
                _exit(127);
            }
            if (child > 0) {
                int status = 0;
                rusage usage{};
                pid_t waited;
                while ((waited = wait4(child, &status, 0, &usage)) < 0 && errno == EINTR) {
                }
                reply.wall_ms = now_ms() - start;
                reply.started = waited == child;
                reply.wait_status = status;
                reply.maxrss_kib = usage.ru_maxrss;
            }
            reply.floor_kib = status_kib("VmHWM:");
            if (!write_all(out, &reply, sizeof reply))
                _exit(0);
        }
    }

    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};

// Page sizes in turn, with an occasional rotated page; page 1 is A4 and page 1000 is Letter, the
// two sizes a user meets most.
QList<PageSpec> mixed_pages(int count) {
    const PageSpec sizes[] = {
        {595, 842, 0, {}, {}}, // A4
        {842, 595, 0, {}, {}}, // A4 landscape
        {300, 400, 0, {}, {}}, // small
        {612, 792, 0, {}, {}}, // Letter
    };
    QList<PageSpec> pages;
    pages.reserve(count);
    for (int i = 0; i < count; ++i) {
        PageSpec page = sizes[i % 4];
        if (i % 25 == 12)
            page.rotate = 90;
        pages.append(page);
    }
    return pages;
}

// Pages of one photograph each, different on every page, so that every page decodes and scales
// its own picture as a scanned or photographic document does.
void write_photo_pdf(const QString& path, int count) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    QImage photo(1600, 1200, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int page = 0; page < count; ++page) {
        if (page > 0)
            writer.newPage();
        for (int y = 0; y < photo.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 29);
                row[x] = qRgb((x / 7 + page * 13 + noise) & 255, (y / 5 + page * 7) & 255,
                              ((x + y) / 11 + noise) & 255);
            }
        }
        painter.drawImage(QRectF(20, 20, 555, 416), photo);
        painter.drawImage(QRectF(20, 446, 555, 376), photo.copy(200, 100, 1200, 812));
    }
}

// The program's event loop: the longest single event handled on the user-interface thread.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const double start = now_ms();
        const bool handled = QApplication::notify(receiver, event);
        longest_ms = std::max(longest_ms, now_ms() - start);
        --depth_;
        return handled;
    }
    double longest_ms = 0;

private:
    int depth_ = 0;
};

TimedApplication* timed_app() {
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

// Sees every paint of the viewport: a paint that starts once the pages wanted are drawn shows them.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(PDFViewer& viewer) : viewer_(viewer) { viewer.viewport()->installEventFilter(this); }
    ~PaintWatch() override { viewer_.viewport()->removeEventFilter(this); }
    // Pages in view that must be drawn for a paint to count.
    void want(std::function<bool()> ready) {
        ready_ = std::move(ready);
        painted_ = false;
    }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && ready_ && ready_())
            painted_ = true;
        return false;
    }

private:
    PDFViewer& viewer_;
    std::function<bool()> ready_;
    bool painted_ = false;
};

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pumps the event loop until `done`; false when the limit passes first.
template <class Done> bool pump_until(Done done, int limit_ms = WAIT_LIMIT_MS) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit_ms)
            return false;
        pump();
    }
    return true;
}

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double elapsed_ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// The pages any part of which is inside the viewport.
std::pair<int, int> pages_in_view(const PDFViewer& viewer) {
    const qint64 top = viewer.scroll_position();
    const qint64 bottom = top + viewer.viewport()->height();
    int first = -1;
    int last = -1;
    // Bisection over the column; pages are in order.
    int low = 0;
    int high = viewer.page_count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (viewer.page_top(mid) + viewer.label_size(mid).height() <= top)
            low = mid + 1;
        else
            high = mid;
    }
    first = low;
    for (int i = first; i < viewer.page_count() && viewer.page_top(i) < bottom; ++i)
        last = i;
    return {first, last};
}

// Whether every page in view shows its image at the present zoom: pages whose image lies outside
// the viewport (only a margin in view) count as shown.
bool view_complete(const PDFViewer& viewer) {
    const auto [first, last] = pages_in_view(viewer);
    for (int i = first; i <= last; ++i) {
        const qint64 top = viewer.page_top(i) + 14 - viewer.scroll_position();
        const qint64 bottom = top + viewer.label_size(i).height() - 28;
        const bool image_in_view = bottom > 0 && top < viewer.viewport()->height();
        if (image_in_view && !viewer.page_drawn(i))
            return false;
    }
    return true;
}

// Waits until the view is painted complete; the time it took, or -1.
double until_painted(PDFViewer& viewer, PaintWatch& watch, const QElapsedTimer& clock,
                     int limit_ms = WAIT_LIMIT_MS) {
    watch.want([&] { return view_complete(viewer); });
    viewer.viewport()->update();
    if (!pump_until([&] { return watch.painted(); }, limit_ms))
        return -1;
    return elapsed_ms(clock);
}

// Returns the heap the benchmark itself freed (the documents it wrote) to the system, then
// starts a new peak from the present size.
double reset_peak_memory() {
    malloc_trim(0);
    // Writing 5 to clear_refs resets the peak resident size the kernel reports (VmHWM).
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return mib(status_kib("VmRSS:"));
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

struct Scrolled {
    double seconds = -1;
    double slowest_event_ms = 0;
    double slowest_step_ms = 0;
    double peak_mib = 0;
    double rss_before_mib = 0;
    long steps = 0;
    long pages_seen = 0;
};

// The figures of one scroll through a document, each name beginning with `prefix`.
void print_scrolled(const std::string& prefix, const Scrolled& run) {
    count_figure((prefix + "_pages_seen").c_str(), run.pages_seen);
    figure((prefix + "_slowest_step_ms").c_str(), run.slowest_step_ms);
    figure((prefix + "_slowest_ui_event_ms").c_str(), run.slowest_event_ms);
    figure((prefix + "_rss_before_mib").c_str(), run.rss_before_mib);
    figure((prefix + "_peak_rss_mib").c_str(), run.peak_mib);
}

// Scrolls the whole document a viewport height at a time, each step waiting until the view is
// painted complete, as a reader paging through it would see it.
Scrolled scroll_through(PDFViewer& viewer, PaintWatch& watch) {
    Scrolled result;
    viewer.goto_page(0);
    settle(300);
    result.rss_before_mib = reset_peak_memory();
    QScrollBar* bar = viewer.verticalScrollBar();
    const int step = std::max(1, viewer.viewport()->height());
    std::vector<char> seen(size_t(viewer.page_count()), 0);
    timed_app()->longest_ms = 0;
    QElapsedTimer clock;
    clock.start();
    for (int value = 0;; value += step) {
        QElapsedTimer step_clock;
        step_clock.start();
        const double before = now_ms();
        bar->setValue(std::min(value, bar->maximum()));
        timed_app()->longest_ms = std::max(timed_app()->longest_ms, now_ms() - before);
        if (until_painted(viewer, watch, step_clock) < 0) {
            std::fprintf(stderr, "the view was not painted complete at %d\n", bar->value());
            return result;
        }
        result.slowest_step_ms = std::max(result.slowest_step_ms, elapsed_ms(step_clock));
        const auto [first, last] = pages_in_view(viewer);
        for (int i = first; i <= last; ++i)
            seen[size_t(i)] = 1;
        ++result.steps;
        if (value >= bar->maximum())
            break;
    }
    result.seconds = elapsed_ms(clock) / 1e3;
    result.slowest_event_ms = timed_app()->longest_ms;
    result.peak_mib = mib(status_kib("VmHWM:"));
    result.pages_seen = long(std::count(seen.begin(), seen.end(), 1));
    return result;
}

// The pages of a document scrolled through a viewport at a time at device pixel ratio `ratio`,
// `steps` viewports from the top, each step until the view is painted complete: the time of
// them all, and the device pixels the view holds at the top once it has drawn what it draws ahead.
struct RatioRun {
    double ms = -1;
    qint64 first_pixels = 0;
};

RatioRun scroll_at_ratio(const QString& pdf, double ratio, int steps) {
    RatioRun run;
    PDFViewer viewer;
    viewer.resize(1000, 800);
    viewer.set_pixel_ratio(ratio);
    viewer.show();
    settle(100);
    PaintWatch watch(viewer);
    QElapsedTimer clock;
    clock.start();
    try {
        viewer.load_pdf(pdf);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the page view cannot open the document: %s\n", e.what());
        return run;
    }
    if (until_painted(viewer, watch, clock) < 0)
        return run;
    QScrollBar* bar = viewer.verticalScrollBar();
    for (int step = 1; step <= steps; ++step) {
        bar->setValue(std::min(step * viewer.viewport()->height(), bar->maximum()));
        if (until_painted(viewer, watch, clock) < 0)
            return run;
    }
    run.ms = elapsed_ms(clock);
    viewer.goto_page(0);
    settle(500);
    run.first_pixels = viewer.image_pixels();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    Launcher launcher;
    launcher.start();

    bench::use_offscreen_without_display();
    TimedApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        note("cannot create a temporary folder");
        return 1;
    }
    const QString mutool = bench::reference_tool("mutool", "mupdf-tools");
    // mutool rasterising pages into PAM images written to /dev/null: the view's drawing, no more.
    auto mutool_draw = [&](const QString& pdf, const QString& dpi,
                           const QString& pages) -> std::optional<ChildRun> {
        if (mutool.isEmpty())
            return std::nullopt;
        QStringList argv{mutool, "draw", "-F", "pam", "-o", "/dev/null", "-r", dpi, pdf};
        if (!pages.isEmpty())
            argv << pages;
        std::optional<ChildRun> run = launcher.run(argv);
        if (!run)
            note("mutool could not be started");
        else if (!run->ok)
            std::fprintf(stderr, "mutool draw of %s failed (wait status %d)\n", qPrintable(pdf),
                         run->wait_status);
        return run && run->ok ? run : std::nullopt;
    };

    auto make = [&](const QString& name, int pages) {
        const QString path = dir.filePath(name);
        write_pdf(path, mixed_pages(pages));
        return path;
    };
    // `viewer_bench pixel_ratio` measures the cost of a device pixel ratio of 2 alone.
    const bool ratio_only = QCoreApplication::arguments().contains("pixel_ratio");
    note("writing the documents...");
    std::map<int, QString> documents;
    try {
        for (int pages : {10, 200, 2000, 20000, 100000})
            if (!ratio_only || pages == 200)
                documents[pages] = make(QString("pagine_%1.pdf").arg(pages), pages);
    } catch (const std::exception& e) {
        note(e.what());
        return 1;
    }

    // A HiDPI screen: opening and scrolling 30 viewports of pages at the starting zoom, at a
    // device pixel ratio of 2 against 1, the median of three runs each, beside mutool drawing
    // the same pages at 82.8 and 165.6 dpi. At most 4.5 times the pixels and the time of ratio 1.
    {
        note("drawing at device pixel ratios 1 and 2...");
        constexpr int STEPS = 30;
        std::map<int, std::vector<double>> ms;
        std::map<int, std::vector<double>> pixels;
        for (int run = 0; run < 3; ++run)
            for (int ratio : {1, 2}) {
                const RatioRun r = scroll_at_ratio(documents[200], ratio, STEPS);
                if (r.ms < 0)
                    note("the view was not painted complete at a device pixel ratio");
                ms[ratio].push_back(r.ms);
                pixels[ratio].push_back(double(r.first_pixels));
                settle(100);
            }
        figure("pixel_ratio_1_scroll_30_viewports_ms", median(ms[1]));
        figure("pixel_ratio_2_scroll_30_viewports_ms", median(ms[2]));
        figure("pixel_ratio_2_time_ratio", median(ms[2]) / median(ms[1]));
        count_figure("pixel_ratio_1_page1_pixels", (long long)median(pixels[1]));
        count_figure("pixel_ratio_2_page1_pixels", (long long)median(pixels[2]));
        figure("pixel_ratio_2_pixel_ratio", median(pixels[2]) / median(pixels[1]));
        // The pages a scroll of 30 viewports of 800 pixels passes, about 33 at 939 pixels each.
        if (auto r1 = mutool_draw(documents[200], "82.8", "1-33"))
            if (auto r2 = mutool_draw(documents[200], "165.6", "1-33")) {
                figure("pixel_ratio_mutool_pages_1_33_at_82.8dpi_ms", r1->wall_ms);
                figure("pixel_ratio_mutool_pages_1_33_at_165.6dpi_ms", r2->wall_ms);
                figure("pixel_ratio_mutool_time_ratio", r2->wall_ms / r1->wall_ms);
            }
        if (ratio_only)
            return 0;
    }

    const QString photos = dir.filePath("foto.pdf");
    write_photo_pdf(photos, PHOTO_PAGES);

    // Open until page 1 is painted, at the view's starting zoom 1.15 (82.8 dpi), against mutool
    // drawing page 1 alone; the median of three runs each, every run in a new view.
    for (int pages : {10, 200, 2000, 20000}) {
        std::fprintf(stderr, "opening %d pages...\n", pages);
        std::vector<double> view_ms;
        std::vector<double> returned_ms;
        std::vector<double> mutool_ms;
        std::vector<double> measured_ms;
        std::vector<double> slowest_ms;
        for (int run = 0; run < 3; ++run) {
            PDFViewer viewer;
            viewer.resize(1000, 800);
            viewer.show();
            settle(100);
            PaintWatch watch(viewer);
            QElapsedTimer clock;
            clock.start();
            try {
                viewer.load_pdf(documents[pages]);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the page view cannot open the document: %s\n", e.what());
                return 1;
            }
            returned_ms.push_back(elapsed_ms(clock));
            const double painted = until_painted(viewer, watch, clock);
            if (painted < 0)
                note("page 1 was not painted after opening the document");
            view_ms.push_back(painted);
            // A long document is measured after its first page is painted, in one event.
            timed_app()->longest_ms = 0;
            pump_until([&] { return viewer.geometry_complete(); });
            measured_ms.push_back(elapsed_ms(clock));
            // In the program load_pdf itself runs inside an event (a click, the start-up timer).
            slowest_ms.push_back(std::max(returned_ms.back(), timed_app()->longest_ms));
            if (auto r = mutool_draw(documents[pages], "82.8", "1"))
                mutool_ms.push_back(r->wall_ms);
        }
        const std::string prefix = "open_" + std::to_string(pages) + "_pages";
        figure((prefix + "_page1_painted_ms").c_str(), median(view_ms));
        figure((prefix + "_load_pdf_returned_ms").c_str(), median(returned_ms));
        figure((prefix + "_all_pages_measured_ms").c_str(), median(measured_ms));
        figure((prefix + "_slowest_ui_event_ms").c_str(), median(slowest_ms));
        if (!mutool_ms.empty()) {
            figure((prefix + "_mutool_page1_ms").c_str(), median(mutool_ms));
            figure((prefix + "_ratio").c_str(), median(view_ms) / median(mutool_ms));
        }
        settle(100);
    }

    PDFViewer viewer;
    viewer.resize(1000, 800);
    viewer.show();
    settle(200);
    PaintWatch watch(viewer);
    viewer.load_pdf(documents[PAGES]);
    settle(300);

    // One zoom step to the largest zoom with page 1000 on show, until the view is painted again,
    // against mutool drawing page 1000 alone at that zoom (216 dpi).
    note("zooming at page 1000...");
    viewer.set_zoom(2.85);
    viewer.goto_page(999);
    QElapsedTimer clock;
    clock.start();
    until_painted(viewer, watch, clock);
    settle(300);
    const double rss_before_zoom = reset_peak_memory();
    clock.restart();
    viewer.set_zoom(3.0);
    const double set_zoom_returned_ms = elapsed_ms(clock);
    figure("zoom_step_at_3_painted_ms", until_painted(viewer, watch, clock));
    figure("zoom_step_set_zoom_returned_ms", set_zoom_returned_ms);
    if (auto r = mutool_draw(documents[PAGES], "216", "1000"))
        figure("zoom_step_mutool_page1000_at_216dpi_ms", r->wall_ms);
    figure("zoom_step_rss_before_mib", rss_before_zoom);
    figure("zoom_step_peak_rss_mib", mib(status_kib("VmHWM:")));
    settle(300);

    // Every page through the viewport at zoom 3, against mutool drawing every page at 216 dpi.
    note("scrolling through every page at zoom 3...");
    const Scrolled text = scroll_through(viewer, watch);
    count_figure("scroll_2000_pages_steps", text.steps);
    figure("scroll_2000_pages_at_3_s", text.seconds);
    print_scrolled("scroll_2000_pages", text);
    note("mutool drawing every page at 216 dpi...");
    if (auto r = mutool_draw(documents[PAGES], "216", "")) {
        figure("scroll_2000_pages_mutool_all_pages_at_216dpi_s", r->wall_ms / 1e3);
        figure("scroll_2000_pages_ratio", text.seconds * 1e3 / r->wall_ms);
        figure("scroll_2000_pages_mutool_peak_rss_mib", r->peak_rss_mib);
    }

    // The longest documents: their last page reached by goto_page and by the scroll bar's end,
    // and the peak memory of opening, reaching the end and zooming to 3.0 there.
    for (int pages : {20000, 100000}) {
        std::fprintf(stderr, "reaching the last of %d pages...\n", pages);
        viewer.set_zoom(1.15);
        viewer.close_document();
        settle(200);
        const double rss_before = reset_peak_memory();
        viewer.load_pdf(documents[pages]);
        settle(100);
        const std::string prefix = "last_of_" + std::to_string(pages) + "_pages";
        viewer.goto_page(pages - 1);
        clock.restart();
        const bool by_goto = until_painted(viewer, watch, clock, 10000) >= 0 && viewer.page_drawn(pages - 1);
        count_figure((prefix + "_by_goto_page").c_str(), by_goto);
        viewer.goto_page(0);
        settle(100);
        viewer.verticalScrollBar()->setValue(viewer.verticalScrollBar()->maximum());
        clock.restart();
        const bool by_bar = until_painted(viewer, watch, clock, 10000) >= 0 && viewer.page_drawn(pages - 1);
        count_figure((prefix + "_by_scroll_bar").c_str(), by_bar);
        viewer.set_zoom(3.0);
        viewer.verticalScrollBar()->setValue(viewer.verticalScrollBar()->maximum());
        clock.restart();
        const bool at_3 = until_painted(viewer, watch, clock, 10000) >= 0 && viewer.page_drawn(pages - 1);
        count_figure((prefix + "_by_scroll_bar_at_3").c_str(), at_3);
        figure((prefix + "_column_height_px").c_str(), double(viewer.column_height()));
        figure((prefix + "_rss_before_mib").c_str(), rss_before);
        figure((prefix + "_peak_rss_mib").c_str(), mib(status_kib("VmHWM:")));
    }

    // Photograph pages at the starting zoom: the slowest event while every page is decoded.
    note("scrolling through the photograph pages...");
    viewer.set_zoom(1.15);
    viewer.load_pdf(photos);
    settle(300);
    const Scrolled photo = scroll_through(viewer, watch);
    count_figure("photo_pages", PHOTO_PAGES);
    figure("photo_scroll_s", photo.seconds);
    print_scrolled("photo", photo);
    if (auto r = mutool_draw(photos, "82.8", ""))
        figure("photo_mutool_all_pages_at_82.8dpi_s", r->wall_ms / 1e3);
    return 0;
}
