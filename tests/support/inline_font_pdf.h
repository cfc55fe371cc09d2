#pragma once
// Pages whose text is set in fonts written inside the pages' own resources (direct dictionaries,
// as many writers make them), with the same dictionaries in every file made here. MuPDF keeps
// what it loads from a page under those dictionaries and finds it again by comparing them, so
// two of these files open at once hold equal keys in MuPDF's caches.

#include <QByteArray>

// `pages` pages of 300 × 200 points, each with `word` and its page number in four of the standard
// fonts. `padding` unused objects come before the pages, so a larger padding puts the pages (the
// objects that hold the font dictionaries) at higher object numbers than any object of a file
// with less.
QByteArray inline_font_pdf(const QByteArray& word, int pages, int padding = 0);
