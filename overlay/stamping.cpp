/*
 * Puts pictures on a document's pages and saves the result. Text box records and a single
 * signature both become Stamp values and meet in write_stamped, which copies them in list order
 * into the engine's own type. It stamps doc itself first and saves it second, so the saved changes
 * include the pictures.
 */
#include "overlay/stamping.h"

#include "engine/incremental_save.h"
#include "engine/stamp.h"

namespace overlay {

void write_stamped(engine::Document& doc, const QList<Stamp>& stamps, const QString& target) {
    std::vector<engine::ImageStamp> pictures;
    pictures.reserve(size_t(stamps.size()));
    for (const Stamp& stamp : stamps)
        pictures.push_back(engine::ImageStamp{stamp.page, stamp.rect, stamp.image_path});
    engine::stamp_images(doc, pictures);
    engine::save_changes(doc, target);
}

void apply_text_boxes(engine::Document& doc, const QList<Modification>& records, const QString& target) {
    QList<Stamp> stamps;
    for (const Modification& m : records)
        stamps.append(Stamp{m.page, QRectF(m.x, m.y, m.w, m.h), m.png});
    write_stamped(doc, stamps, target);
}

void apply_signature(engine::Document& doc, int page, const QRectF& rect, const QString& image,
                     const QString& target) {
    write_stamped(doc, {Stamp{page, rect, image}}, target);
}

} // namespace overlay
