// The keys of the page view, as readers have them: a page at a time, a line at a time, the ends.

#include "view/page_in_view.h"
#include "view/pdf_viewer.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// A page step leaves this much of the previous view in sight, so the reader keeps the thread.
constexpr int PAGE_OVERLAP = 40;

} // namespace

void PDFViewer::keyPressEvent(QKeyEvent* event) {
    if (!has_document()) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int page_step = std::max(1, v->pageStep() - PAGE_OVERLAP / std::max(1, unit_));
    const int here = v->value();
    switch (event->key()) {
    case Qt::Key_PageDown:
        v->setValue(here + page_step);
        break;
    case Qt::Key_PageUp:
        v->setValue(here - page_step);
        break;
    case Qt::Key_Space:
        v->setValue(shift ? here - page_step : here + page_step);
        break;
    case Qt::Key_Home:
        if (control)
            v->setValue(v->minimum());
        else
            goto_page(0);
        break;
    case Qt::Key_End:
        if (control)
            v->setValue(v->maximum());
        else
            goto_page(page_count() - 1);
        break;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = event->key() == Qt::Key_Right;
        if (h->maximum() > 0) {
            h->triggerAction(right ? QAbstractSlider::SliderSingleStepAdd
                                   : QAbstractSlider::SliderSingleStepSub);
        } else {
            // With nothing to scroll across, the arrows turn the pages.
            goto_page(std::clamp(view::page_in_view(*this) + (right ? 1 : -1), 0, page_count() - 1));
        }
        break;
    }
    default:
        QScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}
