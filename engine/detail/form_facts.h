#pragma once
// Private to engine/: what one terminal field holds, as form_fields lists it.

#include "engine/detail/form_walk.h"
#include "engine/form_fields.h"

#include <optional>

namespace engine::detail {

// The field's kind, value, choices and limits; none for a node without a field type.
// Throws engine::Error.
std::optional<FormField> field_facts(fz_context* ctx, const FieldNode& node);

} // namespace engine::detail
