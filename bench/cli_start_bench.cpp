// The command-line tool's start beside qpdf's: `--version`, `info` of a 3-page file (beside
// `qpdf --show-npages`), and 500 rotations of small files through `xargs -P` as many as there are
// cores. A batch starts the tool once per file, so what a start loads and sets up counts as much as
// the work.

#include "bench/bench_support.h"
#include "tests/support/pdf_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int STARTS = 300;
constexpr int BATCH_FILES = 500;

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One run of `words` with its standard output discarded, in milliseconds from the spawn to its
// end; negative when it could not start or did not end with 0. Spawned directly, so that the
// figure is the program's own start and not a toolkit's process machinery.
double start_ms(const QStringList& words) {
    std::vector<QByteArray> bytes;
    for (const QString& word : words)
        bytes.push_back(QFile::encodeName(word));
    std::vector<char*> argv;
    for (QByteArray& word : bytes)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double start = now_ms();
    pid_t child = -1;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return now_ms() - start;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? -1 : times[times.size() / 2];
}

// The median start of each of `commands`, run in turn STARTS times so that the machine's other
// work weighs on all of them alike; -1 for a command that failed once.
std::vector<double> medians_in_turn(const std::vector<QStringList>& commands) {
    std::vector<std::vector<double>> times(commands.size());
    std::vector<bool> failed(commands.size(), false);
    for (int round = 0; round < STARTS; ++round)
        for (size_t i = 0; i < commands.size(); ++i) {
            const double t = failed[i] ? -1 : start_ms(commands[i]);
            if (t < 0)
                failed[i] = true;
            else
                times[i].push_back(t);
        }
    std::vector<double> result;
    for (size_t i = 0; i < commands.size(); ++i)
        result.push_back(failed[i] ? -1 : median(times[i]));
    return result;
}

// Two decimals: the goal is a ratio of 1.2.
void ratio_figure(const char* name, double ours, double theirs) {
    if (ours > 0 && theirs > 0) {
        std::printf("%s: %.2f\n", name, ours / theirs);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString cli = QCoreApplication::applicationDirPath() + "/../zelkora-pdf";
    const QString qpdf = bench::reference_tool("qpdf", "qpdf");
    const QString three = dir.filePath("three.pdf");
    {
        const QByteArray pdf = build_pdf(pages_of(3));
        QFile file(three);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            return 1;
    }

    std::vector<QStringList> commands = {{cli, "--version"}, {cli, "info", three}};
    if (!qpdf.isEmpty())
        commands.insert(commands.end(), {{qpdf, "--version"}, {qpdf, "--show-npages", three}});
    const std::vector<double> starts = medians_in_turn(commands);
    bench::count_figure("starts_each", STARTS);
    bench::figure("version_ms", starts[0]);
    bench::figure("info_3_pages_ms", starts[1]);
    if (!qpdf.isEmpty()) {
        bench::figure("qpdf_version_ms", starts[2]);
        bench::figure("qpdf_show_npages_ms", starts[3]);
        ratio_figure("version_over_qpdf", starts[0], starts[2]);
        ratio_figure("info_over_qpdf", starts[1], starts[3]);
    }

    const QString in = dir.filePath("in"), ours = dir.filePath("ours"), theirs = dir.filePath("qpdf");
    QDir().mkpath(in);
    QDir().mkpath(ours);
    QDir().mkpath(theirs);
    const QByteArray small = build_pdf(pages_of(3));
    for (int i = 0; i < BATCH_FILES; ++i) {
        QFile file(QDir(in).filePath(QString("f%1.pdf").arg(i, 4, 10, QChar('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(small) != small.size())
            return 1;
    }
    const QString jobs = QString::number(QThread::idealThreadCount());
    const QString list = QString("cd '%1' && ls *.pdf | xargs -P %2 -I{} ").arg(in, jobs);
    const auto batch_ms = [&](const QString& command) {
        return bench::tool_ms("sh", {"-c", list + command});
    };
    bench::count_figure("batch_files", BATCH_FILES);
    bench::count_figure("batch_processes", QThread::idealThreadCount());
    double ours_ms = -1, theirs_ms = -1;
    // In turn, best of three each, for the same reason as the starts.
    for (int run = 0; run < 3; ++run) {
        const double o = batch_ms(QString("'%1' rotate {} --angle 90 -o '%2/{}'").arg(cli, ours));
        if (o >= 0 && (ours_ms < 0 || o < ours_ms))
            ours_ms = o;
        if (qpdf.isEmpty())
            continue;
        const double t = batch_ms(QString("'%1' --rotate=+90 {} '%2/{}'").arg(qpdf, theirs));
        if (t >= 0 && (theirs_ms < 0 || t < theirs_ms))
            theirs_ms = t;
    }
    bench::figure("batch_rotate_ms", ours_ms);
    if (!qpdf.isEmpty()) {
        bench::figure("batch_qpdf_rotate_ms", theirs_ms);
        ratio_figure("batch_rotate_over_qpdf", ours_ms, theirs_ms);
    }
    return 0;
}
