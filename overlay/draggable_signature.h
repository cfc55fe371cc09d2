#pragma once
// The signature being placed on a page preview: an image scaled from the file it came from, or a
// written text in the script face. Sized by its owner through set_preview_size.

#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <optional>

// The face of written signatures; where it is missing the font substitution installed at start
// stands in for it.
inline const char* const SIGNATURE_FONT_FAMILY = "Segoe Script";

class DraggableSignature : public QLabel {
    Q_OBJECT
public:
    explicit DraggableSignature(const QString& text = {}, const QString& image_path = {},
                                QWidget* parent = nullptr);

    std::optional<QPoint> drag_pos;
    QString text_value;
    QString image_path;
    // Loaded once from image_path, at the file's own resolution up to 4096 pixels on its longer
    // side; every preview size is scaled from it, never from a scaled copy.
    QPixmap original_pixmap;

    bool image_mode() const { return !original_pixmap.isNull(); }

    // Image mode: the image `size_value` pixels wide (at least 40), height in proportion, the item
    // 8 pixels larger each way. Text mode: the script face at base_font_size × size_value / 180
    // points (at least 10), the item fitted to its text. Either way the item fits inside its
    // parent, the preview: a larger image is shown at the largest size that fits, a larger text
    // in the largest face that fits (below 10 points if it must).
    void set_preview_size(double size_value, int base_font_size = 34);

    // Where the content (the image or the first line of text) is drawn, in the item's own
    // coordinates: inside the dashed frame and its padding.
    QRect content_rect() const;

protected:
    QSize room() const;
    void keep_inside();
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
