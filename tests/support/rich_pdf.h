#pragma once
// A small PDF holding what users expect merge, extract and split to keep with the pages.

#include <QByteArray>

// Three pages, 201, 202 and 203 points wide. Page 1 holds a link to page 3 (an explicit
// destination), a link to page 2 (the named destination "due"), the text field "nome" filled with
// "Maria Rossi" and its appearance, and a note "Una nota" with its popup; page 2 a link to
// https://example.org/. Bookmarks "Inizio" (page 1) and "Fine" (page 3, a GoTo action), with
// "Seconda" (page 2, by name) below "Fine"; page 1 is composited in a transparency group and
// tabs through its fields in structure order. Title "Relazione", author "Maria Rossi", and XMP
// metadata whose title is "Titolo XMP".
QByteArray rich_pdf();
