#pragma once
// "Posiziona e ridimensiona firma": the signature on a preview of its page, dragged into place and
// sized with a slider. On acceptance it gives the place (and, for an image, the size) in points
// where the signature's content was seen, inside its dashed frame.

#include "overlay/page_preview.h"
#include "overlay/text_raster.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>

class DraggableSignature;
class QLabel;
class QSlider;

class SignaturePlacementDialog : public QDialog {
    Q_OBJECT
public:
    // Image mode when `image_path` is given, text mode otherwise. The signature starts at `start`
    // preview pixels, kept inside the page. The page is rendered through `renderer` (by default
    // `pdf_path` is opened here); throws engine::Error when it cannot be.
    SignaturePlacementDialog(const QString& pdf_path, int page_index, const QString& text, int font_size = 34,
                             const QString& image_path = {}, double initial_width = 180,
                             QWidget* parent = nullptr, QPoint start = QPoint(80, 80),
                             PageRenderer renderer = {});

    double pdf_x = 80;
    double pdf_y = 80;
    double pdf_w = 180;
    double pdf_h = 60;
    double scale = 1.0;
    int base_font_size = 34;
    QString image_path;
    QString text;
    QSlider* size_slider = nullptr;
    QLabel* size_value = nullptr;
    PreviewArea preview;
    QWidget* overlay = nullptr;
    DraggableSignature* sig = nullptr;

    bool image_mode() const { return !image_path.isEmpty(); }

    void update_signature_size(int value);
    // Text mode: (pdf_x, pdf_y) is where the written picture's top-left corner goes so that its
    // text lands where the preview showed it. Image mode: the image's own place and shown size.
    void accept() override;
    // The written signature as a picture, in the item's current font; the caller removes the file.
    RasterText export_text_signature_png() const;
};
