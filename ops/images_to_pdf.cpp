#include "ops/images_to_pdf.h"

#include "engine/error.h"
#include "engine/error_text.h"
#include "engine/image_pdf.h"
#include "engine/jpeg_facts.h"
#include "ops/bmp_size.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <array>
#include <cmath>
#include <new>
#include <stdexcept>

namespace {

constexpr double DEFAULT_DPI = 96;
// Enough for the largest picture accepted at 16 bits per channel with transparency.
constexpr int DECODE_LIMIT_MIB = int(MAX_PICTURE_PIXELS * 8 / (1024 * 1024)) + 64;

std::runtime_error failure(const QString& path, const QString& reason) {
    return std::runtime_error(QString("%1: %2").arg(QFileInfo(path).fileName(), reason).toStdString());
}

// The toolkit's readers stop at a fixed decoding budget; the budget here matches the pixel limit,
// and the previous one comes back when the conversion ends, however it ends.
class DecodeLimit {
public:
    DecodeLimit() : previous_(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(DECODE_LIMIT_MIB);
    }
    ~DecodeLimit() { QImageReader::setAllocationLimit(previous_); }
    DecodeLimit(const DecodeLimit&) = delete;
    DecodeLimit& operator=(const DecodeLimit&) = delete;

private:
    int previous_;
};

double rounded_dpi(double dpi) {
    // Resolutions are stored as dots per metre, which turns 300 dpi into 299.9994.
    return std::abs(dpi - std::round(dpi)) < 0.01 ? std::round(dpi) : dpi;
}

QSizeF page_size(QSize upright, double dpi_x, double dpi_y) {
    if (!(dpi_x > 0) || !(dpi_y > 0))
        dpi_x = dpi_y = DEFAULT_DPI;
    return {upright.width() * 72.0 / dpi_x, upright.height() * 72.0 / dpi_y};
}

void check_pixels(const QString& path, QSize size) {
    if (size.isValid() && qint64(size.width()) * size.height() > MAX_PICTURE_PIXELS)
        throw failure(path,
                      QString("l'immagine è troppo grande (%1 × %2 pixel; al massimo %3 milioni di pixel)")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(MAX_PICTURE_PIXELS / 1'000'000));
}

void add_jpeg(engine::ImagePdf& pdf, const QByteArray& bytes, QImageReader& reader) {
    const engine::JpegFacts facts = engine::inspect_jpeg(bytes, MAX_PICTURE_PIXELS);
    // Read only once the file is known to be whole: the orientation mark is in its header.
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool quarter = turn & QImageIOHandler::TransformationRotate90;
    const QSize upright = quarter ? QSize(facts.height, facts.width) : QSize(facts.width, facts.height);
    const double dpi_x = rounded_dpi(quarter ? facts.dpi_y : facts.dpi_x);
    const double dpi_y = rounded_dpi(quarter ? facts.dpi_x : facts.dpi_y);
    pdf.add_jpeg_page(bytes, facts, turn, page_size(upright, dpi_x, dpi_y));
}

// The resolution the file states, or none: the readers leave an image without one at the
// toolkit's default, which a blank image of this process shows.
std::pair<double, double> stated_dpi(const QImage& image) {
    static const QImage blank(1, 1, QImage::Format_Mono);
    if (image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0 ||
        (image.dotsPerMeterX() == blank.dotsPerMeterX() && image.dotsPerMeterY() == blank.dotsPerMeterY()))
        return {0, 0};
    return {rounded_dpi(image.dotsPerMeterX() * 0.0254), rounded_dpi(image.dotsPerMeterY() * 0.0254)};
}

bool is_deep(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

bool is_gray(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return image.isGrayscale();
    default:
        return false;
    }
}

// Laid on white by "over" with straight alpha, channel by channel at the picture's own depth.
// The toolkit's painter is not used for this: it mixes 16-bit pictures with the wrong weights.
template <typename Channel, typename Pixel> void lay_on_white(QImage& image, int channels_per_pixel, Pixel) {
    constexpr quint32 full = Channel(~Channel(0));
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<Channel*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, p += channels_per_pixel) {
            const quint32 a = Pixel::alpha(p);
            for (int c : Pixel::colours())
                p[c] = Channel((quint64(p[c]) * a + quint64(full) * (full - a) + full / 2) / full);
            Pixel::make_opaque(p);
        }
    }
}

