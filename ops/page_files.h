#pragma once
// How files made of copied pages are saved.

#include "engine/save.h"

// Unreferenced objects dropped and the rest renumbered, streams deflated; duplicates are not
// searched for: the page writer already copies what one source's pages share once, and MuPDF's
// search for duplicates grows with the square of the number of objects (seconds for a merge of
// thousands of pages).
inline const engine::SaveOptions PAGE_FILE_OPTIONS{2, true, false, {}};
