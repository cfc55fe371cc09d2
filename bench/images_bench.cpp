// Measures the image conversions beside the reference tools doing the same work on the same files,
// in one run: 200 pages to PNG at 144 dpi against `mutool draw`, the same pages to JPEG against
// `pdftoppm -jpeg`, and 100 JPEG photos to one PDF against img2pdf (time and size). Prints one
// `name: value` line per figure on standard output; problems go to standard error.

#include "bench/bench_support.h"
#include "engine/document.h"
#include "engine/page_image.h"
#include "ops/images_to_pdf.h"
#include "ops/page_images.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

// Builds its own inputs in a temporary folder, then runs each conversion twice, once through the
// ops functions in this process and once through an outside program. The page stage writes a PDF
// and opens it once for both the PNG and the JPEG run; the photo stage then makes JPEG files and
// binds them into one PDF. Times are taken around each run, while sizes are read from the written
// files afterwards, so a size has to be read after its conversion. An exception ends the remaining
// stages.
constexpr int PAGES = 200;
constexpr int PHOTOS = 100;
constexpr QSize PHOTO_SIZE(1600, 1200);

// A photo-like picture: smooth gradients with fine detail, so JPEG sizes are realistic.
QImage photo(int seed) {
    QImage image(PHOTO_SIZE, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The cast holds because Format_RGB32 stores one 32-bit pixel per QRgb; another format
        // would need different writing code.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Repeatable noise from 0 to 22, the same on every run for a given seed. For x = 1, y
            // = 0, seed = 0 it is 7919 % 23 = 7, giving the pixel (7, 21, 0). At 1600x1200 the
            // products stay near 138 million, well inside an int; much larger pictures could
            // overflow.
            const int n = (x * 7919 + y * 104729 + seed * 31) % 23;
            line[x] = qRgb((x / 7 + seed * 13 + n) & 255, (y / 5 + n * 3) & 255, ((x + y) / 9 + seed) & 255);
        }
    }
    return image;
}

// Adds up the files directly inside the folder, without descending into subfolders. An empty or
// missing folder gives 0.
qint64 folder_bytes(const QString& folder) {
    qint64 total = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    try {
        const QString pdf = dir.filePath("pages.pdf");
        QFile file(pdf);
        if (!file.open(QIODevice::WriteOnly) || file.write(build_pdf(pages_of(PAGES, 595, 842))) < 0)
            throw std::runtime_error("cannot write the benchmark PDF");
        // Closing flushes QFile's buffer, so the whole PDF is on disk before it is opened again by
        // path.
        file.close();
        std::printf("pages: %d\n", PAGES);

        const engine::Document doc = engine::Document::open(pdf);
        const QString png_ours = dir.filePath("png_ours"), png_mutool = dir.filePath("png_mutool");
        // Each converter gets its own folder, since folder_bytes counts whatever it finds there.
        QDir().mkpath(png_ours);
        QDir().mkpath(png_mutool);
        // The document is already open, so this time covers writing the pages but not opening the
        // PDF.
        bench::figure("pages_to_png_ms", bench::time_ms([&] {
                          ops::write_page_images(doc, png_ours, engine::PageImageFormat::Png);
                      }));
        // At 144 dpi a 595x842 point page becomes 1190x1684 pixels, two per point.
        bench::figure("mutool_draw_png_ms", bench::tool_ms("mutool", {"draw", "-r", "144", "-o",
                                                                      png_mutool + "/pagina_%03d.png", pdf}));
        bench::figure("pages_png_mib", double(folder_bytes(png_ours)) / 1048576.0);
        bench::figure("mutool_png_mib", double(folder_bytes(png_mutool)) / 1048576.0);

        const QString jpg_ours = dir.filePath("jpg_ours"), jpg_poppler = dir.filePath("jpg_poppler");
        QDir().mkpath(jpg_ours);
        QDir().mkpath(jpg_poppler);
        bench::figure("pages_to_jpeg_ms", bench::time_ms([&] {
                          ops::write_page_images(doc, jpg_ours, engine::PageImageFormat::Jpeg);
                      }));
        bench::figure("pdftoppm_jpeg_ms",
                      bench::tool_ms("pdftoppm", {"-jpeg", "-r", "144", pdf, jpg_poppler + "/pagina"}));
        bench::figure("pages_jpeg_mib", double(folder_bytes(jpg_ours)) / 1048576.0);
        bench::figure("pdftoppm_jpeg_mib", double(folder_bytes(jpg_poppler)) / 1048576.0);

        QStringList photos;
        qint64 photo_bytes = 0;
        for (int i = 0; i < PHOTOS; ++i) {
            // Padding to three digits gives photo_000.jpg to photo_099.jpg, all distinct names.
            const QString path = dir.filePath(QString("photo_%1.jpg").arg(i, 3, 10, QChar('0')));
            QImageWriter writer(path, "jpeg");
            writer.setQuality(90);
            if (!writer.write(photo(i)))
                throw std::runtime_error("cannot write a benchmark photo");
            photos.append(path);
            photo_bytes += QFileInfo(path).size();
        }
        std::printf("photos: %d of %dx%d\n", PHOTOS, PHOTO_SIZE.width(), PHOTO_SIZE.height());
        bench::figure("photos_mib", double(photo_bytes) / 1048576.0);
        // A peak never falls, so it is read before the conversion: the later reading is higher
        // only if binding the photos needs more than all the work so far.
        const double rss_before = bench::peak_rss_mib();
        const QString ours = dir.filePath("photos_ours.pdf"), theirs = dir.filePath("photos_img2pdf.pdf");
        bench::figure("photos_to_pdf_ms", bench::time_ms([&] { ops::write_images_pdf(photos, ours); }));
        bench::figure("img2pdf_ms", bench::tool_ms("img2pdf", QStringList{"-o", theirs} + photos));
        const double our_size = double(QFileInfo(ours).size()), their_size = double(QFileInfo(theirs).size());
        bench::figure("photos_pdf_kib", our_size / 1024.0);
        bench::figure("img2pdf_pdf_kib", their_size / 1024.0);
        // Signed difference from img2pdf's size: 1010 bytes against 1000 prints +1.000. A missing
        // or empty reference file has size 0, and the test then prints +0.000 instead of dividing
        // by it.
        std::printf("photos_pdf_size_vs_img2pdf_pct: %+.3f\n",
                    their_size > 0 ? (our_size / their_size - 1) * 100 : 0);
        bench::figure("peak_rss_before_photos_mib", rss_before);
        bench::figure("peak_rss_after_photos_mib", bench::peak_rss_mib());
    } catch (const std::exception& e) {
        // Figures printed before the failure stay on standard output; the exit code 1 marks the
        // run as incomplete.
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
