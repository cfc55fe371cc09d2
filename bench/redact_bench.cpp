// "Oscura testo…" of a word on every page of a 2,000-page document, through the functions the
// window calls: the marks placed and written (the find bar's search, a mark over each place), then
// applied and the document written anew, each beside `qpdf in out` on the same file, the floor of a
// whole-file rewrite. Best of three runs each.
// Prints one `name: value` line per figure on standard output; problems go to standard error.

#include "bench/bench_support.h"
#include "engine/document.h"
#include "ops/redact.h"
#include "tests/support/pdf_builder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

// Applying filters every page's content anew (about a millisecond a page): 20,000 pages would keep
// the benchmark for minutes.
constexpr int PAGES = 2000;
constexpr int RUNS = 3;
const QString WORD = QStringLiteral("Riservato");

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath("lungo.pdf");
    QList<PageSpec> pages = bench::mixed_pages(PAGES);
    for (PageSpec& page : pages)
        page.text = "Dato " + WORD + " da togliere";
    write_pdf(source, pages);
    std::printf("pages: %d\n", PAGES);
    try {
        const QString marked = dir.filePath("segnato.pdf");
        int places = 0;
        const double mark = bench::best_of(RUNS, [&] {
            return bench::time_ms([&] {
                engine::Document doc = engine::Document::open(source);
                places = ops::write_text_marks(doc, source, {}, WORD, marked);
            });
        });
        bench::count_figure("redact_marks", places);
        bench::figure("redact_mark_ms", mark);
        const QString applied = dir.filePath("oscurato.pdf");
        const double apply = bench::best_of(RUNS, [&] {
            return bench::time_ms([&] {
                engine::Document doc = engine::Document::open(marked);
                ops::write_redactions(doc, false, applied);
            });
        });
        bench::figure("redact_apply_ms", apply);
        const QString qpdf = bench::reference_tool("qpdf", "qpdf");
        if (!qpdf.isEmpty()) {
            const double floor = bench::best_of(RUNS, [&] {
                return bench::tool_ms(qpdf, {source, dir.filePath("copia.pdf")});
            });
            bench::figure("qpdf_rewrite_floor_ms", floor);
            if (floor > 0)
                bench::figure("redact_apply_over_qpdf_rewrite", apply / floor);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "redact_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
