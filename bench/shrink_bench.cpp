// Measures "Riduci dimensione…" beside Ghostscript's pdfwrite on the same files, in one run: a file
// of five 300-dpi photographs and a 300-dpi scan of text pages, in grey and in 1 bit (then, as a check on
// kinds the levels were not tuned on, screenshots and noisy photographs), each at "Media" beside
// -dPDFSETTINGS=/ebook and at "Bassa" beside /screen (and "Alta qualità" alone): the size written,
// the fidelity (mean PSNR over the pages drawn by poppler at 100 dpi, against the input drawn the
// same way) and the wall time. Prints one `name: value` line per figure on standard output;
// problems go to standard error.

#include "bench/bench_support.h"
#include "engine/document.h"
#include "ops/shrink.h"
#include "tests/support/picture_pdf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

constexpr int PHOTOS = 5;
constexpr int SCAN_PAGES = 3;
constexpr int DPI = 300;

QByteArray jpeg_bytes(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", quality))
        throw std::runtime_error("cannot encode a fixture picture");
    return bytes;
}

// Film grain over a picture: every sample moved by a small random amount.
void add_grain(QImage& image, QRandomGenerator& random, int strength) {
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        const int bytes = image.bytesPerLine();
        for (int x = 0; x < bytes; ++x) {
            const int noise = int(random.bounded(2 * strength + 1)) - strength;
            line[x] = uchar(std::clamp(int(line[x]) + noise, 0, 255));
        }
    }
}

// A natural-looking photograph of 10 × 6.67 inches at 300 dpi: a sky of smooth gradients, hills
// and shapes in soft colours, with film grain.
QImage photograph(int seed) {
    QRandomGenerator random(quint32(seed * 7919 + 1));
    QImage image(10 * DPI, 2 * DPI * 10 / 3, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor::fromHsv((200 + seed * 17) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((30 + seed * 23) % 360, 60, 250));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 12; ++i) {
        const QPointF centre(random.bounded(image.width()), random.bounded(image.height()));
        const double radius = 150 + random.bounded(700);
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 150, 240, 200));
        glow.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 100, 120, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius, radius * (0.5 + random.bounded(1.0)));
    }
    for (int hill = 0; hill < 4; ++hill) {
        QPainterPath path;
        const double base = image.height() * (0.55 + hill * 0.1);
        path.moveTo(0, image.height());
        for (int x = 0; x <= image.width(); x += 40)
            path.lineTo(x, base + 120 * std::sin(x / (300.0 + hill * 90) + seed + hill) +
                               40 * std::sin(x / 57.0 + hill));
        path.lineTo(image.width(), image.height());
        QLinearGradient ground(0, base - 150, 0, image.height());
        ground.setColorAt(0, QColor::fromHsv((90 + hill * 25 + seed * 11) % 360, 140, 170 - hill * 25));
        ground.setColorAt(1, QColor::fromHsv((60 + hill * 15) % 360, 160, 60));
        painter.setBrush(ground);
        painter.drawPath(path);
    }
    painter.end();
    add_grain(image, random, 6);
    return image;
}

// A scanned A4 page of text at 300 dpi: grey paper with its texture, lines of dark text.
QImage scanned_page(int page) {
    QRandomGenerator random(quint32(page * 104729 + 3));
    QImage image(2480, 3508, QImage::Format_Grayscale8);
    image.fill(QColor(236, 236, 236));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font("Liberation Serif");
    font.setPixelSize(42);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    const QString words = "Il presente documento riporta le condizioni generali del contratto di fornitura, "
                          "le modalità di pagamento, i termini di consegna e le responsabilità delle parti";
    for (int line = 0; line < 60; ++line)
        painter.drawText(QPointF(220, 300 + line * 52), words.mid((line * 7) % 40, 80));
    painter.end();
    add_grain(image, random, 10);
    return image;
}

// A screenshot of a window at 300 dpi, 8 × 5 inches: flat panels, thin rules, buttons and lines of
// text drawn sharp, the kind of picture where JPEG's loss shows first.
QImage screenshot(int seed) {
    QRandomGenerator random(quint32(seed * 6271 + 5));
    QImage image(8 * DPI, 5 * DPI, QImage::Format_RGB888);
    image.fill(QColor(246, 246, 248));
    QPainter painter(&image);
    painter.fillRect(0, 0, image.width(), 90, QColor(45, 85, 150));
    painter.fillRect(0, 90, 520, image.height() - 90, QColor(228, 231, 236));
    painter.setPen(QColor(200, 204, 210));
    for (int y = 160; y < image.height(); y += 70)
        painter.drawLine(560, y, image.width() - 40, y);
    QFont font("Liberation Sans");
    font.setPixelSize(34);
    painter.setFont(font);
    const QString words = "Fattura Cliente Importo Scadenza Stato Pagata In attesa Totale Documento Data";
    for (int line = 0; line < 18; ++line) {
        painter.setPen(line % 5 == 0 ? QColor(180, 40, 40) : QColor(30, 30, 30));
        painter.drawText(QPointF(580, 145 + line * 70), words.mid((line * 9 + seed) % 30, 44));
        painter.setPen(QColor(60, 60, 70));
        painter.drawText(QPointF(40, 160 + line * 70), words.mid((line * 4) % 50, 14));
    }
    for (int b = 0; b < 4; ++b) {
        const QRect button(600 + b * 420, image.height() - 140, 380, 90);
        painter.fillRect(button, QColor::fromHsv(int(random.bounded(360)), 160, 200));
        painter.setPen(Qt::white);
        painter.drawText(button, Qt::AlignCenter, "Conferma");
    }
    painter.end();
    return image;
}

