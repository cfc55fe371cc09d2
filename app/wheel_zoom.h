#pragma once
// Ctrl and the mouse wheel over a widget zoom instead of scrolling: one zoom step per notch (120
// eighths of a degree), a touchpad's finer deltas added up until they make a notch. Every other
// wheel event goes on to the widget.

#include <QObject>

#include <functional>

class QWidget;

class WheelZoom : public QObject {
public:
    // Watches `target`, which must outlive this filter; `zoom` gets +1 per notch away from the
    // user (zoom in), -1 per notch towards the user.
    WheelZoom(QWidget* target, std::function<void(int steps)> zoom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(int)> zoom_;
    int pending_ = 0; // eighths of a degree not yet making a notch
};
