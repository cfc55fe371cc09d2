#pragma once
// Turning a page's annotations and a document's form into page content.

namespace engine {

class Document;

// Draws the normal appearance of every annotation and form widget into its page's content, where
// it was shown, and removes them with the form itself: the pages look as they did, and no reader
// can change, move or fill what was drawn. Links stay (they draw nothing); hidden annotations and
// ones without an appearance are removed without a trace. Changes `doc` in memory only; save it
// with save_document. Throws engine::Error.
void flatten_annotations(Document& doc);

} // namespace engine
