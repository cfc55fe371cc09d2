// Measures rotation and the watermark on a 2,000-page document, each beside qpdf doing the same
// job on the same file in the same run, one whole process: `qpdf --rotate=+90:1-z`, and for the
// watermark `qpdf --overlay` of a one-page stamp repeated on every page; `qpdf in.pdf out.pdf`,
// which only reads and writes the file again, is the floor of any whole-file rewrite. Each figure
// is the median of a few runs. Prints one `name: value` line per figure on standard output;
// problems go to standard error.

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

    const double floor = median_ms([&] { return tool("qpdf", {pdf, dir.filePath("copy.pdf")}); });
    bench::figure("qpdf_rewrite_floor_ms", floor);
    const QString stamp = dir.filePath("stamp.pdf");
    write_pdf(stamp, {PageSpec{612, 792, 0, {}, "BOZZA", {}}});

    const double rotate = median_ms([&] {
        return ours(
            [&](engine::Document& doc) {
                ops::write_rotation(doc, {90, "tutte"}, dir.filePath("rotated.pdf"));
            },
            pdf);
    });
    bench::figure("rotate_all_90_ms", rotate);
    const double qpdf_rotate = median_ms([&] {
        return tool("qpdf", {"--rotate=+90:1-z", pdf, dir.filePath("qpdf.pdf")});
    });
    bench::figure("qpdf_rotate_all_90_ms", qpdf_rotate);

    const double latin = median_ms([&] {
        return ours([&](engine::Document& doc) { ops::write_watermark(doc, {}, dir.filePath("wm.pdf")); },
                    pdf);
    });
    bench::figure("watermark_all_ms", latin);
    const double qpdf_overlay = median_ms([&] {
        return tool("qpdf", {pdf, "--overlay", stamp, "--repeat=1", "--", dir.filePath("qpdf_wm.pdf")});
    });
    bench::figure("qpdf_overlay_all_ms", qpdf_overlay);
    // Text beyond the standard face: one installed font is embedded for the whole document.
    const double embedded = median_ms([&] {
        return ours(
            [&](engine::Document& doc) {
                ops::write_watermark(
                    doc, {"Bozza – €15 · Черновик · Προσχέδιο", 48, 18, 35, WatermarkPosition::Centre},
                    dir.filePath("wm_font.pdf"));
            },
            pdf);
    });
    bench::figure("watermark_embedded_font_all_ms", embedded);

    if (qpdf_rotate > 0)
        std::printf("rotate_vs_qpdf: %.2f\n", rotate / qpdf_rotate);
    if (qpdf_overlay > 0) {
        std::printf("watermark_vs_qpdf_overlay: %.2f\n", latin / qpdf_overlay);
        std::printf("watermark_embedded_font_vs_qpdf_overlay: %.2f\n", embedded / qpdf_overlay);
    }
    return 0;
}
