/*
 * Each function here makes one annotation edit on the open document and then saves its changes to
 * the target. The edit has to come before the save, which writes what the document holds by then.
 * An error from either call passes straight to the caller, so a failed edit never reaches the
 * save.
 */
#include "ops/annotate.h"

#include "engine/document.h"
#include "engine/incremental_save.h"

namespace ops {

int write_annotation(engine::Document& doc, const engine::NewAnnotation& annotation, const QString& target) {
    const int number = engine::add_annotation(doc, annotation);
    engine::save_changes(doc, target);
    return number;
}

void write_annotation_removal(engine::Document& doc, int page, int number, const QString& target) {
    engine::delete_annotation(doc, page, number);
    engine::save_changes(doc, target);
}

void write_annotation_move(engine::Document& doc, int page, int number, QPointF offset,
                           const QString& target) {
    engine::move_annotation(doc, page, number, offset);
    engine::save_changes(doc, target);
}

void write_annotation_text(engine::Document& doc, int page, int number, const QString& text,
                           const QString& target) {
    engine::set_annotation_text(doc, page, number, text);
    engine::save_changes(doc, target);
}

} // namespace ops
