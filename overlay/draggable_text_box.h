#pragma once
// One text box of the multi-text editor, dragged over a page preview. It knows nothing of pages
// or scales: it shows its text, sizes itself and moves inside its parent.

#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QString>

#include <optional>

class DraggableTextBox : public QLabel {
    Q_OBJECT
public:
    // Not moved nor shown here: the owner places it. `text` is never empty. The box fits inside
    // its parent, the preview (see fit_to).
    DraggableTextBox(const QString& text, const QFont& font, const QString& color_hex = "#111827",
                     bool white_bg = false, QWidget* parent = nullptr);

    std::optional<QPoint> drag_pos; // grab point in the box's own coordinates while dragging
    QString text_value;
    QFont font_value;
    QString color_hex;
    bool white_bg = false;

    // The background the box shows: opaque white to cover the page, or none.
    QString background() const;
    void apply_style();
    // At least 160 × 40 pixels around its text, where `room` (the preview's size; none when
    // invalid) allows: a narrow room wraps the text to its width, and a text with words wider than
    // that, or taller than the room, is set smaller.
    void fit_to(QSize room);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
