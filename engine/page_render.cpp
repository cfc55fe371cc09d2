// A page drawn as a picture, apart from the rest of engine::Document: a program that only reads
// and writes documents (the command line's plain commands) then links no Qt Gui and loads none.

#include "engine/detail/document_access.h"
#include "engine/detail/page_raster.h"
#include "engine/document.h"
#include "engine/error.h"

namespace engine {

QImage Document::render_page(int index, double scale, const CancelFlag* cancel) const {
    fz_context* ctx = detail::context();
    const detail::PixmapOwner pixmap =
        detail::render_rgb_pixmap(ctx, detail::pdf_of(*this), index, scale, cancel);
    const QImage over_raster = detail::image_over(ctx, pixmap.get());
    QImage image = over_raster.copy();
    if (image.isNull() && !over_raster.isNull())
        throw Error("memoria insufficiente per l'immagine della pagina");
    return image;
}

} // namespace engine
