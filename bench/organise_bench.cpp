// Measures organising a 20,000-page document: deleting 1,000 scattered pages and moving them to the
// start, beside `qpdf --pages` doing the same and beside turning those pages (ours and qpdf's
// --rotate). Each figure is the best of a few runs of one whole job: open, change, write.

#include "bench/bench_support.h"
#include "engine/document.h"
#include "ops/page_organiser.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace {

// Times three jobs on one generated document, deleting, moving and turning the same scattered
// pages, each followed by qpdf's equivalent when that tool is found. The selection exists in two
// forms that must agree: 0-based indexes for the ops functions and 1-based range text for qpdf.
// Both are prepared before timing starts.
constexpr int PAGES = 20000;
constexpr int CHOSEN = 1000;
constexpr int RUNS = 3;

// Every run opens the source again, so opening is part of the time and no run starts from a
// document already changed. Exceptions are caught inside the run and become -1, as main has no
// handler of its own.
double ours(const QString& source, const std::function<void(engine::Document&)>& work) {
    return bench::best_of(RUNS, [&] {
        try {
            return bench::time_ms([&] {
                engine::Document doc = engine::Document::open(source);
                work(doc);
            });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            return -1.0;
        }
    });
}

double theirs(const QStringList& arguments) {
    return bench::best_of(RUNS, [&] { return bench::tool_ms("qpdf", arguments); });
}

// 1-based page ranges of every page of `count` for which `keep` holds, "1-19,21-39,…".
QString ranges(int count, const std::function<bool(int)>& keep) {
    QStringList items;
    for (int first = 1; first <= count; ++first) {
        if (!keep(first))
            continue;
        int last = first;
        // The bound is tested first, so keep is not asked about a page past count.
        while (last + 1 <= count && keep(last + 1))
            ++last;
        items << (first == last ? QString::number(first) : QString("%1-%2").arg(first).arg(last));
        // Skips the run just written. With count 60 and multiples of 20 left out, the result is
        // "1-19,21-39,41-59"; if no page is kept it is an empty string.
        first = last;
    }
    return items.join(',');
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its display platform when
    // constructed.
    bench::use_offscreen_without_display();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("long.pdf");
    write_pdf(pdf, bench::mixed_pages(PAGES));
    std::printf("pages: %d\nchosen: %d\n", PAGES, CHOSEN);

    // Every twentieth page.
    std::vector<int> chosen;
    // The step is 20000 / 1000 = 20, giving indexes 19, 39, … 19999, exactly 1000 of them. CHOSEN
    // must divide PAGES: 3000 would give a step of 6 and 3333 pages.
    for (int i = PAGES / CHOSEN - 1; i < PAGES; i += PAGES / CHOSEN)
        chosen.push_back(i);
    // Takes 1-based numbers, so page 20 here is index 19 in chosen.
    const auto is_chosen = [](int page) { return page % (PAGES / CHOSEN) == 0; };
    const QString chosen_pages = ranges(PAGES, is_chosen);
    const QString other_pages = ranges(PAGES, [&](int page) { return !is_chosen(page); });
    const bool have_qpdf = !bench::reference_tool("qpdf", "qpdf").isEmpty();

    bench::figure("delete_1000_ms", ours(pdf, [&](engine::Document& doc) {
                      ops::delete_pages(doc, chosen, dir.filePath("deleted.pdf"));
                  }));
    if (have_qpdf)
        bench::figure("qpdf_pages_delete_1000_ms", theirs({"--empty", "--pages", pdf, other_pages, "--",
                                                           dir.filePath("qpdf_deleted.pdf")}));

    bench::figure("move_1000_to_start_ms", ours(pdf, [&](engine::Document& doc) {
                      ops::move_pages(doc, chosen, 0, dir.filePath("moved.pdf"));
                  }));
    // qpdf has no move as such: listing the chosen pages first and the others after them yields
    // the same order.
    if (have_qpdf)
        bench::figure("qpdf_pages_move_1000_ms",
                      theirs({"--empty", "--pages", pdf, chosen_pages + "," + other_pages, "--",
                              dir.filePath("qpdf_moved.pdf")}));

    bench::figure("turn_1000_ms", ours(pdf, [&](engine::Document& doc) {
                      ops::turn_pages(doc, chosen, 90, dir.filePath("turned.pdf"));
                  }));
    // The plus sign adds 90 degrees to a page's present rotation instead of replacing it.
    if (have_qpdf)
        bench::figure("qpdf_rotate_1000_ms",
                      theirs({"--rotate=+90:" + chosen_pages, pdf, dir.filePath("qpdf_turned.pdf")}));
    return 0;
}
