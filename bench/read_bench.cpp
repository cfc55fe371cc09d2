// Measures text search and printing, each beside MuPDF's own `mutool draw` on the same file:
// searching a 2,000-page document for a word found on every tenth page against mutool extracting
// the text of every page, and printing 100 pages to a PDF file through QPrinter at its high
// resolution against mutool rendering the same pages at the print scale; and the command line's
// `zelkora-pdf search` of a 16,000-page document against `pdftotext` of the same file. Prints one
// `name: value` line per figure on standard output; progress and problems go to standard error.

#include "bench/bench_support.h"
#include "engine/document.h"
#include "engine/text_search.h"
#include "view/print_job.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <thread>

using bench::note;

namespace {

constexpr int SEARCH_PAGES = 2000;
constexpr int PRINT_PAGES = 100;
constexpr int CLI_SEARCH_PAGES = 16000;
constexpr int CLI_RUNS = 3;
constexpr int RUNS = 5;
const QString WORD = QStringLiteral("segnalibro");

// The wall time of `mutool draw` with `args`, its output discarded; none when it cannot run.
std::optional<double> mutool_draw_ms(const QString& mutool, const QStringList& args) {
    if (mutool.isEmpty())
        return std::nullopt;
    const double ms = bench::tool_ms(mutool, QStringList{"draw"} + args);
    if (ms < 0)
        return std::nullopt;
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        note("cannot create a temporary folder");
        return 1;
    }
    const QString mutool = bench::reference_tool("mutool", "mupdf-tools");

    const QString search_pdf = dir.filePath("cerca.pdf");
    const QString print_pdf = dir.filePath("stampa.pdf");
    try {
        QList<PageSpec> pages = bench::mixed_pages(SEARCH_PAGES);
        for (int i = 0; i < pages.size(); i += 10)
            pages[i].text = "Riga con la parola " + WORD;
        write_pdf(search_pdf, pages);
        write_pdf(print_pdf, bench::mixed_pages(PRINT_PAGES));
    } catch (const std::exception& e) {
        note(e.what());
        return 1;
    }

    // The search as the program runs it: open the file, then search every page. mutool opens the
    // same file and extracts the text of every page, the work the page search builds on. The two
    // run in turn several times and the quickest run of each counts, so that other work on the
    // machine weighs less on the comparison.
    note("searching...");
    bench::count_figure("search_pages", SEARCH_PAGES);
    try {
        double search_ms = -1, one_thread_ms = -1, two_threads_ms = -1;
        double mutool_ms = -1;
        long hits = 0;
        const auto best = [](double& kept, double ms) { kept = kept < 0 ? ms : std::min(kept, ms); };
        // On every core (as the window and the command line search), then on one and on two.
        const auto timed = [&](int threads) {
            QElapsedTimer clock;
            clock.start();
            const engine::Document doc = engine::Document::open(search_pdf);
            hits = engine::find_text_pages(doc, search_pdf, {}, WORD, {}, threads).size();
            return bench::elapsed_ms(clock);
        };
        for (int run = 0; run < RUNS; ++run) {
            best(search_ms, timed(0));
            best(one_thread_ms, timed(1));
            best(two_threads_ms, timed(2));
            if (auto mutool_run = mutool_draw_ms(mutool, {"-F", "txt", "-o", "/dev/null", search_pdf}))
                mutool_ms = mutool_ms < 0 ? *mutool_run : std::min(mutool_ms, *mutool_run);
        }
        bench::count_figure("search_runs", RUNS);
        bench::count_figure("search_hits", hits);
        bench::count_figure("search_threads", std::max(1u, std::thread::hardware_concurrency()));
        bench::figure("search_ms", search_ms);
        bench::figure("search_one_thread_ms", one_thread_ms);
        bench::figure("search_two_threads_ms", two_threads_ms);
        if (mutool_ms > 0) {
            bench::figure("mutool_txt_ms", mutool_ms);
            std::printf("search_to_mutool_ratio: %.2f\n", search_ms / mutool_ms);
            std::printf("search_two_threads_to_mutool_ratio: %.2f\n", two_threads_ms / mutool_ms);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "search failed: %s\n", e.what());
        return 1;
    }

    // The command line's search of every page of a long document, as a user runs it (a process that
    // opens the file, searches and prints the pages found), beside pdftotext writing the text of
    // every page of the same file; the quickest of a few runs of each, taken in turn.
    note("searching from the command line...");
    {
        const QString long_pdf = dir.filePath("lungo.pdf");
        try {
            QList<PageSpec> pages = bench::mixed_pages(CLI_SEARCH_PAGES);
            for (int i = 0; i < pages.size(); i += 10)
                pages[i].text = "Riga con la parola " + WORD;
            write_pdf(long_pdf, pages);
        } catch (const std::exception& e) {
            note(e.what());
            return 1;
        }
        const QString cli = QCoreApplication::applicationDirPath() + "/../zelkora-pdf";
        const QString pdftotext = bench::reference_tool("pdftotext", "poppler-utils");
        double cli_ms = -1;
        double pdftotext_ms = -1;
        for (int run = 0; run < CLI_RUNS; ++run) {
            const double ms = bench::tool_ms(cli, {"search", long_pdf, WORD});
            if (ms >= 0)
                cli_ms = cli_ms < 0 ? ms : std::min(cli_ms, ms);
            if (!pdftotext.isEmpty()) {
                const double theirs = bench::tool_ms(pdftotext, {long_pdf, "/dev/null"});
                if (theirs >= 0)
                    pdftotext_ms = pdftotext_ms < 0 ? theirs : std::min(pdftotext_ms, theirs);
            }
        }
        bench::count_figure("cli_search_pages", CLI_SEARCH_PAGES);
        bench::figure("cli_search_ms", cli_ms);
        if (pdftotext_ms > 0) {
            bench::figure("pdftotext_ms", pdftotext_ms);
            if (cli_ms > 0)
                std::printf("cli_search_to_pdftotext_ratio: %.2f\n", cli_ms / pdftotext_ms);
        }
    }

    // Printing 100 pages to a PDF file at the printer's high resolution (1,200 dpi), with the
    // peak memory of the job alone; mutool renders the same pages at the print scale (144 dpi)
    // and checksums them, the rendering share of the job without the printer's encoding.
    note("printing...");
    bench::count_figure("print_pages", PRINT_PAGES);
    try {
        const engine::Document doc = engine::Document::open(print_pdf);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("stampato.pdf"));
        printer.setDocName("stampa.pdf");
        bench::count_figure("print_resolution_dpi", printer.resolution());
        const double rss_before = bench::mib(bench::status_kib("VmRSS:"));
        const bool peak_reset = bench::reset_peak();
        QElapsedTimer clock;
        clock.start();
        view::print_document(doc, printer);
        const double print_ms = bench::elapsed_ms(clock);
        bench::figure("print_s", print_ms / 1e3);
        bench::figure("print_rss_before_mib", rss_before);
        if (peak_reset)
            bench::figure("print_peak_rss_mib", bench::mib(bench::status_kib("VmHWM:")));
        else
            note("the peak memory of the job cannot be told apart from the run's (no /proc/self/clear_refs)");
        bench::figure("print_output_mib",
                      double(QFileInfo(dir.filePath("stampato.pdf")).size()) / (1024.0 * 1024.0));
        if (auto ms =
                mutool_draw_ms(mutool, {"-r", "144", "-s", "5", print_pdf, QString("1-%1").arg(PRINT_PAGES)}))
            bench::figure("mutool_render_144dpi_s", *ms / 1e3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "printing failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
