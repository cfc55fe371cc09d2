#pragma once
// What a document runs or carries besides its pages: scripts, launch actions, triggers, embedded
// files; found and, on request, taken out.

namespace engine {

class Document;

struct ActiveContent {
    int scripts =
        0; // JavaScript: the document's named scripts, and actions of pages, links, fields, bookmarks
    int launches = 0;      // actions that start a program or open a file
    int attachments = 0;   // embedded files and file-attachment annotations
    int triggers = 0;      // other actions run by themselves (/OpenAction, /AA entries)
    bool metadata = false; // the document information or the XMP stream (removed only when asked)

    bool empty() const {
        return scripts == 0 && launches == 0 && attachments == 0 && triggers == 0 && !metadata;
    }
};

// Counts the active content of `doc` (metadata is whether it has any). Throws engine::Error.
ActiveContent find_active_content(const Document& doc);

// Removes it in memory: the catalog's /JavaScript and /EmbeddedFiles name trees, its /OpenAction
// (an action; a plain destination stays) and /AA, every page's /AA, file-attachment annotations,
// and from annotations, form fields and bookmarks their /AA and any /A that runs a script or a
// launch (the link or the bookmark itself stays, leading nowhere); with `metadata`, /Info and the
// XMP stream too. Gives what it removed. Throws engine::Error.
ActiveContent strip_active_content(Document& doc, bool metadata);

} // namespace engine
