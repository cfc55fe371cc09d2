#pragma once
// The page preview both placement dialogs show: one page 760 pixels wide, centred in a scroll
// area with at least 20 pixels around it, under the items the user drags. A page more than ten
// times taller than wide is shown 7,600 pixels tall instead, narrower, so its image stays small.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

namespace engine {
class Document;
}
class QScrollArea;
class QVBoxLayout;
class QWidget;

inline constexpr int PREVIEW_WIDTH = 760;
inline constexpr int PREVIEW_TALLEST = 10 * PREVIEW_WIDTH;

namespace overlay {

// Preview pixels per point for a page `page_width` points wide (as shown: crop box, rotation).
double preview_scale(double page_width);
// The same for a page of `page` points, no taller on the preview than PREVIEW_TALLEST pixels.
double preview_scale(QSizeF page);

// Preview pixels and points share the page's top-left origin, y growing downwards.
inline QPointF to_points(QPointF pixels, double scale) {
    return pixels / scale;
}
inline QSizeF to_points(QSizeF pixels, double scale) {
    return pixels / scale;
}
inline QRectF to_points(const QRectF& pixels, double scale) {
    return {to_points(pixels.topLeft(), scale), to_points(pixels.size(), scale)};
}

} // namespace overlay

struct PagePreview {
    double scale = 1.0;
    QWidget* overlay = nullptr; // the page image's size, its background label at (0, 0); no parent
};

// A page drawn for the preview, before any widget shows it: made on any thread.
struct PagePicture {
    double scale = 1.0;
    QImage image;
};

namespace overlay {

// Renders page `page_index` of `doc` 760 pixels wide. Throws engine::Error when the page cannot
// be read or rendered.
PagePicture render_page_picture(const engine::Document& doc, int page_index);
// A new overlay, which the caller owns, showing `picture`.
PagePreview preview_of(const PagePicture& picture);

} // namespace overlay

// Where the placement dialogs get the page they show: page `page_index` rendered for the preview,
// asked by `asking` (whose input the renderer may hold while it works). Throws engine::Error.
using PageRenderer = std::function<PagePicture(int page_index, QWidget* asking)>;

namespace overlay {

// The renderer that opens the PDF at `path` and draws the page on the calling thread.
PageRenderer file_page_renderer(const QString& path);

} // namespace overlay

// The scroll area (added to `layout` with stretch 1) and its holder, whose centred layout takes
// the one overlay on show.
struct PreviewArea {
    QScrollArea* scroll = nullptr;
    QWidget* holder = nullptr;
    QVBoxLayout* holder_layout = nullptr;
};

namespace overlay {

PreviewArea make_preview_area(QVBoxLayout* layout);

} // namespace overlay
