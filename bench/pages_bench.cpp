// Measures rotation and the watermark on a 2,000-page document, each beside reference tools doing
// the same work on the same file in the same run: `mutool clean -gggg -z` (opening, garbage
// collection with duplicate merging and deflate, saving: the floor of anything that saves as these
// operations do) and, for rotation, `qpdf --rotate=+90:1-z`. Each figure is the median of a few
// runs. Prints one `name: value` line per figure on standard output; problems go to standard error.

#include "bench/bench_support.h"
#include "engine/document.h"
#include "ops/rotation.h"
#include "ops/watermark.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace {

constexpr int PAGES = 2000;
constexpr int RUNS = 5;

// Page sizes in turn, with an occasional page already turned.
QList<PageSpec> mixed_pages(int count) {
    QList<PageSpec> pages = bench::mixed_pages(count);
    for (int i = 12; i < count; i += 25)
        pages[i].rotate = 90;
    return pages;
}

// The median wall time in milliseconds of `RUNS` runs of `work`, or a negative value when one fails.
double median_ms(const std::function<bool()>& work) {
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return -1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool tool(const QString& program, const QStringList& arguments) {
    return bench::tool_ms(program, arguments) >= 0;
}

bool ours(const std::function<void(engine::Document&)>& work, const QString& source) {
    try {
        engine::Document doc = engine::Document::open(source);
        work(doc);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("long.pdf");
    write_pdf(pdf, mixed_pages(PAGES));
    std::printf("pages: %d\n", PAGES);

    const double clean = median_ms([&] {
        return tool("mutool", {"clean", "-gggg", "-z", pdf, dir.filePath("clean.pdf")});
    });
    bench::figure("mutool_clean_ms", clean);

    const double rotate = median_ms([&] {
        return ours(
            [&](engine::Document& doc) {
                write_rotation(doc, {90, "tutte"}, dir.filePath("rotated.pdf"));
            },
            pdf);
    });
    bench::figure("rotate_all_90_ms", rotate);
    bench::figure("qpdf_rotate_all_90_ms", median_ms([&] {
               return tool("qpdf", {"--rotate=+90:1-z", pdf, dir.filePath("qpdf.pdf")});
           }));

    const double latin = median_ms([&] {
        return ours([&](engine::Document& doc) { write_watermark(doc, {}, dir.filePath("wm.pdf")); }, pdf);
    });
    bench::figure("watermark_all_ms", latin);
    // Text beyond the standard face: one installed font is embedded for the whole document.
    const double embedded = median_ms([&] {
        return ours(
            [&](engine::Document& doc) {
                write_watermark(doc,
                                {"Bozza – €15 · Черновик · Προσχέδιο", 48, 18, 35, WatermarkPosition::Centre},
                                dir.filePath("wm_font.pdf"));
            },
            pdf);
    });
    bench::figure("watermark_embedded_font_all_ms", embedded);

    if (clean > 0) {
        std::printf("rotate_vs_mutool_clean: %.2f\n", rotate / clean);
        std::printf("watermark_vs_mutool_clean: %.2f\n", latin / clean);
        std::printf("watermark_embedded_font_vs_mutool_clean: %.2f\n", embedded / clean);
    }
    return 0;
}
