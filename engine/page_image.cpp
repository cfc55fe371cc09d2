#include "engine/page_image.h"

#include "engine/context.h"
#include "engine/document_access.h"
#include "engine/error.h"
#include "engine/page_raster.h"
#include "engine/replace_file.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

namespace engine {

using detail::context;
using detail::guarded;

namespace {

void write_jpeg(fz_context* ctx, fz_pixmap* pixmap, const QString& path) {
    // Nothing is copied before encoding.
    const QImage over_raster = detail::image_over(ctx, pixmap);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QString("impossibile scrivere %1: %2").arg(path, file.errorString()).toStdString());
    QImageWriter writer(&file, "jpeg");
    // A full disk shows only when the last bytes leave the file's buffer, so the write counts as
    // done only once the file has been flushed and closed without error.
    const bool written = writer.write(over_raster);
    const bool flushed = written && file.flush();
    file.close();
    if (!written || !flushed || file.error() != QFileDevice::NoError)
        throw Error(QString("impossibile scrivere l'immagine JPEG: %1")
                        .arg(written ? file.errorString() : writer.errorString())
                        .toStdString());
}

} // namespace

void write_page_image(const Document& doc, int index, double scale, PageImageFormat format,
                      const QString& target) {
    pdf_document* pdf = detail::pdf_of(doc);
    fz_context* ctx = context();
    const detail::PixmapOwner pixmap = detail::render_rgb_pixmap(ctx, pdf, index, scale);

    ReplacementFile out(target);
    if (format == PageImageFormat::Png) {
        const QByteArray name = QFile::encodeName(out.path());
        fz_pixmap* p = pixmap.get();
        guarded(ctx, [&] { fz_save_pixmap_as_png(ctx, p, name.constData()); });
    } else {
        write_jpeg(ctx, pixmap.get(), out.path());
    }
    out.commit();
}

} // namespace engine
