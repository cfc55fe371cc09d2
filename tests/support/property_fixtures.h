#pragma once
// Documents for the tests of a document's own properties: its information in a chosen encoding
// and XMP packet, an outline that loops and lies about its size, and every kind of active content.

#include <QByteArray>

// Two pages (200 and 300 points wide) whose /Info /Title is the PDF string `title` as written in
// the file ("(Caf\\351)", "<FEFF…>"), with /Author (Anna); the catalog holds `xmp` as its XMP
// stream when not empty.
QByteArray info_pdf(const QByteArray& title, const QByteArray& xmp = {});

// An XMP packet with dc:title "Vecchio" as an element and pdf:Keywords "vecchie" as an attribute
// of its description.
QByteArray sample_xmp();

// Three pages; an outline "Uno>1 Due>2 (Tre>3)" whose root claims 40 entries, and Tre's /Next
// leads back to Uno.
QByteArray looping_outline_pdf();

// Two pages with all the active content a file can carry: a named script, an /OpenAction script,
// a catalog and a page /AA, a launch link, a link with a JavaScript action, a file-attachment
// annotation, an embedded file, a bookmark with a script, a form field with a trigger, /Info and
// XMP.
QByteArray active_content_pdf();
