/*
 * Shows the rendered page with the signature item on it and works out where the item lies in PDF
 * points. The constructor depends on its order: rendering gives the scale and the overlay's size,
 * these give an image's width limits, and only then is the item made and placed. The slider
 * resizes it through update_signature_size, and accept turns its last position into the pdf_
 * fields. An image's width is in points and multiplied by scale for the preview, while a written
 * signature takes the slider's value unscaled.
 */
#include "overlay/signature_placement_dialog.h"

#include "engine/document.h"
#include "overlay/drag_handling.h"
#include "overlay/draggable_signature.h"
#include "overlay/item_limits.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

SignaturePlacementDialog::SignaturePlacementDialog(const SignaturePlacement& placement, QWidget* parent)
    : QDialog(parent), pdf_w(placement.width), base_font_size(placement.font_size),
      image_path(placement.image_path), text(placement.text) {
    setWindowTitle("Posiziona e ridimensiona firma");
    resize(920, 800);
    const double initial_width = placement.width;
    const PageRenderer renderer =
        placement.renderer ? placement.renderer : overlay::file_page_renderer(placement.pdf_path);

    auto* layout = new QVBoxLayout(this);
    auto* help =
        new QLabel("Trascina la firma sulla pagina. Usa il cursore per modificarne la dimensione, poi "
                   "premi Attiva per inserirla nel PDF.");
    help->setWordWrap(true);
    layout->addWidget(help);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Dimensione firma:"));
    size_slider = new QSlider(Qt::Horizontal);
    size_slider->setRange(SignatureOptions::WIDTH_LOW, SignatureOptions::WIDTH_HIGH);
    size_slider->setValue(
        std::clamp(int(initial_width), SignatureOptions::WIDTH_LOW, SignatureOptions::WIDTH_HIGH));
    row->addWidget(size_slider, 1);
    size_value = new QLabel(QString::number(size_slider->value()));
    row->addWidget(size_value);
    layout->addLayout(row);

    const PagePreview shown = overlay::preview_of(renderer(placement.page_index, this));
    scale = shown.scale;
    preview = overlay::make_preview_area(layout);
    overlay = shown.overlay;
    preview.holder_layout->addWidget(overlay);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SignaturePlacementDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    double first_size = initial_width;
    if (image_mode()) {
        // An image's width in points is held to what this page's preview can show.
        const SliderLimits limits = overlay::signature_width_limits(scale, overlay->size());
        const QSignalBlocker quiet(size_slider);
        size_slider->setRange(limits.low, limits.high);
        size_slider->setValue(std::clamp(int(initial_width), limits.low, limits.high));
        size_value->setText(QString::number(size_slider->value()));
        // In preview pixels: at scale 2, a width of 180 points within the limits starts at 360. A
        // fraction of a point is kept here, while the slider holds whole points.
        first_size = std::clamp(initial_width, double(limits.low), double(limits.high)) * scale;
    }
    sig = new DraggableSignature(text, image_path, overlay);
    sig->set_preview_size(first_size, base_font_size);
    sig->move(overlay::clamp_to_parent(placement.start, sig->size(), overlay->size()));
    sig->show();

    // Connected last: a setValue above would otherwise reach update_signature_size while sig is
    // still null.
    connect(size_slider, &QSlider::valueChanged, this, &SignaturePlacementDialog::update_signature_size);
}

void SignaturePlacementDialog::update_signature_size(int value) {
    size_value->setText(QString::number(value));
    sig->set_preview_size(image_mode() ? value * scale : double(value), base_font_size);
}

void SignaturePlacementDialog::accept() {
    // Moves the rectangle from the item's own coordinates to the overlay's, whose origin is the
    // page's top-left corner.
    const QRect content = sig->content_rect().translated(sig->pos());
    if (image_mode()) {
        pdf_w = size_slider->value();
        const QSize shown = sig->pixmap().size();
        if (!sig->pixmap().isNull() && shown.width() > 0) {
            // The image's own place inside the frame, at the size it was shown.
            pdf_x = content.x() / scale;
            pdf_y = content.y() / scale;
            // Replaces the slider's value with the width really shown; the height follows from the
            // pixmap's proportions. At scale 2, a pixmap of 300 by 100 pixels gives 150 by 50
            // points.
            pdf_w = shown.width() / scale;
            pdf_h = pdf_w * (double(shown.height()) / std::max(1, shown.width()));
        } else {
            pdf_x = sig->x() / scale;
            pdf_y = sig->y() / scale;
        }
    } else {
        // The exported picture has its text 4 pixels below its top edge, so the picture goes that
        // much higher. With content at y 104 and scale 2, pdf_y is 50 points and the text lands at
        // 52, which is 104 pixels again.
        pdf_x = (content.x() - SIGNATURE_TEXT_LEFT) / scale;
        pdf_y = (content.y() - SIGNATURE_TEXT_TOP) / scale;
    }
    // Comes after the fields are set, since it closes the dialog and signals acceptance.
    QDialog::accept();
}

RasterText SignaturePlacementDialog::export_text_signature_png() const {
    return overlay::rasterise_written_signature(text, sig->font(), scale);
}
