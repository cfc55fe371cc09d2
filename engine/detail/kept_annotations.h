#pragma once
// Private to engine/: the annotations of a page copied with it. Plain C under the caller's fz_try.

#include "engine/detail/object_copier.h"

namespace engine::detail {

// Gives `copy` (the target's page, `copy_ref` its reference) copies of the annotations of source
// page `page`, objects of its own, each with /P naming it: popups stay with their parents, links
// lead to the copies of kept pages, and a link to a page left out is dropped. Widgets and the
// form fields above them are marked in `copier`, so their fields keep only kept widgets; each
// widget's top-level field is pushed, as a reference in the target, onto `roots` (a target array),
// once. The caller runs copier.finish() afterwards.
void copy_annotations(fz_context* ctx, ObjectCopier& copier, pdf_obj* page, pdf_obj* copy, pdf_obj* copy_ref,
                      pdf_obj* roots);

} // namespace engine::detail
