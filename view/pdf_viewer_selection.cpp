// The page view's text selection: a drag over a page selects its text, Ctrl+C copies it.

#include "engine/error.h"
#include "engine/selectable_text.h"
#include "view/page_in_view.h"
#include "view/pdf_viewer.h"
#include "view/text_selector.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// Longer than a page's text may take to read, so a copy that waits for it never waits forever.
constexpr qint64 SELECTION_WAIT_MS = 3000;

} // namespace

void PDFViewer::start_text_selection(const QString& path, const engine::Secret& password) {
    clear_selection();
    const quint64 document = document_serial_;
    text_ = std::make_unique<view::TextSelector>(
        path, password.copy(),
        [this, document](const view::TextRequest& request, engine::TextSelection selection) {
            QMetaObject::invokeMethod(
                this,
                [this, document, request, selection = std::move(selection)]() mutable {
                    take_selection(document, request, std::move(selection));
                },
                Qt::QueuedConnection);
        },
        page_numbers_);
}

void PDFViewer::update_selectable_text() {
    // A page's text goes with its label, so a long document holds that of a few pages only.
    if (!text_)
        return;
    std::vector<int> kept;
    kept.reserve(labels_.size());
    for (const auto& [index, label] : labels_)
        kept.push_back(index);
    text_->keep_only(std::move(kept));
}

bool PDFViewer::text_read(int index) const {
    return text_ && text_->holds(index);
}

bool PDFViewer::copy_allowed() const {
    return copy_allowed_;
}

void PDFViewer::clear_selection() {
    const bool shown = selection_page_ >= 0;
    selection_page_ = -1;
    selection_ = Selected{};
    selecting_ = false;
    // Selections asked for before are no longer wanted when they come.
    wanted_from_ = ++selection_serial_;
    pending_selection_ = 0;
    if (shown)
        viewport()->update();
}

void PDFViewer::ask_selection(const view::TextRequest& request) {
    pending_selection_ = request.serial;
    text_->select(request);
}

void PDFViewer::take_selection(quint64 document, const view::TextRequest& request,
                               engine::TextSelection selection) {
    if (document != document_serial_ || request.serial < wanted_from_)
        return;
    if (request.serial == pending_selection_)
        pending_selection_ = 0;
    selection_page_ = request.page;
    selection_ = Selected{selection.boxes, selection.text};
    // A drag that selected nothing leaves nothing selected.
    if (!selecting_ && selection_.text.isEmpty())
        selection_page_ = -1;
    viewport()->update();
    emit selection_changed();
}

void PDFViewer::select_text(int index, const QPointF& from, const QPointF& to) {
    if (!text_ || index < 0 || index >= page_count())
        return;
    ask_selection(view::TextRequest{++selection_serial_, index, false, from, to});
}

void PDFViewer::select_all_text() {
    const int index = view::page_in_view(*this);
    if (!text_ || index < 0)
        return;
    clear_selection();
    ask_selection(view::TextRequest{++selection_serial_, index, true, {}, {}});
}

bool PDFViewer::copy_selection() {
    if (!copy_allowed())
        return false;
    if (selection_pending()) {
        // The selection is on its way from the selector's thread: a page's text takes at most its
        // bound to read, and the window goes on meanwhile.
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!selection_pending() || waited.elapsed() > SELECTION_WAIT_MS)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
    }
    if (selection_.text.isEmpty())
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
            if (selection_.text.isEmpty() && !selection_pending())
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
