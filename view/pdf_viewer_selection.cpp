// The page view's text selection: a drag over a page selects its text, Ctrl+C copies it.

#include "engine/error.h"
#include "engine/selectable_text.h"
#include "view/page_in_view.h"
#include "view/pdf_viewer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <chrono>

namespace {

// A page's text is read on the user-interface thread when a drag first touches it: one page's text
// takes milliseconds, and a hostile page stops at this bound instead of holding the window.
engine::WorkBudget selection_budget() {
    return engine::WorkBudget{std::chrono::milliseconds(2000), engine::page_work_budget().memory};
}

} // namespace

void PDFViewer::start_text_selection(const QString& path, const engine::Secret& password) {
    text_.reset();
    clear_selection();
    try {
        text_ = std::make_unique<engine::SelectableText>(path, password);
    } catch (const engine::Error&) {
        // The pages are on show through the render worker's copy: without a copy of its own the
        // view only selects nothing.
    }
}

void PDFViewer::update_selectable_text() {
    // A page's text goes with its label, so a long document holds that of a few pages only.
    if (!text_)
        return;
    std::vector<int> kept;
    kept.reserve(labels_.size());
    for (const auto& [index, label] : labels_)
        kept.push_back(index);
    text_->keep_only(kept);
}

bool PDFViewer::text_read(int index) const {
    return text_ && text_->holds(index);
}

bool PDFViewer::copy_allowed() const {
    return !text_ || text_->copy_allowed();
}

void PDFViewer::clear_selection() {
    const bool shown = selection_page_ >= 0;
    selection_page_ = -1;
    selection_ = Selected{};
    selecting_ = false;
    if (shown)
        viewport()->update();
}

void PDFViewer::select_text(int index, const QPointF& from, const QPointF& to) {
    if (!text_ || index < 0 || index >= page_count())
        return;
    engine::TextSelection selected;
    try {
        selected = text_->select(index, from, to, selection_budget());
    } catch (const engine::Error&) {
        // A page whose text cannot be read has nothing to select; it still shows.
    }
    selection_page_ = index;
    selection_ = Selected{selected.boxes, selected.text};
    viewport()->update();
}

void PDFViewer::select_all_text() {
    const int index = view::page_in_view(*this);
    if (!text_ || index < 0)
        return;
    engine::TextSelection selected;
    try {
        selected = text_->select_all(index, selection_budget());
    } catch (const engine::Error&) {
    }
    selection_page_ = index;
    selection_ = Selected{selected.boxes, selected.text};
    viewport()->update();
}

bool PDFViewer::copy_selection() {
    if (!copy_allowed() || selection_.text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(selection_.text);
    return true;
}

bool PDFViewer::selection_event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        clear_selection();
        // A press on a link follows the link; one elsewhere on a page starts a selection.
        if (pressed_link_)
            return false;
        QPointF place;
        const int index = page_at(mouse->position().toPoint(), &place);
        if (index < 0)
            return false;
        selecting_ = true;
        selection_page_ = index;
        selection_from_ = place;
        return false;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!selecting_ || !(mouse->buttons() & Qt::LeftButton))
            return false;
        // The drag stays on the page it started on: past its edges it selects to them.
        const QRect label = label_rect_in_viewport(selection_page_);
        const QPoint origin = label.topLeft() + QPoint(PageColumn::IMAGE_OFFSET, PageColumn::IMAGE_OFFSET);
        const QPointF to = (mouse->position() - QPointF(origin)) / zoom_;
        select_text(selection_page_, selection_from_, to);
        selecting_ = true;
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && selecting_) {
            selecting_ = false;
            // A click without a drag selects nothing.
            if (selection_.text.isEmpty())
                clear_selection();
        }
        return false;
    }
    default:
        return false;
    }
}

void PDFViewer::paint_selection(QPainter& painter, int page, QPoint origin) const {
    if (page != selection_page_ || selection_.boxes.isEmpty())
        return;
    // The palette's own highlight, translucent, so the page's text shows through it.
    QColor colour = palette().color(QPalette::Highlight);
    colour.setAlpha(110);
    for (const QRectF& box : selection_.boxes)
        painter.fillRect(QRectF(QPointF(origin) + box.topLeft() * zoom_, box.size() * zoom_), colour);
}
