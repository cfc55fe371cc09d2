#pragma once
// Private to engine/: the MuPDF objects behind an engine::Document, for the engine's own verbs
// (stamping, rotation, saving, …) that live in files of their own.

#include "engine/detail/context.h"
#include "engine/detail/page_tree.h"
#include "engine/document.h"

namespace engine::detail {

// The document's MuPDF object, borrowed: valid while `doc` lives. Throws PasswordRequired while
// the document is locked.
pdf_document* pdf_of(const Document& doc);
// The opening password that unlocked `doc`; empty when it needed none. Borrowed: valid, and
// wiped, with `doc`.
const Secret& unlocking_password(const Document& doc);
// The page objects the document holds, in order, as read from its tree (engine/page_tree.h), for
// the verbs that change which pages it holds: they keep this list true to the tree they write.
// Throws PasswordRequired while the document is locked.
KeptObjects& page_objects(Document& doc);

// The page objects found when the tree was read, one per page in page order (as the file lists
// them: a reference, or a direct dictionary): the way to reach page `i` without a walk from the
// root. Valid while `doc` lives; a save that renumbers objects updates them. Throws
// PasswordRequired while the document is locked.
KeptObjects& kept_pages(const Document& doc);

// True when MuPDF repaired the file after the document's pages were read: the repair dropped
// whatever had been changed in memory by then (engine/repair_first.h), and the pages read may no
// longer be the document's. Throws PasswordRequired while the document is locked.
bool repaired_after_reading(const Document& doc);

// The MuPDF document of `doc` as opened, its pages read or not (pdf_of reads them first).
pdf_document* opened_pdf_of(const Document& doc);

// The page object of page `index` (resolved), after checking the index. Throws engine::Error for
// a page the document does not hold.
pdf_obj* page_object(const Document& doc, int index);

} // namespace engine::detail
