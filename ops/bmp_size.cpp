#include "ops/bmp_size.h"

#include <cstdint>
#include <cstdlib>

namespace {

quint32 u32(const QByteArray& b, int at) {
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 |
           quint32(uchar(b[at + 3])) << 24;
}
quint16 u16(const QByteArray& b, int at) {
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// Compression methods whose rows are stored as they are (BI_RGB, BI_BITFIELDS, BI_ALPHABITFIELDS),
// and the run-length ones (BI_RLE8, BI_RLE4), whose size only the header's image size states.
constexpr quint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

} // namespace

namespace ops {

QString bmp_shortfall(const QByteArray& bytes) {
    // File header (14 bytes), then the size of the information header that follows.
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    const qint64 offset = u32(bytes, 10);
    const quint32 header = u32(bytes, 14);
    qint64 width = 0, height = 0;
    quint32 bits = 0, compression = BI_RGB, stated_size = 0;
    if (header == 12) { // OS/2 1.x: 16-bit sizes
        width = u16(bytes, 18);
        height = u16(bytes, 20);
        bits = u16(bytes, 24);
    } else if (header >= 40 && bytes.size() >= 38) {
        width = qint32(u32(bytes, 18));
        height = std::llabs(qint32(u32(bytes, 22))); // negative: rows stored top down
        bits = u16(bytes, 28);
        compression = u32(bytes, 30);
        stated_size = u32(bytes, 34);
    } else {
        return {};
    }
    if (width <= 0 || height <= 0 || bits == 0 || bits > 32)
        return {};

    qint64 needed = 0;
    if (compression == BI_RGB || compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
        const qint64 row = (width * bits + 31) / 32 * 4; // rows are padded to four bytes
        needed = offset + row * height;
    } else if (compression == BI_RLE8 || compression == BI_RLE4) {
        // Runs can say much in few bytes, so only the size the header gives them can be checked.
        needed = offset + stated_size;
    } else {
        return {};
    }
    if (needed <= bytes.size())
        return {};
    return QString("i dati dell'immagine sono incompleti: il file dichiara %1 × %2 pixel, che non stanno nei "
                   "suoi %3 byte")
        .arg(width)
        .arg(height)
        .arg(bytes.size());
}

} // namespace ops
