#pragma once
// Marks laid over the pages of the page view: the places the find bar found.

#include <QList>
#include <QPoint>
#include <QRectF>

#include <map>

class QPainter;

// Boxes in points from the top-left corner of each page as MuPDF bounds it, painted translucent
// yellow over the page's image; the current place stronger, in orange.
class PageHighlights {
public:
    void clear();
    bool empty() const { return boxes_.empty(); }
    // Adds the boxes of places on page `page`.
    void add(int page, const QList<QRectF>& boxes);
    // The place shown as current; an empty list for none.
    void set_current(int page, const QList<QRectF>& boxes);
    const QList<QRectF>& on_page(int page) const;
    int current_page() const { return current_page_; }
    const QList<QRectF>& current() const { return current_; }

    // Paints page `page`'s marks over its image, whose top-left pixel is at `origin`, at `zoom`
    // pixels per point.
    void paint(QPainter& painter, int page, QPoint origin, double zoom) const;

private:
    std::map<int, QList<QRectF>> boxes_;
    int current_page_ = -1;
    QList<QRectF> current_;
};
