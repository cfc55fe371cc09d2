#pragma once
// The tool panel inside a scroll area, so a window on a small screen (1366 × 768) can be shorter
// than the panel's buttons: they keep their size, and the panel scrolls.

#include <QScrollArea>

class QFrame;

class ToolPanelScroll : public QScrollArea {
public:
    // Takes `panel` as its widget. The area is as wide as the panel, and the scroll bar's width
    // wider while the bar shows; its height asks nothing of the window.
    explicit ToolPanelScroll(QFrame* panel, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether the panel is taller than the area, which then shows its scroll bar.
    bool scrolls() const;
    int width_needed() const;
    mutable bool scrolled_ = false; // scrolls() when the width was last asked for
};
