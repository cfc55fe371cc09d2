// The page view's links: read for the pages near the view, followed on a click.

#include "view/page_link_reader.h"
#include "view/pdf_viewer.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

namespace {

// A destination comes this many pixels inside the top-left corner of the viewport.
constexpr int PLACE_MARGIN = 8;
// A tooltip shows at most this much of an address; a file may hold one of any length.
constexpr int SHOWN_ADDRESS = 200;

// An address of exactly 200 characters comes back whole; one of 201 becomes its first 200 followed
// by the ellipsis.
QString shown_address(const QString& address) {
    return address.size() > SHOWN_ADDRESS ? address.left(SHOWN_ADDRESS) + "…" : address;
}

} // namespace

void PDFViewer::start_link_reader(const QString& path, const engine::Secret& password) {
    link_reader_.reset();
    links_.clear();
    pressed_link_.reset();
    // The lambda keeps the serial of the document it reads for, so take_links can tell a result
    // still queued from an earlier document and drop it.
    const quint64 serial = document_serial_;
    link_reader_ = std::make_unique<view::PageLinkReader>(
        path, password.copy(),
        [this, serial](int page, std::vector<engine::PageLink> links) {
            // Queued to the viewer, so links_ is changed on the viewer's thread, whichever thread
            // the reader calls back on.
            QMetaObject::invokeMethod(
                this,
                [this, serial, page, links = std::move(links)]() mutable {
                    take_links(serial, page, std::move(links));
                },
                Qt::QueuedConnection);
        },
        page_numbers_);
}

void PDFViewer::update_links() {
    // The links of a page go with its label, so a long document holds those of a few pages only.
    for (auto it = links_.begin(); it != links_.end();)
        it = labels_.count(it->first) ? std::next(it) : links_.erase(it);
    if (!link_reader_)
        return;
    // A page read and found to have no links still has an entry in links_, an empty one, so it is
    // not asked for again while its label lives.
    std::vector<int> wanted;
    for (const auto& [index, label] : labels_)
        if (!links_.count(index))
            wanted.push_back(index);
    link_reader_->want(std::move(wanted));
}

void PDFViewer::take_links(quint64 serial, int page, std::vector<engine::PageLink> links) {
    // A page may lose its label while its links are being read. Dropping them leaves no entry, so
    // update_links asks again if the label returns.
    if (serial != document_serial_ || !labels_.count(page))
        return;
    links_[page] = std::move(links);
}

// Gives the page under a viewport point, or -1, and writes `place` only on a hit. The place is in
// page units at zoom 1: at zoom 2, a point 100 pixels right of and 40 below the image's corner
// gives (50, 20).
int PDFViewer::page_at(const QPoint& point, QPointF* place) const {
    if (column_.count() == 0)
        return -1;
    const qint64 y = scroll_position() + point.y();
    const int index = column_.first_ending_below(y);
    if (index >= column_.count())
        return -1;
    const QRect label = label_rect_in_viewport(index);
    // The label is wider than the page image by IMAGE_OFFSET on each side; a point on that border
    // is on no page.
    const QRect image = label.adjusted(PageColumn::IMAGE_OFFSET, PageColumn::IMAGE_OFFSET,
                                       -PageColumn::IMAGE_OFFSET, -PageColumn::IMAGE_OFFSET);
    if (!image.contains(point))
        return -1;
    *place = QPointF(point - image.topLeft()) / zoom_;
    return index;
}

// The pointer leads into links_ and lasts only until that page's entry is replaced or erased, so
// link_event copies a pressed link instead of keeping the pointer.
const engine::PageLink* PDFViewer::link_at_point(const QPoint& point) const {
    QPointF place;
    const int index = page_at(point, &place);
    const auto found = links_.find(index);
    return found == links_.end() ? nullptr : view::link_at(found->second, place);
}

void PDFViewer::show_place(int index, const QPointF& place) {
    if (index < 0 || index >= page_count())
        return;
    // A NaN coordinate is one the destination leaves open: without y the view goes to the page's
    // top, without x it keeps its horizontal scroll. With y 100 at zoom 1.5, the view's top lands
    // at top + 150 - 8. Near the document's start the margin can make this negative, hence the
    // clamp to 0 below.
    const qint64 top = column_.top(index) + PageColumn::IMAGE_OFFSET;
    const qint64 y =
        std::isnan(place.y()) ? column_.top(index) : top + std::llround(place.y() * zoom_) - PLACE_MARGIN;
    const int x = std::isnan(place.x()) ? horizontalScrollBar()->value()
                                        : page_left(index) + PageColumn::IMAGE_OFFSET +
                                              int(std::lround(place.x() * zoom_)) - PLACE_MARGIN;
    show_at(std::max<qint64>(0, y), std::max(0, x));
}

// Returns true only for a tooltip or a followed link. A press returns false even on a link, and
// selection_event reads pressed_link_ to decide whether to start a drag, so this must see the
// press first.
bool PDFViewer::link_event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (link_at_point(mouse->position().toPoint()))
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
        return false;
    }
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        const engine::PageLink* link = link_at_point(help->pos());
        if (link && !link->target.address.isEmpty())
            QToolTip::showText(help->globalPos(), shown_address(link->target.address), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        setFocus(Qt::MouseFocusReason);
        pressed_link_.reset();
        if (mouse->button() == Qt::LeftButton)
            if (const engine::PageLink* link = link_at_point(mouse->position().toPoint()))
                pressed_link_ = *link;
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !pressed_link_)
            return false;
        // Copied out because pressed_link_ is reset before the target is used.
        const engine::LinkTarget target = pressed_link_->target;
        const engine::PageLink* link = link_at_point(mouse->position().toPoint());
        // pressed_link_ is a copy, so the areas are compared, not the pointers. A release off the
        // link follows nothing.
        const bool same = link && link->area == pressed_link_->area;
        pressed_link_.reset();
        if (!same)
            return false;
        // Followed once the event is over: the view may scroll, and the window may ask.
        if (target.kind == engine::LinkTarget::Kind::Page)
            show_place(target.page, target.place);
        else
            emit external_link_clicked(target);
        return true;
    }
    default:
        return false;
    }
}
