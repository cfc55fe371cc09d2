// Measures text search and printing, each beside MuPDF's own `mutool draw` on the same file:
// searching a 2,000-page document for a word found on every tenth page against mutool extracting
// the text of every page, and printing 100 pages to a PDF file through QPrinter at its high
// resolution against mutool rendering the same pages at the print scale. Prints one
// `name: value` line per figure on standard output; progress and problems go to standard error.

#include "engine/document.h"
#include "tests/support/pdf_builder.h"
#include "view/print_job.h"
#include "view/text_search.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

namespace {

constexpr int SEARCH_PAGES = 2000;
constexpr int PRINT_PAGES = 100;
constexpr int RUNS = 5;
const QString WORD = QStringLiteral("segnalibro");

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

// Lets the next VmHWM reading be the peak from now on rather than since the start.
bool reset_peak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool written = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && written;
}

double mib(long kib) {
    return double(kib) / 1024.0;
}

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

double elapsed_ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// The wall time of `mutool draw` with `args`, its output discarded; none when it cannot run.
std::optional<double> mutool_draw_ms(const QString& mutool, const QStringList& args) {
    if (mutool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(mutool, QStringList{"draw"} + args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "mutool draw %s failed\n", qPrintable(args.join(' ')));
        return std::nullopt;
    }
    return elapsed_ms(clock);
}

// Page sizes in turn: A4, A4 landscape, a small page and Letter.
QList<PageSpec> mixed_pages(int count) {
    const PageSpec sizes[] = {
        {595, 842, 0, {}, {}}, {842, 595, 0, {}, {}}, {300, 400, 0, {}, {}}, {612, 792, 0, {}, {}}};
    QList<PageSpec> pages;
    for (int i = 0; i < count; ++i)
        pages.append(sizes[i % 4]);
    return pages;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        note("cannot create a temporary folder");
        return 1;
    }
    const QString mutool = QStandardPaths::findExecutable("mutool");
    if (mutool.isEmpty())
        note("mutool not found (Debian package mupdf-tools): printing the program's figures only");

    const QString search_pdf = dir.filePath("cerca.pdf");
    const QString print_pdf = dir.filePath("stampa.pdf");
    try {
        QList<PageSpec> pages = mixed_pages(SEARCH_PAGES);
        for (int i = 0; i < pages.size(); i += 10)
            pages[i].text = "Riga con la parola " + WORD;
        write_pdf(search_pdf, pages);
        write_pdf(print_pdf, mixed_pages(PRINT_PAGES));
    } catch (const std::exception& e) {
        note(e.what());
        return 1;
    }

    // The search as the program runs it: open the file, then search every page. mutool opens the
    // same file and extracts the text of every page, the work the page search builds on. The two
    // run in turn several times and the quickest run of each counts, so that other work on the
    // machine weighs less on the comparison.
    note("searching...");
    count_figure("search_pages", SEARCH_PAGES);
    try {
        double search_ms = -1;
        double mutool_ms = -1;
        long hits = 0;
        for (int run = 0; run < RUNS; ++run) {
            QElapsedTimer clock;
            clock.start();
            const engine::Document doc = engine::Document::open(search_pdf);
            hits = find_text_pages(doc, WORD).size();
            const double ms = elapsed_ms(clock);
            search_ms = search_ms < 0 ? ms : std::min(search_ms, ms);
            if (auto mutool_run = mutool_draw_ms(mutool, {"-F", "txt", "-o", "/dev/null", search_pdf}))
                mutool_ms = mutool_ms < 0 ? *mutool_run : std::min(mutool_ms, *mutool_run);
        }
        count_figure("search_runs", RUNS);
        count_figure("search_hits", hits);
        figure("search_ms", search_ms);
        if (mutool_ms > 0) {
            figure("mutool_txt_ms", mutool_ms);
            std::printf("search_to_mutool_ratio: %.2f\n", search_ms / mutool_ms);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "search failed: %s\n", e.what());
        return 1;
    }

    // Printing 100 pages to a PDF file at the printer's high resolution (1,200 dpi), with the
    // peak memory of the job alone; mutool renders the same pages at the print scale (144 dpi)
    // and checksums them, the rendering share of the job without the printer's encoding.
    note("printing...");
    count_figure("print_pages", PRINT_PAGES);
    try {
        const engine::Document doc = engine::Document::open(print_pdf);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("stampato.pdf"));
        printer.setDocName("stampa.pdf");
        count_figure("print_resolution_dpi", printer.resolution());
        const double rss_before = mib(status_kib("VmRSS:"));
        const bool peak_reset = reset_peak();
        QElapsedTimer clock;
        clock.start();
        print_document(doc, printer);
        const double print_ms = elapsed_ms(clock);
        figure("print_s", print_ms / 1e3);
        figure("print_rss_before_mib", rss_before);
        if (peak_reset)
            figure("print_peak_rss_mib", mib(status_kib("VmHWM:")));
        else
            note("the peak memory of the job cannot be told apart from the run's (no /proc/self/clear_refs)");
        figure("print_output_mib",
               double(QFileInfo(dir.filePath("stampato.pdf")).size()) / (1024.0 * 1024.0));
        if (auto ms =
                mutool_draw_ms(mutool, {"-r", "144", "-s", "5", print_pdf, QString("1-%1").arg(PRINT_PAGES)}))
            figure("mutool_render_144dpi_s", *ms / 1e3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "printing failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
