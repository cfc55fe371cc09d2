/*
 * Turns one page of a PDF into a picture and puts that picture in a widget. render_page_picture
 * picks the scale and keeps it beside the image, and preview_of carries the same scale on, since
 * it is what turns preview pixels back into points. The function made by file_page_renderer opens
 * the document afresh on each call.
 */
#include "overlay/page_preview.h"

#include "engine/document.h"
#include "engine/error.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace overlay {

double preview_scale(double page_width) {
    return double(PREVIEW_WIDTH) / page_width;
}

double preview_scale(QSizeF page) {
    const double across = preview_scale(page.width());
    // For a page of 100 by 2000 points, across is 7.6 and the height would be 15200 pixels, so the
    // scale becomes 7600 / 2000 = 3.8 and the page is 380 pixels wide.
    if (page.height() > 0 && page.height() * across > PREVIEW_TALLEST)
        return PREVIEW_TALLEST / page.height();
    return across;
}

PagePicture render_page_picture(const engine::Document& doc, int page_index) {
    const std::vector<QRectF> bounds = doc.page_bounds();
    if (page_index < 0 || page_index >= int(bounds.size()))
        throw engine::Error(
            QString("la pagina %1 non esiste nel documento").arg(page_index + 1).toStdString());
    const QSizeF page = bounds[size_t(page_index)].size();
    // Written as a negation so that a NaN width is refused along with zero and negative ones;
    // preview_scale divides by it.
    if (!(page.width() > 0))
        throw engine::Error(QString("la pagina %1 non ha larghezza").arg(page_index + 1).toStdString());
    const double scale = preview_scale(page);
    return PagePicture{scale, doc.render_page(page_index, scale)};
}

PagePreview preview_of(const PagePicture& picture) {
    const QImage& image = picture.image;
    auto overlay = std::make_unique<QWidget>();
    overlay->setFixedSize(image.size());
    auto* background = new QLabel(overlay.get());
    background->setGeometry(0, 0, image.width(), image.height());
    background->setPixmap(QPixmap::fromImage(image));
    // Until here the unique_ptr deletes the widget, label included, if a step throws.
    return PagePreview{picture.scale, overlay.release()};
}

PageRenderer file_page_renderer(const QString& path) {
    return [path](int page_index, QWidget*) {
        const engine::Document doc = engine::Document::open(path);
        return render_page_picture(doc, page_index);
    };
}

PreviewArea make_preview_area(QVBoxLayout* layout) {
    PreviewArea area;
    area.scroll = new QScrollArea;
    area.scroll->setWidgetResizable(true);
    area.holder = new QWidget;
    area.holder_layout = new QVBoxLayout(area.holder);
    area.holder_layout->setContentsMargins(20, 20, 20, 20);
    area.holder_layout->setAlignment(Qt::AlignCenter);
    area.scroll->setWidget(area.holder);
    layout->addWidget(area.scroll, 1);
    return area;
}

} // namespace overlay
