#include "ops/page_images.h"

#include "engine/document.h"

#include <QDir>

QStringList page_image_names(int page_count, engine::PageImageFormat format) {
    const QString extension = format == engine::PageImageFormat::Png ? "png" : "jpg";
    QStringList names;
    names.reserve(page_count);
    for (int n = 1; n <= page_count; ++n)
        names.append(QString("pagina_%1.%2").arg(n, 3, 10, QChar('0')).arg(extension));
    return names;
}

void write_page_images(const engine::Document& doc, const QString& folder, engine::PageImageFormat format) {
    const QDir dir(folder);
    const QStringList names = page_image_names(doc.page_count(), format);
    for (int i = 0; i < names.size(); ++i)
        engine::write_page_image(doc, i, PAGE_IMAGE_SCALE, format, dir.filePath(names[i]));
}
