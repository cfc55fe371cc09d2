/*
 * Times outside tools, reads this process's memory from the system, builds page lists for test
 * documents and prints results. Figures go to standard output while notes and failures go to
 * standard error, so the figures can be collected on their own. Failed measurements come back as
 * -1, which best_of passes over when it picks the quickest run.
 */
#include "bench/bench_support.h"

#include <QProcess>
#include <QStandardPaths>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace bench {

namespace {

constexpr int TOOL_LIMIT_MS = 600'000;

} // namespace

double elapsed_ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

double tool_ms(const QString& program, const QStringList& arguments, ToolErrors errors) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        std::fprintf(stderr, "%s not found (scripts/setup bench)\n", qPrintable(program));
        return -1;
    }
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    if (errors == ToolErrors::Discard)
        process.setStandardErrorFile(QProcess::nullDevice());
    else
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    // The lookup on PATH is done before the clock starts, but launching the process is part of the
    // measured time.
    clock.start();
    process.start(path, arguments);
    // A nonzero exit code counts as failure just as a crash does. After a timeout the tool is
    // still running, and the QProcess destructor kills it on return.
    if (!process.waitForStarted() || !process.waitForFinished(TOOL_LIMIT_MS) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(arguments.join(' ')));
        return -1;
    }
    return elapsed_ms(clock);
}

long status_kib(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0) {
            // strtol skips the blanks before the number and stops at the unit, so "VmHWM:" on a
            // line "VmHWM:   2048 kB" gives 2048. The field needs its colon: without it the parse
            // would stop there and give 0.
            value = std::strtol(line + n, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

bool reset_peak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool written = std::fputs("5", f) >= 0;
    // The text is buffered, so the kernel may refuse it only at fclose, whose result therefore
    // counts too. Closing comes first in the condition so that it happens even when fputs failed.
    return std::fclose(f) == 0 && written;
}

double mib(long kib) {
    return double(kib) / 1024.0;
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, hence the single division.
    return double(usage.ru_maxrss) / 1024.0;
}

QList<PageSpec> mixed_pages(int count) {
    const PageSpec sizes[] = {
        {595, 842, 0, {}, {}}, {842, 595, 0, {}, {}}, {300, 400, 0, {}, {}}, {612, 792, 0, {}, {}}};
    QList<PageSpec> pages;
    pages.reserve(count);
    for (int i = 0; i < count; ++i)
        pages.append(sizes[i % 4]);
    return pages;
}

QList<PageSpec> letter_with_landscape(int count) {
    QList<PageSpec> pages = pages_of(count);
    // With a count of 7, pages 0, 3 and 6 turn landscape.
    for (int i = 0; i < count; i += 3)
        pages[i] = PageSpec{842, 595};
    return pages;
}

void use_offscreen_without_display() {
    // A platform already chosen by the user is kept, and a variable set to empty text counts as
    // unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void note(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

QString reference_tool(const QString& program, const QString& package) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        note(qPrintable(QString("%1 not found (Debian package %2, scripts/setup bench): printing the "
                                "program's own figures only")
                            .arg(program, package)));
    return path;
}

void figure(const char* name, double value) {
    std::printf("%s: %.1f\n", name, value);
    // Flushed line by line, so figures already measured reach a pipe even if a later step ends the
    // program abruptly.
    std::fflush(stdout);
}

void count_figure(const char* name, long long value) {
    std::printf("%s: %lld\n", name, value);
    std::fflush(stdout);
}

} // namespace bench
