#pragma once
// Scans made at test time: a text PDF drawn by poppler's pdftoppm into grey pictures, which the
// program's own image import makes a PDF of pictures, as a scanner's would be.

#include <QList>
#include <QString>
#include <QStringList>

// Writes a PDF of A4 pages, each with its lines of (Latin-1) text in Helvetica at `size` points,
// one line under the other from the top-left margin.
void write_text_pdf(const QString& path, const QList<QStringList>& pages, double size = 14);

// Draws every page of `text_pdf` with pdftoppm at `dpi` in grey, turns each picture clockwise by
// `turn` degrees (a page put upside down or sideways on the scanner), and writes them as a PDF
// of pictures at `scan_pdf`, each page as large as its picture at `dpi`. Fails the calling test
// when a step fails.
void write_scan(const QString& text_pdf, const QString& scan_pdf, int dpi = 300, int turn = 0);

// Italian lines for a page of a contract, ASCII and accented letters.
QStringList italian_lines();
