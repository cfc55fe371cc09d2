// Measures the whole-file operations on files it builds, each figure beside reference tools doing
// the same work in the same run: merging 20 files of 5,000 pages in all (qpdf and mutool merge),
// one file per page of a 2,000-page document (qpdf --split-pages), compressing an uncompressed, an
// already compressed and an image-heavy file (qpdf --object-streams=generate --recompress-flate for
// the time; mutool clean -gggg -z for the size level 4 reaches), and protecting with AES-256
// (qpdf --encrypt). Prints one `name: value` line per figure on standard output; progress and
// problems go to standard error.

#include "bench/bench_support.h"
#include "engine/document.h"
#include "ops/compress.h"
#include "ops/merge.h"
#include "ops/protect.h"
#include "ops/split.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <list>

namespace {

constexpr int MERGE_FILES = 20;
constexpr int MERGE_PAGES_EACH = 250;
constexpr int SPLIT_PAGES = 2000;
constexpr int IMAGE_PAGES = 12;

double kib(const QString& path) {
    return double(QFileInfo(path).size()) / 1024.0;
}

// A reference tool's wall time, with what it says on standard error shown.
double tool_ms(const QString& program, const QStringList& arguments) {
    return bench::tool_ms(program, arguments, bench::ToolErrors::Show);
}

// Pages of full-page photographs-like noise over gradients: image streams that hardly compress.
void write_image_pdf(const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QRandomGenerator random(7);
    for (int page = 0; page < IMAGE_PAGES; ++page) {
        if (page > 0)
            writer.newPage();
        QImage image(900, 1200, QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(random.bounded(64));
                line[3 * x] = uchar((x * 255 / image.width() + noise) & 0xff);
                line[3 * x + 1] = uchar((y * 255 / image.height() + noise) & 0xff);
                line[3 * x + 2] = uchar((page * 20 + noise) & 0xff);
            }
        }
        painter.drawImage(QRectF(0, 0, 595, 842), image);
    }
}

void run() {
    QTemporaryDir dir;
    const auto at = [&](const QString& name) { return dir.filePath(name); };

    // Merge: 20 files of 250 pages.
    std::fprintf(stderr, "building the merge sources\n");
    QStringList sources;
    for (int i = 0; i < MERGE_FILES; ++i) {
        sources << at(QString("part_%1.pdf").arg(i));
        write_pdf(sources.last(), pages_of(MERGE_PAGES_EACH, 400 + i, 600));
    }
    bench::count_figure("merge_files", qint64(MERGE_FILES));
    bench::count_figure("merge_pages", qint64(MERGE_FILES * MERGE_PAGES_EACH));
    const double merge = bench::time_ms([&] {
        std::list<engine::Document> docs;
        QList<const engine::Document*> pointers;
        for (const QString& source : sources) {
            docs.push_back(engine::Document::open(source));
            pointers << &docs.back();
        }
        ops::merge_documents(pointers, at("merged.pdf"));
    });
    bench::figure("merge_ms", merge);
    bench::figure("qpdf_merge_ms", tool_ms("qpdf", QStringList{"--empty", "--pages"} + sources +
                                                       QStringList{"--", at("merged_qpdf.pdf")}));
    bench::figure("mutool_merge_ms",
                  tool_ms("mutool", QStringList{"merge", "-o", at("merged_mutool.pdf")} + sources));
    bench::figure("merge_kib", kib(at("merged.pdf")));
    bench::figure("qpdf_merge_kib", kib(at("merged_qpdf.pdf")));
    bench::figure("mutool_merge_kib", kib(at("merged_mutool.pdf")));

    // One file per page of a 2,000-page document.
    std::fprintf(stderr, "building the 2,000-page document\n");
    const QString big = at("big.pdf");
    write_pdf(big, pages_of(SPLIT_PAGES));
    QDir().mkpath(at("split_ours"));
    QDir().mkpath(at("split_qpdf"));
    const double split = bench::time_ms([&] {
        const engine::Document doc = engine::Document::open(big);
        ops::split_pages(doc, 0, SPLIT_PAGES - 1, at("split_ours"));
    });
    bench::count_figure("split_pages", qint64(QDir(at("split_ours")).entryList(QDir::Files).size()));
    bench::figure("split_ms", split);
    bench::figure("qpdf_split_pages_ms",
                  tool_ms("qpdf", {"--split-pages", big, at("split_qpdf/pagina.pdf")}));

    // Compression of three kinds of file.
    std::fprintf(stderr, "building the files to compress\n");
    const QString packed = at("compressed_input.pdf");
    tool_ms("qpdf", {"--object-streams=generate", "--compress-streams=y", big, packed});
    const QString images = at("images.pdf");
    write_image_pdf(images);
    const QList<QPair<QString, QString>> inputs{
        {"uncompressed", big}, {"compressed", packed}, {"images", images}};
    for (const auto& [kind, input] : inputs) {
        const QString ours = at("ours_" + kind + ".pdf");
        const double took = bench::time_ms([&] {
            engine::Document doc = engine::Document::open(input);
            ops::compress_document(doc, input, ours);
        });
        const double mutool =
            tool_ms("mutool", {"clean", "-gggg", "-z", input, at("mutool_" + kind + ".pdf")});
        const double qpdf = tool_ms(
            "qpdf", {"--object-streams=generate", "--recompress-flate", input, at("qpdf_" + kind + ".pdf")});
        bench::figure(qPrintable("compress_" + kind + "_input_kib"), kib(input));
        bench::figure(qPrintable("compress_" + kind + "_kib"), kib(ours));
        bench::figure(qPrintable("mutool_clean_" + kind + "_kib"), kib(at("mutool_" + kind + ".pdf")));
        bench::figure(qPrintable("qpdf_" + kind + "_kib"), kib(at("qpdf_" + kind + ".pdf")));
        bench::figure(qPrintable("compress_" + kind + "_ms"), took);
        bench::figure(qPrintable("mutool_clean_" + kind + "_ms"), mutool);
        bench::figure(qPrintable("qpdf_" + kind + "_ms"), qpdf);
        bench::count_figure(qPrintable("compress_" + kind + "_bigger_than_input"),
                            qint64(QFileInfo(ours).size() > QFileInfo(input).size()));
    }

    // Protection of the 2,000-page document with AES-256.
    const double protect = bench::time_ms([&] {
        engine::Document doc = engine::Document::open(big);
        ops::protect_document(doc, engine::Secret("perché"), at("protected.pdf"));
    });
    bench::figure("protect_ms", protect);
    bench::figure("qpdf_encrypt_256_ms", tool_ms("qpdf", {"--encrypt", "perché", "perché", "256", "--", big,
                                                          at("protected_qpdf.pdf")}));
    bench::figure("protect_kib", kib(at("protected.pdf")));
    bench::figure("qpdf_encrypt_256_kib", kib(at("protected_qpdf.pdf")));
}

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QApplication app(argc, argv);
    try {
        run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "files_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