// Format_RGBA64: red, green, blue, alpha as 16-bit words.
struct Rgba64Layout {
    static quint32 alpha(const quint16* p) { return p[3]; }
    static std::array<int, 3> colours() { return {0, 1, 2}; }
    static void make_opaque(quint16* p) { p[3] = 0xffff; }
};
// Format_RGBA8888: red, green, blue, alpha as bytes.
struct Rgba8888Layout {
    static quint32 alpha(const uchar* p) { return p[3]; }
    static std::array<int, 3> colours() { return {0, 1, 2}; }
    static void make_opaque(uchar* p) { p[3] = 0xff; }
};

QImage converted(const QImage& image, QImage::Format format) {
    QImage result = image.convertToFormat(format);
    if (result.isNull())
        throw std::runtime_error("memoria insufficiente per convertire l'immagine");
    return result;
}

// The picture as the PDF stores it: opaque, gray or RGB, 8 or 16 bits per channel as it came,
// every pixel value kept; a transparent one is laid on white first.
QImage opaque(const QImage& image) {
    const bool deep = is_deep(image.format());
    const bool gray = is_gray(image);
    QImage flat = image;
    if (image.hasAlphaChannel()) {
        if (deep) {
            flat = converted(image, QImage::Format_RGBA64);
            lay_on_white<quint16>(flat, 4, Rgba64Layout{});
        } else {
            flat = converted(image, QImage::Format_RGBA8888);
            lay_on_white<uchar>(flat, 4, Rgba8888Layout{});
        }
    }
    const QImage::Format target = gray ? (deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8)
                                       : (deep ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    return converted(flat, target);
}

QString read_failure(const QImageReader& reader) {
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
    case QImageReader::DeviceError:
        return "il file non si può leggere";
    case QImageReader::UnsupportedFormatError:
        return "il file non è un'immagine PNG, JPEG, BMP o TIFF leggibile";
    default:
        return "i dati dell'immagine sono danneggiati o incompleti";
    }
}

void add_frames(engine::ImagePdf& pdf, const QString& path, QImageReader& reader) {
    reader.setAutoTransform(true);
    const int frames = std::max(1, reader.imageCount());
    for (int i = 0; i < frames; ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            throw failure(path, QString("l'immagine %1 del file non si può leggere").arg(i + 1));
        check_pixels(path, reader.size());
        QImage image;
        if (!reader.read(&image))
            throw failure(path, read_failure(reader));
        check_pixels(path, image.size());
        const auto [dpi_x, dpi_y] = stated_dpi(image);
        const QImage stored = opaque(image);
        image = QImage(); // only one decoded copy of the picture stays while it is compressed
        pdf.add_raster_page(stored, page_size(stored.size(), dpi_x, dpi_y));
    }
}

void add_file(engine::ImagePdf& pdf, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw failure(path, "il file non si può aprire: " + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw failure(path, "il file non si può leggere: " + file.errorString());
    file.close();
    if (bytes.isEmpty())
        throw failure(path, "il file è vuoto");
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        throw failure(path, "il file non è un'immagine PNG, JPEG, BMP o TIFF leggibile");
    if (format == "bmp") {
        const QString shortfall = ops::bmp_shortfall(bytes);
        if (!shortfall.isEmpty())
            throw failure(path, shortfall);
    }
    if (format == "jpeg" || format == "jpg")
        add_jpeg(pdf, bytes, reader);
    else
        add_frames(pdf, path, reader);
}

} // namespace

namespace ops {

void write_images_pdf(const QStringList& images, const QString& target,
                      const engine::WorkProgress& progress) {
    if (images.isEmpty())
        throw std::runtime_error("nessuna immagine scelta");
    const DecodeLimit limit;
    engine::ImagePdf pdf;
    for (qsizetype n = 0; n < images.size(); ++n) {
        progress.step(int(n + 1), int(images.size()));
        const QString& path = images[n];
        try {
            add_file(pdf, path);
        } catch (const engine::Error& e) {
            // In the words every other box uses for the engine's failures, never MuPDF's alone.
            throw failure(path, engine::describe(e));
        } catch (const std::bad_alloc&) {
            throw failure(path, "memoria insufficiente per l'immagine");
        }
    }
    progress.check();
    pdf.save(target);
}

} // namespace ops
