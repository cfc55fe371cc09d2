#include "ops/rotation.h"

#include "engine/document.h"
#include "engine/page_rotation.h"
#include "engine/save.h"
#include "ops/page_selection.h"

void write_rotation(engine::Document& doc, const RotationOptions& options, const QString& target) {
    for (int index : parse_pages(options.pages, doc.page_count()))
        engine::set_page_rotation(doc, index, engine::page_rotation(doc, index) + options.angle);
    engine::save_document(doc, target);
}
