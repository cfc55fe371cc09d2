#include "tests/support/image_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cstdlib>

QImage quarters(QSize size, QImage::Format format) {
    QImage image(size, format);
    QPainter painter(&image);
    // Halves round down and the right and bottom quarters take the rest, so a width of 5 splits
    // into 2 and 3 and no pixel stays unset.
    const int w = size.width(), h = size.height();
    painter.fillRect(0, 0, w / 2, h / 2, QUARTER_COLOURS[0]);
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, QUARTER_COLOURS[1]);
    painter.fillRect(0, h / 2, w / 2, h - h / 2, QUARTER_COLOURS[2]);
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QUARTER_COLOURS[3]);
    return image;
}

QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // A picture that cannot be encoded aborts the whole test program, so callers need not check
    // for empty bytes.
    if (!writer.write(image))
        qFatal("cannot encode a test picture as %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

QByteArray with_exif_orientation(const QByteArray& jpeg, int orientation) {
    // A big-endian TIFF structure holding one entry: tag 0x0112 (orientation), type SHORT, count 1.
    QByteArray exif("Exif\0\0", 6);
    // Byte order mark, the number 42, and the offset 8 at which the entry list starts. The sizes
    // are passed explicitly because the data holds zero bytes, which would end a plain string.
    exif += QByteArray("MM\0\x2a\0\0\0\x08", 8);
    exif += QByteArray("\0\x01", 2);
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);
    // A SHORT fills the first two bytes of the four-byte value field, high byte first; the other
    // two are padding.
    exif += char(0);
    exif += char(orientation);
    exif += QByteArray("\0\0", 2);
    // A zero offset says that no further entry list follows.
    exif += QByteArray("\0\0\0\0", 4);
    // The segment length includes its own two bytes but not the marker: 32 bytes of Exif give 34,
    // stored as 00 22.
    const int length = int(exif.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += exif;
    QByteArray out = jpeg;
    // Offset 2 is right behind the two-byte start marker, which the input must begin with.
    out.insert(2, segment);
    return out;
}

QStringList extracted_images(const QString& pdf, const QString& folder) {
    QDir().mkpath(folder);
    tool_output("pdfimages", {"-all", pdf, QDir(folder).filePath("img")});
    QStringList files;
    // Sorting by name gives page order because pdfimages pads its numbers with zeros. Files named
    // img-* left by an earlier call would be listed too, so each PDF needs its own folder.
    for (const QString& name : QDir(folder).entryList({"img-*"}, QDir::Files, QDir::Name))
        files.append(QDir(folder).filePath(name));
    return files;
}

QImage poppler_page(const QString& pdf, int page, int dpi, const QString& folder) {
    QDir().mkpath(folder);
    const QString stem = QDir(folder).filePath(QString("page%1").arg(page));
    tool_output("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l",
                             QString::number(page), "-singlefile", pdf, stem});
    return QImage(stem + ".png");
}

QList<QSizeF> poppler_page_sizes(const QString& pdf) {
    // Giving a page range makes pdfinfo print one numbered size line per page, which is the form
    // the pattern matches.
    const QString info = QString::fromUtf8(tool_output("pdfinfo", {"-f", "1", "-l", "100000", pdf}));
    QList<QSizeF> sizes;
    static const QRegularExpression line(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

bool near(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Walks the chunks after the 8-byte signature and copies the others whole, so their checksums stay
// valid.
QByteArray without_png_chunk(const QByteArray& png, const QByteArray& type) {
    QByteArray out = png.left(8);
    for (qsizetype at = 8; at + 12 <= png.size();) {
        // The uchar casts stop bytes above 127 from being sign-extended into the higher bits.
        const quint32 length = (quint32(uchar(png[at])) << 24) | (quint32(uchar(png[at + 1])) << 16) |
                               (quint32(uchar(png[at + 2])) << 8) | quint32(uchar(png[at + 3]));
        // Length, type and checksum take 4 bytes each around the data: a pHYs chunk with 9 data
        // bytes spans 21.
        const qsizetype whole = 12 + qsizetype(length);
        if (png.mid(at + 4, 4) != type)
            out += png.mid(at, whole);
        at += whole;
    }
    return out;
}

namespace {

quint32 crc32_of(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        // Subtracting the low bit from zero gives all ones or zero, which applies the polynomial
        // only when that bit is set.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

QByteArray big_endian(quint32 v) {
    QByteArray out(4, '\0');
    out[0] = char(v >> 24);
    out[1] = char(v >> 16);
    out[2] = char(v >> 8);
    out[3] = char(v);
    return out;
}

// The checksum covers type and data but not the length field.
QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    return big_endian(quint32(data.size())) + type + data + big_endian(crc32_of(type + data));
}

} // namespace

QByteArray png_claiming(QSize size) {
    QByteArray header = big_endian(quint32(size.width())) + big_endian(quint32(size.height()));
    header += QByteArray("\x08\x02\0\0\0", 5); // 8 bits, RGB, deflate, no filter, no interlace
    // Four rows of filter byte 0 and black pixels, compressed; qCompress puts a length in front
    // of the zlib stream.
    const QByteArray rows(4 * (1 + 3 * qsizetype(size.width())), '\0');
    const QByteArray data = qCompress(rows).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) +
           chunk("IEND", {});
}

QByteArray picture_samples(const QString& pdf) {
    // Object numbers are tried up to a bound estimated from the page count, 16 for two pages. The
    // first image by object number wins, and an empty result means none was found in that range.
    const int objects = QString::fromUtf8(tool_output("qpdf", {"--show-npages", pdf})).toInt() * 4 + 8;
    for (int object = 1; object <= objects; ++object) {
        QProcess qpdf;
        qpdf.start("qpdf", {QString("--show-object=%1").arg(object), pdf});
        qpdf.waitForFinished();
        if (qpdf.exitCode() != 0 || !qpdf.readAllStandardOutput().contains("/Subtype /Image"))
            continue;
        return tool_output("qpdf", {QString("--show-object=%1").arg(object), "--filtered-stream-data", pdf});
    }
    return {};
}
