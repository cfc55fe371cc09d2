#pragma once
// Whether a document carries a digital signature that rewriting the file would break.

namespace engine {

class Document;

// True when the form holds a signature field that has been signed: a field of type /Sig (its own or
// inherited from a parent field) whose /V is a signature dictionary. The field tree is walked
// without recursion, at most 64 levels deep and 100,000 fields in all, each field once, so a tree
// that loops or never ends is read as far as the bounds go. Throws engine::Error.
bool has_signed_signature(const Document& doc);

} // namespace engine
