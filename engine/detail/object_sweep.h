#pragma once
// Private to engine/: what a full save asks of MuPDF's garbage collection at its highest level,
// done in time and memory in proportion to the file.
//
// MuPDF 1.21 searches for duplicate objects by comparing every object with every other, and marks
// the objects in use by recursing once per reference, so a file of many objects takes minutes and
// a long chain of references overflows the stack. This pass walks the objects with a stack of its
// own, finds identical objects by hashing them (a stream by its dictionary and its raw bytes),
// children before parents so that whole identical subgraphs fold into one, and writes the objects
// kept back in one compact numbering. MuPDF then only has to write them (garbage level 0).

#include "engine/detail/context.h"

#include <vector>

namespace engine::detail {

// Objects that carry an identity of their own are never folded into another, however alike:
// pages, page-tree nodes, annotations, form fields, outline items, structure elements, optional
// content groups, the catalogue and the encryption dictionary.
//
// Drops every object the trailer cannot reach, folds identical objects into one (unless not
// `fold`: then every object reached is kept as it is), renumbers the rest from 1 without gaps and rewrites
// every reference (a reference to an object that does not exist becomes null). Gives the new number of every
// old one (0: dropped; the index is the old number). Throws engine::Error; the document may then be left
// part-way and should be dropped. Throws engine::Cancelled when the work of the calling thread (WorkScope) is
// cancelled; the document is then part-way too, unless the sweep was still reading it.
std::vector<int> sweep_objects(fz_context* ctx, pdf_document* doc, bool fold = true);

} // namespace engine::detail
