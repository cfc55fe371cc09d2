#pragma once
// Private to engine/: MuPDF's one repair of a damaged file, made before anything in memory changes.
//
// MuPDF repairs a damaged file the first time an object fails to load (and never again): it reads
// the cross-reference table anew from the file's bytes, dropping every change made to the
// document in memory, a page tree rebuilt as much as an edit. A save reaches objects that no
// reading of the pages touched, so a repair that the save set off would write the file without
// its changes. Loading every object once, before the first change, makes that repair happen while
// there is nothing to lose; the objects loaded stay in MuPDF's cache, where the save finds them.

#include "engine/detail/context.h"

namespace engine::detail {

// Loads every object of `doc`'s cross-reference table once; an object that cannot be read is
// left as it is. Gives whether MuPDF repaired the file meanwhile. Throws engine::Cancelled, the
// document unchanged, when the work of the calling thread (WorkScope) is cancelled.
bool load_every_object(fz_context* ctx, pdf_document* doc);

// Whether the calling thread's documents load every object; gives the setting it replaces.
bool set_loading_every_object(bool on);
// The calling thread's setting.
bool loading_every_object();

} // namespace engine::detail

namespace engine::testing {
// Turns that loading off (false) or on again for the documents the calling thread reads from then
// on, so a test can change a document before MuPDF repairs it. On by default.
void set_load_every_object(bool on);
} // namespace engine::testing
