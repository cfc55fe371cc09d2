#pragma once
// Private to engine/: the form fields of the copied widgets.

#include "engine/detail/object_copier.h"

#include <set>
#include <string>

namespace engine::detail {

// Lists the fields in `roots` (target references to copies of top-level fields, as
// copy_annotations gathered them) in the target's form, which is made from the source's (its
// default appearance, resources and /NeedAppearances) when the target has none yet, and merged
// with it otherwise. A top-level name already in `names` (the names of earlier sources' fields)
// gets a suffix, so two forms whose names clash keep both fields with their own values; `names`
// then holds this source's names too. Throws engine::Error.
void copy_form(fz_context* ctx, ObjectCopier& copier, pdf_obj* roots, std::set<std::string>& names);

} // namespace engine::detail
