#include "ops/page_images.h"

#include "engine/document.h"
#include "engine/work_progress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ops {

QStringList page_image_names(int page_count, engine::PageImageFormat format) {
    const QString extension = format == engine::PageImageFormat::Png ? "png" : "jpg";
    QStringList names;
    names.reserve(page_count);
    // Names count from 1, so the name at index i belongs to the page with 0-based index i.
    for (int n = 1; n <= page_count; ++n)
        names.append(QString("pagina_%1.%2").arg(n, 3, 10, QChar('0')).arg(extension));
    return names;
}

void write_page_images(const engine::Document& doc, const QString& folder, engine::PageImageFormat format,
                       double scale, const engine::WorkProgress& progress) {
    const QDir dir(folder);
    const QStringList names = page_image_names(doc.page_count(), format);
    QStringList made;
    try {
        for (int i = 0; i < names.size(); ++i) {
            progress.step(i + 1, int(names.size()));
            const QString file = dir.filePath(names[i]);
            const bool existed = QFileInfo::exists(file);
            engine::write_page_image(doc, i, scale, format, file);
            if (!existed)
                made << file;
        }
    } catch (...) {
        // Stopped by the user or by a failure (a full disk, a page that cannot be drawn): no new
        // picture of this run stays, so the folder holds no half set of pages.
        for (const QString& file : made)
            QFile::remove(file);
        throw;
    }
}

void write_page_images(const engine::Document& doc, const QString& folder, engine::PageImageFormat format,
                       const engine::WorkProgress& progress) {
    write_page_images(doc, folder, format, PAGE_IMAGE_SCALE, progress);
}

} // namespace ops
