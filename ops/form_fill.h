#pragma once
// Filling a document's form and flattening it, for the window and the command line alike.

#include "engine/form_fields.h"

#include <QString>

#include <utility>
#include <vector>

namespace engine {
class Document;
}

namespace ops {

// The form's terminal fields, as engine::form_fields reads them.
std::vector<engine::FormField> list_fields(const engine::Document& doc);

// Fills the fields named in `values` (name, value; in order) and, with `flatten`, turns every
// field and annotation into page content; then writes the document to `target` (which may be the
// file `doc` came from). A field or choice the form lacks, or a field that cannot take a value,
// throws engine::Error naming it before anything is written. No script of the document runs.
void fill_form(engine::Document& doc, const std::vector<std::pair<QString, QString>>& values, bool flatten,
               const QString& target);

// Turns every field and annotation of `doc` into page content and writes it to `target`.
// Throws engine::Error; `target` is then untouched.
void write_flattened(engine::Document& doc, const QString& target);

} // namespace ops
