#pragma once
// Documents for the tests of reading: links of every kind on turned and cropped pages, damaged and
// long outlines.

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>

class QTemporaryDir;

// Two pages 612 × 792 cropped to [50 100 545 742], turned by `rotate`; page 1 holds links of
// every kind, page 2 is where the internal ones lead.
QByteArray linked_pdf(int rotate);

// Where the point (x, y) of PDF space shows on a page of that crop box turned by `rotate`, in
// points from the page's top-left corner: the crop box's top-left corner first, then the turn
// clockwise.
QPointF shown(double x, double y, int rotate);

// The rectangle of PDF space from (x0, y0) to (x1, y1) as it shows there.
QRectF shown_rect(double x0, double y0, double x1, double y1, int rotate);

// An outline of two chapters, the first with a child titled in UTF-16, the second with a child
// whose /Next and /First lead back to items already read; the root's /Count claims a million.
QByteArray outlined_pdf();

// One page and an outline of `count` entries in one list, each titled `title` (as written in the
// file) and leading to the page.
QByteArray listed_outline_pdf(int count, const QByteArray& title = "(Voce)");

// Writes `bytes` as `name` in `dir`; empty when it cannot.
QString written_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// One page and an outline `depth` levels deep: each entry the only child of the one before.
QByteArray nested_outline_pdf(int depth);
