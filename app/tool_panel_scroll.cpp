#include "app/tool_panel_scroll.h"

#include <QFrame>
#include <QScrollBar>

#include <algorithm>

namespace {
// Enough height for a few buttons, so the window's own minimum is what its other parts need.
constexpr int LEAST_HEIGHT = 120;
} // namespace

ToolPanelScroll::ToolPanelScroll(QFrame* panel, QWidget* parent) : QScrollArea(parent) {
    setObjectName("tools_scroll");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setWidget(panel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

bool ToolPanelScroll::scrolls() const {
    const QWidget* panel = widget();
    // What the scroll area itself compares to show its bar: the panel's least height.
    return panel &&
           std::max(panel->minimumSizeHint().height(), panel->minimumHeight()) > height() - 2 * frameWidth();
}

int ToolPanelScroll::width_needed() const {
    const QWidget* panel = widget();
    if (!panel)
        return 0;
    const int panel_width = std::max(panel->minimumSizeHint().width(), panel->minimumWidth());
    scrolled_ = scrolls();
    const int bar = scrolled_ ? verticalScrollBar()->sizeHint().width() : 0;
    return panel_width + bar + 2 * frameWidth();
}

QSize ToolPanelScroll::sizeHint() const {
    const QWidget* panel = widget();
    return QSize(width_needed(), panel ? panel->sizeHint().height() : LEAST_HEIGHT);
}

QSize ToolPanelScroll::minimumSizeHint() const {
    return QSize(width_needed(), LEAST_HEIGHT);
}

void ToolPanelScroll::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A height that brings the scroll bar, or takes it away, changes the width wanted beside it.
    if (scrolls() != scrolled_)
        updateGeometry();
}
