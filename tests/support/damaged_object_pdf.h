#pragma once
// A small sound PDF of two pages with one object damaged where reading its pages never looks,
// for the saves that reach that object only after the document was changed in memory.

#include <QByteArray>

enum class DamagedObject {
    Font,         // the font the pages' resources name
    Unreferenced, // an object nothing refers to
    Kid,          // the font, and a third /Kids entry of the page tree that is no readable object
    FirstPage,    // the first page's object
};

// Two pages 300 and 301 points wide, each showing "Pagina" in the font; the cross-reference
// table sends the damaged object to bytes that hold no object, while the object itself stays in
// the file where a repair finds it.
QByteArray damaged_object_pdf(DamagedObject damaged);
