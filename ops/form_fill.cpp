#include "ops/form_fill.h"

#include "engine/document.h"
#include "engine/flatten.h"
#include "engine/incremental_save.h"
#include "engine/save.h"

namespace ops {

std::vector<engine::FormField> list_fields(const engine::Document& doc) {
    return engine::form_fields(doc);
}

void fill_form(engine::Document& doc, const std::vector<std::pair<QString, QString>>& values, bool flatten,
               const QString& target) {
    engine::fill_form(doc, values);
    // Values fill a few widgets: an update of the file. Flattening rewrites every page that holds a
    // field or an annotation, and leaves the objects it replaced behind: a full rewrite sweeps them.
    if (!flatten) {
        engine::save_changes(doc, target);
        return;
    }
    engine::flatten_annotations(doc);
    engine::save_document(doc, target);
}

void write_flattened(engine::Document& doc, const QString& target) {
    engine::flatten_annotations(doc);
    engine::save_document(doc, target);
}

} // namespace ops
