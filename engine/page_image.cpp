#include "engine/page_image.h"

#include "engine/context.h"
#include "engine/descriptor_output.h"
#include "engine/document_access.h"
#include "engine/error.h"
#include "engine/file_failure.h"
#include "engine/page_raster.h"
#include "engine/replace_file.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cerrno>

namespace engine {

using detail::context;
using detail::guarded;

namespace {

void write_jpeg(fz_context* ctx, fz_pixmap* pixmap, ReplacementFile& out) {
    // Nothing is copied before encoding.
    const QImage over_raster = detail::image_over(ctx, pixmap);
    // Through the new file's own descriptor: its name is never opened again.
    QFile file;
    errno = 0;
    if (!file.open(out.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw_file_failure(FileAction::Write, out.target(), errno, file.errorString());
    QImageWriter writer(&file, "jpeg");
    // A full disk shows only when the last bytes leave the file's buffer, so the write counts as
    // done only once the file has been flushed without error.
    errno = 0;
    const bool written = writer.write(over_raster);
    const bool flushed = written && file.flush();
    const int saved_errno = errno;
    if (!written)
        throw Error(QString("impossibile scrivere l'immagine JPEG: %1").arg(writer.errorString()).toStdString());
    if (!flushed || file.error() != QFileDevice::NoError)
        throw_file_failure(FileAction::Write, out.target(), saved_errno, file.errorString());
}

} // namespace

void write_page_image(const Document& doc, int index, double scale, PageImageFormat format,
                      const QString& target) {
    pdf_document* pdf = detail::pdf_of(doc);
    fz_context* ctx = context();
    const detail::PixmapOwner pixmap = detail::render_rgb_pixmap(ctx, pdf, index, scale);

    ReplacementFile out(target);
    if (format == PageImageFormat::Png) {
        fz_pixmap* p = pixmap.get();
        detail::write_through(ctx, out, [=](fz_output* output) { fz_write_pixmap_as_png(ctx, output, p); });
    } else {
        write_jpeg(ctx, pixmap.get(), out);
    }
    out.commit();
}

} // namespace engine
