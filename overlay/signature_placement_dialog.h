#pragma once
// "Posiziona e ridimensiona firma": the signature on a preview of its page, dragged into place and
// sized with a slider. On acceptance it gives the place (and, for an image, the size) in points
// where the signature's content was seen, inside its dashed frame.

#include "overlay/page_preview.h"
#include "overlay/signature_options.h"
#include "overlay/text_raster.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>

class DraggableSignature;
class QLabel;
class QSlider;

// What the dialog starts from: the signature, the page it goes on, and where it is first shown.
struct SignaturePlacement {
    // The document; opened here when there is no `renderer` to draw its page.
    QString pdf_path;
    int page_index = 0; // 0-based
    // The written signature, in `font_size` points; shown when there is no `image_path`.
    QString text;
    int font_size = SignatureOptions().font_size;
    QString image_path;
    // The first size on the slider, in points; the place in preview pixels, kept inside the page.
    double width = SignatureOptions().width;
    QPoint start{SignatureOptions().x, SignatureOptions().y};
    PageRenderer renderer;
};

class SignaturePlacementDialog : public QDialog {
    Q_OBJECT
public:
    // Image mode when the placement has an image path, text mode otherwise. Throws engine::Error
    // when the page cannot be rendered.
    explicit SignaturePlacementDialog(const SignaturePlacement& placement, QWidget* parent = nullptr);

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
