#pragma once
// Private to engine/: a bounded walk over a form's field tree.

#include "engine/detail/context.h"

#include <string>
#include <vector>

namespace engine::detail {

struct FieldNode {
    pdf_obj* field = nullptr;      // borrowed from the document
    std::string name;              // full name, UTF-8
    std::vector<pdf_obj*> widgets; // its widget annotations: itself, or its kids without a name
};

// The terminal fields of `doc`'s form in order, each reached once. Kids seen before (a loop, or a
// field listed twice) are not walked again; with `repair`, they are also taken out of the /Kids
// array that lists them again, so MuPDF's own recursive calls over the field end. Nesting is
// bounded. Throws engine::Error.
std::vector<FieldNode> terminal_fields(fz_context* ctx, pdf_document* doc, bool repair);

} // namespace engine::detail
