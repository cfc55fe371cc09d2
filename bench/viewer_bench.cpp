// Measures the page view on a long document of mixed page sizes, each figure beside MuPDF's own
// `mutool draw` doing the same work on the same file, so a slow figure can be told apart from a
// slow machine. Prints one `name: value` line per figure on standard output; progress and
// problems go to standard error.

#include "tests/support/pdf_builder.h"
#include "view/page_label.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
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
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int PAGES = 2000;
constexpr int WAIT_LIMIT_MS = 30000;

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A "Vm...:" field of /proc/self/status in KiB, or -1.
long status_kib(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0) {
            value = std::strtol(line + n, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

double mib(long kib) {
    return double(kib) / 1024.0;
}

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

void figure(const char* name, double value) {
    std::printf("%s: %.1f\n", name, value);
    std::fflush(stdout);
}

void count_figure(const char* name, long value) {
    std::printf("%s: %ld\n", name, value);
    std::fflush(stdout);
}

void note(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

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

bool has_image(const PDFViewer& viewer, int index) {
    const PageLabel* label = viewer.page_labels().value(index);
    return label && !label->pixmap().isNull();
}

// One pass of the event loop as the program's own loop makes it between user actions. Labels the
// view drops are deleted later; outside a running loop Qt defers that to a loop that never comes,
// so the old labels and their images would pile up here as they never do in the program.
void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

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

// Lets the event loop run on its own for a while, so the next figure starts from a quiet view.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double elapsed_ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// The page whose label covers the top edge of the viewport, from 0.
int page_at_top(const PDFViewer& viewer) {
    const int top = viewer.verticalScrollBar()->value();
    const QList<PageLabel*>& labels = viewer.page_labels();
    const auto it = std::partition_point(labels.cbegin(), labels.cend(),
                                         [&](PageLabel* label) { return label->geometry().bottom() < top; });
    return it == labels.cend() ? -1 : (*it)->page_index();
}

// Pages whose frame starts before the previous page's frame ends: none, unless the column is
// squeezed somewhere (Qt's box layouts, for one, cannot grow past 524,287 pixels).
long overlapping_pages(const PDFViewer& viewer) {
    const QList<PageLabel*>& labels = viewer.page_labels();
    long count = 0;
    for (int i = 1; i < labels.size(); ++i)
        count += labels[i]->geometry().top() <= labels[i - 1]->geometry().bottom();
    return count;
}

} // namespace

int main(int argc, char** argv) {
    Launcher launcher;
    launcher.start();

    // Headless machines (make bench over ssh, CI) have no display to open.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        note("cannot create a temporary folder");
        return 1;
    }
    const QString pdf = dir.filePath("pagine.pdf");
    try {
        write_pdf(pdf, mixed_pages(PAGES));
    } catch (const std::exception& e) {
        note(e.what());
        return 1;
    }
    count_figure("pages", PAGES);

    const QString mutool = QStandardPaths::findExecutable("mutool");
    if (mutool.isEmpty())
        note("mutool not found (Debian package mupdf-tools): printing the page view's figures only");
    auto mutool_draw = [&](const QStringList& args) -> std::optional<ChildRun> {
        if (mutool.isEmpty())
            return std::nullopt;
        std::optional<ChildRun> run = launcher.run(QStringList{mutool, "draw"} + args);
        if (!run)
            note("mutool could not be started");
        else if (!run->ok)
            std::fprintf(stderr, "mutool draw %s failed (wait status %d)\n", qPrintable(args.join(' ')),
                         run->wait_status);
        return run && run->ok ? run : std::nullopt;
    };

    PDFViewer viewer;
    viewer.resize(1000, 800);
    viewer.show();
    settle(200);

    // Opening the document until its first page is on show, against mutool drawing page 1 alone at
    // the view's starting zoom (1.15 × 72 dpi ≈ 83 dpi).
    note("opening the document...");
    QElapsedTimer clock;
    clock.start();
    try {
        viewer.load_pdf(pdf);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the page view cannot open the document: %s\n", e.what());
        return 1;
    }
    const double load_returned_ms = elapsed_ms(clock);
    if (pump_until([&] { return has_image(viewer, 0); }))
        figure("first_page_visible_ms", elapsed_ms(clock));
    else
        note("page 1 was not drawn after opening the document");
    figure("load_pdf_returned_ms", load_returned_ms);
    pump();
    count_figure("overlapping_pages_at_load", overlapping_pages(viewer));
    if (viewer.page_count() != PAGES)
        std::fprintf(stderr, "the page view counts %d pages\n", viewer.page_count());
    if (auto run = mutool_draw({"-o", dir.filePath("p1.png"), "-r", "83", pdf, "1"}))
        figure("mutool_page1_ms", run->wall_ms);
    settle(300);

    // One zoom step to the largest zoom with page 1000 on show, against mutool drawing page 1000
    // alone at that zoom (3 × 72 = 216 dpi). The view keeps its scroll offset through a zoom, so
    // the step is done when the page then at the top of the view is drawn.
    note("zooming at page 1000...");
    viewer.set_zoom(2.85);
    viewer.goto_page(999);
    if (!pump_until([&] { return has_image(viewer, 999); }))
        note("page 1000 was not drawn at zoom 2.85 after scrolling to it");
    settle(300);
    clock.restart();
    viewer.set_zoom(3.0);
    const double set_zoom_returned_ms = elapsed_ms(clock);
    if (pump_until([&] { return has_image(viewer, page_at_top(viewer)); }, 10000)) {
        figure("zoom_step_at_3_ms", elapsed_ms(clock));
    } else {
        std::fprintf(stderr, "page %d, at the top, was not drawn within 10 s of the zoom step\n",
                     page_at_top(viewer) + 1);
    }
    figure("set_zoom_returned_ms", set_zoom_returned_ms);
    count_figure("page_at_top_after_zoom", page_at_top(viewer) + 1);
    count_figure("overlapping_pages_at_3", overlapping_pages(viewer));
    if (auto run = mutool_draw({"-r", "216", "-o", dir.filePath("p.png"), pdf, "1000"}))
        figure("mutool_page1000_at_3_ms", run->wall_ms);
    settle(300);

    // Every page through the viewport at zoom 3, a viewport height at a time, against mutool
    // drawing every page at 216 dpi. mutool 1.21 knows no "null" output format, and without -o
    // it skips rasterising altogether; "-s 5" makes it draw each page into a pixmap and checksum
    // it, close to the view's own work without encoding or disk writes.
    note("scrolling through every page at zoom 3...");
    viewer.goto_page(0);
    settle(300);
    const double rss_before_mib = mib(status_kib("VmRSS:"));
    const double peak_before_mib = mib(status_kib("VmHWM:"));
    QScrollBar* bar = viewer.verticalScrollBar();
    const int step = std::max(1, viewer.viewport()->height());
    std::vector<char> drawn(size_t(viewer.page_count()), 0);
    int held_most = 0;
    long steps = 0;
    long blank_steps = 0; // nothing of any page in the viewport
    double rss_quarters[4] = {0, 0, 0, 0};
    double counting_ms = 0;
    clock.restart();
    for (int value = 0;; value += step) {
        bar->setValue(std::min(value, bar->maximum()));
        pump();

        // Counting is the benchmark's own work, kept out of the scrolling time.
        const double count_start = now_ms();
        int held = 0;
        bool page_in_view = false;
        const int view_top = bar->value();
        const int view_bottom = view_top + step - 1;
        const QList<PageLabel*>& labels = viewer.page_labels();
        for (int i = 0; i < labels.size(); ++i) {
            const QRect frame = labels[i]->geometry();
            page_in_view = page_in_view || (frame.bottom() >= view_top && frame.top() <= view_bottom);
            if (!labels[i]->pixmap().isNull()) {
                drawn[size_t(i)] = 1;
                ++held;
            }
        }
        held_most = std::max(held_most, held);
        ++steps;
        blank_steps += !page_in_view;
        const int quarter = bar->maximum() > 0 ? int(4LL * bar->value() / bar->maximum()) : 4;
        for (int q = 0; q < std::min(quarter, 4); ++q)
            if (rss_quarters[q] == 0)
                rss_quarters[q] = mib(status_kib("VmRSS:"));
        counting_ms += now_ms() - count_start;

        if (value >= bar->maximum())
            break;
    }
    const double scroll_ms = elapsed_ms(clock) - counting_ms;
    const long pages_drawn = long(std::count(drawn.begin(), drawn.end(), 1));
    if (pages_drawn < viewer.page_count()) {
        std::fprintf(stderr, "pages never drawn while scrolling:");
        int listed = 0;
        for (size_t i = 0; i < drawn.size() && listed < 20; ++i)
            if (!drawn[i]) {
                std::fprintf(stderr, " %zu", i + 1);
                ++listed;
            }
        std::fprintf(stderr, "%s\n", pages_drawn + listed < viewer.page_count() ? " ..." : "");
    }
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    count_figure("pages_drawn_while_scrolling", pages_drawn);
    count_figure("most_pages_held_at_once", held_most);
    count_figure("scroll_steps", steps);
    count_figure("scroll_steps_showing_no_page", blank_steps);
    figure("scroll_all_pages_at_3_s", scroll_ms / 1e3);
    figure("rss_before_scroll_mib", rss_before_mib);
    figure("peak_rss_before_scroll_mib", peak_before_mib);
    figure("rss_at_25pct_scroll_mib", rss_quarters[0]);
    figure("rss_at_50pct_scroll_mib", rss_quarters[1]);
    figure("rss_at_75pct_scroll_mib", rss_quarters[2]);
    figure("rss_at_end_of_scroll_mib", mib(status_kib("VmRSS:")));
    figure("peak_rss_mib", mib(self.ru_maxrss));
    if (!mutool.isEmpty())
        note("mutool drawing every page at 216 dpi...");
    if (auto run = mutool_draw({"-r", "216", "-s", "5", pdf})) {
        figure("mutool_all_pages_at_3_s", run->wall_ms / 1e3);
        figure("mutool_peak_rss_mib", run->peak_rss_mib);
        std::fprintf(stderr, "(mutool's launcher peaked at %.1f MiB, the lowest figure a child can report)\n",
                     run->floor_mib);
        if (run->peak_rss_mib <= run->floor_mib)
            note("mutool's peak is no higher than its launcher's own: the figure only bounds it");
    }
    return 0;
}
