// Measures every edit and whole-file operation on documents of 2,000 and 20,000 pages, each beside
// qpdf (pdftotext for search) doing the same job on the same file in the same run, as one whole
// process: rotate every page (`qpdf --rotate=+90`), a watermark on every page (`--overlay` of a
// one-page stamp, repeated), one text box and one written signature on the middle page
// (`--overlay … --to=N`), compress (`--object-streams=generate --recompress-flate`), one file per
// page (`--split-pages`), the last 1,000 pages as a new file (`--pages`), and a word searched on
// every page (`pdftotext`). `qpdf in.pdf out.pdf`, which only reads and writes the file again, is
// printed as the floor of any whole-file rewrite; `mutool clean -gggg -z` only as the size that
// compression should reach (its time is no reference: its duplicate search is quadratic).
//
// Our figures are the operation alone (opening the document, the change, the save), without the
// program's start-up, through the same ops and overlay functions the window calls. Prints one
// `name: value` line per figure on standard output; progress and problems go to standard error.

#include "bench/bench_support.h"
#include "engine/document.h"
#include "engine/text_search.h"
#include "ops/compress.h"
#include "ops/rotation.h"
#include "ops/split.h"
#include "ops/watermark.h"
#include "overlay/stamping.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <string>

using bench::note;

namespace {

const QString WORD = QStringLiteral("segnalibro");

// Mixed page sizes, the word on every tenth page.
QList<PageSpec> document_pages(int count) {
    QList<PageSpec> pages = bench::mixed_pages(count);
    for (int i = 0; i < count; i += 10)
        pages[i].text = QString("Pagina %1 segnalibro").arg(i + 1);
    return pages;
}

// The quickest of `runs` runs of our operation; negative when it failed.
double ours_ms(int runs, const std::function<void()>& work) {
    return bench::best_of(runs, [&] {
        try {
            return bench::time_ms(work);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            return -1.0;
        }
    });
}

double tool_ms(int runs, const QString& program, const QStringList& arguments) {
    return bench::best_of(runs, [&] { return bench::tool_ms(program, arguments, bench::ToolErrors::Show); });
}

double kib(const QString& path) {
    return double(QFileInfo(path).size()) / 1024.0;
}

// The longest time the user-interface thread goes without handling events during an operation
// belongs here, once operations run through the one operation skeleton (work on a worker thread,
// the window's event loop alive): it is then measured by timing the gaps between timer events of
// the window's thread while the operation's MainWindow method runs. Until then it equals the
// operation's whole time and is not printed.
// double longest_ui_gap_ms(MainWindow& window, const std::function<void()>& operation);

struct Figures {
    std::map<std::string, double> ms; // by operation
};

// One operation measured beside its reference: prints both and their ratio.
void pair(const char* name, double ours, double reference, Figures& figures) {
    bench::figure(qPrintable(QString("%1_ms").arg(name)), ours);
    bench::figure(qPrintable(QString("%1_reference_ms").arg(name)), reference);
    if (ours > 0 && reference > 0)
        std::printf("%s_over_reference: %.2f\n", name, ours / reference);
    figures.ms[name] = ours;
}

Figures run_at(int pages, const QString& folder) {
    Figures figures;
    const auto at = [&](const QString& name) { return QDir(folder).filePath(name); };
    // The quickest of three at either size, so that the growth from 2,000 to 20,000 pages compares
    // like with like on a shared machine.
    const int runs = 3;
    const int middle = pages / 2; // 0-based
    std::printf("pages: %d\n", pages);
    note(qPrintable(QString("building the %1-page document").arg(pages)));
    const QString source = at("source.pdf");
    write_pdf(source, document_pages(pages));

    // The stamp qpdf lays over pages: one page with a line of text.
    const QString stamp = at("stamp.pdf");
    write_pdf(stamp, {PageSpec{612, 792, 0, {}, "BOZZA", {}}});
    // The picture our text box and signature stamp.
    const QString picture = at("firma.png");
    {
        QImage image(400, 120, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.drawLine(10, 100, 390, 20);
        painter.end();
        image.save(picture);
    }

    const double floor = tool_ms(runs, "qpdf", {source, at("qpdf_copy.pdf")});
    bench::figure("qpdf_rewrite_floor_ms", floor);

    pair("rotate",
         ours_ms(runs,
                 [&] {
                     engine::Document doc = engine::Document::open(source);
                     ops::write_rotation(doc, {90, "tutte"}, at("rotated.pdf"));
                 }),
         tool_ms(runs, "qpdf", {"--rotate=+90", source, at("qpdf_rotated.pdf")}), figures);

    pair("watermark",
         ours_ms(runs,
                 [&] {
                     engine::Document doc = engine::Document::open(source);
                     ops::write_watermark(doc, {}, at("watermarked.pdf"));
                 }),
         tool_ms(runs, "qpdf", {source, "--overlay", stamp, "--repeat=1", "--", at("qpdf_watermarked.pdf")}),
         figures);

    const QString to_middle = QString("--to=%1").arg(middle + 1);
    pair("text_box",
         ours_ms(runs,
                 [&] {
                     engine::Document doc = engine::Document::open(source);
                     overlay::apply_text_boxes(doc, {Modification{middle, 72, 200, picture, 200, 60}},
                                               at("text_box.pdf"));
                 }),
         tool_ms(runs, "qpdf", {source, "--overlay", stamp, to_middle, "--", at("qpdf_text_box.pdf")}),
         figures);

    pair("signature",
         ours_ms(runs,
                 [&] {
                     engine::Document doc = engine::Document::open(source);
                     overlay::apply_signature(doc, middle, QRectF(300, 600, 200, 60), picture,
                                              at("signed.pdf"));
                 }),
         tool_ms(runs, "qpdf", {source, "--overlay", stamp, to_middle, "--", at("qpdf_signed.pdf")}),
         figures);

    const QString compressed = at("compressed.pdf");
    const QString qpdf_compressed = at("qpdf_compressed.pdf");
    pair("compress",
         ours_ms(runs,
                 [&] {
                     engine::Document doc = engine::Document::open(source);
                     ops::compress_document(doc, source, compressed);
                 }),
         tool_ms(runs, "qpdf", {"--object-streams=generate", "--recompress-flate", source, qpdf_compressed}),
         figures);
    bench::figure("compress_kib", kib(compressed));
    bench::figure("qpdf_compress_kib", kib(qpdf_compressed));
    // Level 4's size, the size compression must reach; at 20,000 pages its quadratic search
    // runs for many minutes, so it is measured on the shorter document only.
    if (pages <= 5000) {
        const QString level4 = at("mutool_level4.pdf");
        if (bench::tool_ms("mutool", {"clean", "-gggg", "-z", source, level4}) >= 0) {
            bench::figure("mutool_level4_kib", kib(level4));
            std::printf("compress_kib_over_mutool_level4: %.4f\n", kib(compressed) / kib(level4));
        }
    }

    // Each run into a folder of its own: a second run into the same folder would replace the
    // files of the first, which is other work.
    int split_run = 0;
    const auto fresh = [&](const char* whose) {
        const QString folder = at(QString("split_%1_%2").arg(whose).arg(++split_run));
        QDir().mkpath(folder);
        return folder;
    };
    const double split_ours = bench::best_of(runs, [&] {
        const QString folder = fresh("ours");
        return ours_ms(1, [&] {
            const engine::Document doc = engine::Document::open(source);
            ops::split_pages(doc, 0, pages - 1, folder);
        });
    });
    const double split_qpdf = bench::best_of(runs, [&] {
        const QString folder = fresh("qpdf");
        return bench::tool_ms("qpdf", {"--split-pages", source, QDir(folder).filePath("pagina.pdf")},
                              bench::ToolErrors::Show);
    });
    pair("split", split_ours, split_qpdf, figures);

    const int first = std::max(0, pages - 1000);
    pair("extract_last_1000",
         ours_ms(runs,
                 [&] {
                     const engine::Document doc = engine::Document::open(source);
                     ops::extract_pages(doc, first, pages - 1, at("extract_last.pdf"));
                 }),
         tool_ms(runs, "qpdf",
                 {"--empty", "--pages", source, QString("%1-%2").arg(first + 1).arg(pages), "--",
                  at("qpdf_extract_last.pdf")}),
         figures);
    pair("extract_first_1000",
         ours_ms(runs,
                 [&] {
                     const engine::Document doc = engine::Document::open(source);
                     ops::extract_pages(doc, 0, std::min(pages, 1000) - 1, at("extract_first.pdf"));
                 }),
         tool_ms(runs, "qpdf",
                 {"--empty", "--pages", source, QString("1-%1").arg(std::min(pages, 1000)), "--",
                  at("qpdf_extract_first.pdf")}),
         figures);

    int hits = 0;
    pair("search",
         ours_ms(runs,
                 [&] {
                     const engine::Document doc = engine::Document::open(source);
                     hits = int(engine::find_text_pages(doc, WORD).size());
                 }),
         tool_ms(runs, "pdftotext", {"-q", source, at("text.txt")}), figures);
    bench::count_figure("search_pages_found", hits);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QApplication app(argc, argv);
    if (bench::reference_tool("qpdf", "qpdf").isEmpty() ||
        bench::reference_tool("pdftotext", "poppler-utils").isEmpty())
        return 1;
    try {
        std::map<int, Figures> by_size;
        for (const int pages : {2000, 20000}) {
            QTemporaryDir dir;
            by_size[pages] = run_at(pages, dir.path());
        }
        // Linear growth: ten times the pages should take at most twelve times as long.
        for (const auto& [name, small] : by_size[2000].ms) {
            const double large = by_size[20000].ms[name];
            if (small > 0 && large > 0)
                std::printf("%s_20000_over_2000: %.2f\n", name.c_str(), large / small);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "speed_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