// The photographs, each on a page of its own size at 300 dpi.
QByteArray photographs_pdf() {
    PicturePdf pdf;
    for (int i = 0; i < PHOTOS; ++i) {
        const QImage photo = photograph(i);
        const double width = photo.width() * 72.0 / DPI;
        const double height = photo.height() * 72.0 / DPI;
        const int picture = pdf.picture("/Width " + QByteArray::number(photo.width()) + " /Height " +
                                            QByteArray::number(photo.height()) +
                                            " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                        jpeg_bytes(photo, 95));
        pdf.page("q " + QByteArray::number(width) + " 0 0 " + QByteArray::number(height) +
                     " 0 0 cm /Im0 Do Q\n",
                 {picture}, width, height);
    }
    return pdf.bytes();
}

// Pictures of `width` × `height` inches on pages of their size, at 300 dpi.
QByteArray pictures_pdf(const QList<QImage>& images, int quality) {
    PicturePdf pdf;
    for (const QImage& image : images) {
        const double width = image.width() * 72.0 / DPI;
        const double height = image.height() * 72.0 / DPI;
        const int picture = pdf.picture("/Width " + QByteArray::number(image.width()) + " /Height " +
                                            QByteArray::number(image.height()) +
                                            " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                        jpeg_bytes(image, quality));
        pdf.page("q " + QByteArray::number(width) + " 0 0 " + QByteArray::number(height) +
                     " 0 0 cm /Im0 Do Q\n",
                 {picture}, width, height);
    }
    return pdf.bytes();
}

// Two screenshots and two photographs with heavy sensor noise: kinds the levels are not tuned on.
QByteArray screens_pdf() {
    return pictures_pdf({screenshot(0), screenshot(1)}, 95);
}

QByteArray noisy_pdf() {
    QList<QImage> photos;
    for (int i = 0; i < 2; ++i) {
        QImage photo = photograph(10 + i);
        QRandomGenerator random(quint32(i + 77));
        add_grain(photo, random, 24);
        photos << photo;
    }
    return pictures_pdf(photos, 92);
}

// The scan's pages thresholded to 1 bit a sample, as a fax or a black-and-white scanner writes
// them, held raw as many scanning programs do.
QByteArray bilevel_pdf() {
    PicturePdf pdf;
    for (int i = 0; i < SCAN_PAGES; ++i) {
        const QImage scan = scanned_page(i);
        const int row = (scan.width() + 7) / 8;
        QByteArray bits(row * scan.height(), '\0');
        for (int y = 0; y < scan.height(); ++y) {
            const uchar* line = scan.constScanLine(y);
            for (int x = 0; x < scan.width(); ++x)
                if (line[x] >= 128)
                    bits[y * row + x / 8] = char(bits[y * row + x / 8] | (0x80 >> (x % 8)));
        }
        const int picture =
            pdf.picture("/Width 2480 /Height 3508 /ColorSpace /DeviceGray /BitsPerComponent 1", bits);
        pdf.page("q 595.2 0 0 841.92 0 0 cm /Im0 Do Q\n", {picture}, 595.2, 841.92);
    }
    return pdf.bytes();
}

QByteArray scan_pdf() {
    PicturePdf pdf;
    for (int i = 0; i < SCAN_PAGES; ++i) {
        const QImage scan = scanned_page(i);
        const int picture =
            pdf.picture("/Width 2480 /Height 3508 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                        "/Filter /DCTDecode",
                        jpeg_bytes(scan, 90));
        pdf.page("q 595.2 0 0 841.92 0 0 cm /Im0 Do Q\n", {picture}, 595.2, 841.92);
    }
    return pdf.bytes();
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a benchmark fixture");
}

// The pages of `pdf` drawn by poppler at 100 dpi, in order.
QList<QImage> drawn_pages(const QString& pdf, const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (bench::tool_ms("pdftoppm", {"-r", "100", "-png", pdf, folder + "/p"}) < 0)
        throw std::runtime_error("pdftoppm failed");
    QList<QImage> pages;
    for (const QString& name : QDir(folder).entryList({"p*.png"}, QDir::Files, QDir::Name))
        pages << QImage(folder + "/" + name).convertToFormat(QImage::Format_RGB888);
    return pages;
}

// The mean over the pages of the PSNR of `drawn` against `reference`, in dB.
double mean_psnr(const QList<QImage>& reference, const QList<QImage>& drawn) {
    if (reference.size() != drawn.size() || reference.isEmpty())
        return -1;
    double total = 0;
    for (qsizetype p = 0; p < reference.size(); ++p) {
        const QImage& a = reference[p];
        const QImage& b = drawn[p];
        if (a.size() != b.size())
            return -1;
        double squares = 0;
        for (int y = 0; y < a.height(); ++y) {
            const uchar* la = a.constScanLine(y);
            const uchar* lb = b.constScanLine(y);
            for (int x = 0; x < a.width() * 3; ++x) {
                const double d = double(la[x]) - double(lb[x]);
                squares += d * d;
            }
        }
        const double mse = squares / (double(a.width()) * a.height() * 3);
        total += mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
    }
    return total / double(reference.size());
}

double kib(const QString& path) {
    return QFileInfo(path).size() / 1024.0;
}

void measure(const QString& name, const QString& source, const QString& gs, const QString& folder) {
    const QList<QImage> reference = drawn_pages(source, folder + "/in");
    std::printf("%s_input_kib: %.1f\n", qPrintable(name), kib(source));
    struct Level {
        const char* word;
        ops::ShrinkLevel level;
        const char* setting; // Ghostscript's, or none
    };
    for (const Level& level :
         {Level{"alta", ops::ShrinkLevel::High, nullptr}, Level{"media", ops::ShrinkLevel::Medium, "/ebook"},
          Level{"bassa", ops::ShrinkLevel::Low, "/screen"}}) {
        const QString prefix = name + "_" + level.word;
        const QString ours = folder + "/" + level.word + ".pdf";
        const double ms = bench::time_ms([&] {
            engine::Document doc = engine::Document::open(source);
            ops::shrink_document(doc, source, ours, level.level);
        });
        const double our_psnr = mean_psnr(reference, drawn_pages(ours, folder + "/ours"));
        std::printf("%s_kib: %.1f\n%s_psnr_db: %.2f\n%s_ms: %.0f\n", qPrintable(prefix), kib(ours),
                    qPrintable(prefix), our_psnr, qPrintable(prefix), ms);
        if (!level.setting || gs.isEmpty())
            continue;
        const QString theirs = folder + "/" + level.word + "_gs.pdf";
        const double gs_ms =
            bench::tool_ms(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                QString("-dPDFSETTINGS=") + level.setting, "-sOutputFile=" + theirs, source});
        if (gs_ms < 0)
            continue;
        const double gs_psnr = mean_psnr(reference, drawn_pages(theirs, folder + "/gs"));
        std::printf("%s_gs_kib: %.1f\n%s_gs_psnr_db: %.2f\n%s_gs_ms: %.0f\n", qPrintable(prefix), kib(theirs),
                    qPrintable(prefix), gs_psnr, qPrintable(prefix), gs_ms);
        std::printf("%s_size_over_gs: %.3f\n%s_psnr_minus_gs_db: %.2f\n%s_time_over_gs: %.2f\n",
                    qPrintable(prefix), kib(ours) / kib(theirs), qPrintable(prefix), our_psnr - gs_psnr,
                    qPrintable(prefix), ms / gs_ms);
    }
}

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    try {
        const QString gs = bench::reference_tool("gs", "ghostscript");
        if (bench::reference_tool("pdftoppm", "poppler-utils").isEmpty())
            return 1;
        const QString photographs = dir.filePath("fotografie.pdf");
        write(photographs, photographs_pdf());
        const QString scan = dir.filePath("scansione.pdf");
        write(scan, scan_pdf());
        std::printf("photographs: %d\nscan_pages: %d\n", PHOTOS, SCAN_PAGES);
        measure("photos", photographs, gs, dir.filePath("photos"));
        measure("scan", scan, gs, dir.filePath("scan"));
        const QString bilevel = dir.filePath("scansione_1bit.pdf");
        write(bilevel, bilevel_pdf());
        measure("bilevel", bilevel, gs, dir.filePath("bilevel"));
        const QString screens = dir.filePath("schermate.pdf");
        write(screens, screens_pdf());
        measure("screens", screens, gs, dir.filePath("screens"));
        const QString noisy = dir.filePath("rumorose.pdf");
        write(noisy, noisy_pdf());
        measure("noisy", noisy, gs, dir.filePath("noisy"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shrink_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
