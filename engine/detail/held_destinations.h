#pragma once
// Private to engine/: the places outside its pages and its outline where a document holds a
// destination: its named destinations and its opening action.

#include <mupdf/pdf.h>

#include <vector>

namespace engine::detail {

// Where a destination is held: entry `index` of array `holder`, or entry `key` of dictionary
// `holder` (for an array, `key` is null). Borrowed from the document; valid until the containers
// themselves change.
struct HeldDestination {
    pdf_obj* holder = nullptr;
    int index = 0;
    pdf_obj* key = nullptr;
};

// Every place of the document's named destinations (the name tree under /Names /Dests, walked
// without recursion, each node once, and the older /Dests dictionary) and of its opening action
// that holds a destination. A damaged part is passed over. Throws engine::Error only when memory
// runs out.
std::vector<HeldDestination> held_destinations(fz_context* ctx, pdf_document* doc);

// Plain C under the caller's fz_try: the explicit destination (an array naming its page first)
// held at `place`, directly or as the /D of a dictionary or a GoTo action; null for another value.
pdf_obj* held_destination(fz_context* ctx, const HeldDestination& place);
// Plain C under the caller's fz_try: `dest` (taken) in place of what held_destination gave.
void replace_held_destination(fz_context* ctx, const HeldDestination& place, pdf_obj* dest);

} // namespace engine::detail
