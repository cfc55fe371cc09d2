/*
 * Asks for the crop's margins and pages while showing its effect on one page. A change to a margin
 * or to the content box makes the dialog gather its options and hand them to the preview, which
 * computes the kept area with the functions of ops/crop and repaints. That area is held in points
 * of the page as shown and scaled to pixels only when painting. The constructor creates the
 * preview before connecting the controls that update it, and loads the default options once every
 * control exists.
 */
#include "ops/dialogs/crop_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {

constexpr int PREVIEW_SIDE = 420; // the longer side of the picture on screen, in pixels

} // namespace

CropPreview::CropPreview(CropPage page, QWidget* parent) : QWidget(parent), page_(std::move(page)) {
    setMinimumSize(sizeHint());
}

// Fits the page as shown into the square: 595 × 842 points give 297 × 420 pixels. A page without
// area gets the full square.
QSize CropPreview::sizeHint() const {
    const QSizeF shown = ops::shown_area(page_.visible, page_.rotation, page_.visible).size();
    if (shown.isEmpty())
        return {PREVIEW_SIDE, PREVIEW_SIDE};
    return shown.scaled(PREVIEW_SIDE, PREVIEW_SIDE, Qt::KeepAspectRatio).toSize();
}

// An empty kept area means the margins leave nothing; painting then dims the whole page and draws
// no outline.
void CropPreview::show_crop(const CropOptions& options) {
    const engine::PageBox box = ops::cropped_box(page_.visible, page_.rotation, options, page_.drawn);
    // A page that draws nothing keeps its size.
    if (options.to_content && page_.drawn.empty())
        kept_ = ops::shown_area(page_.visible, page_.rotation, page_.visible);
    else
        kept_ = box.empty() ? QRectF() : ops::shown_area(page_.visible, page_.rotation, box);
    update();
}

void CropPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSize size = sizeHint();
    // The picture stays at its hinted size, centred when the layout makes the widget larger.
    const QRectF target(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
    painter.fillRect(target, Qt::white);
    if (!page_.image.isNull())
        painter.drawImage(target, page_.image);
    const QSizeF shown = ops::shown_area(page_.visible, page_.rotation, page_.visible).size();
    // Without this, the scale below would divide by a zero width.
    if (shown.isEmpty())
        return;
    // One scale serves both axes because sizeHint keeps the page's proportions.
    const double scale = target.width() / shown.width();
    const QRectF kept(target.topLeft() + kept_.topLeft() * scale, kept_.size() * scale);
    // The path's default odd-even fill turns the inner rectangle into a hole, so only what lies
    // outside the crop is dimmed.
    QPainterPath outside;
    outside.addRect(target);
    if (!kept_.isEmpty())
        outside.addRect(kept);
    painter.fillPath(outside, QColor(0, 0, 0, 110));
    if (!kept_.isEmpty()) {
        painter.setPen(QPen(QColor(220, 30, 30), 2));
        painter.drawRect(kept);
    }
}

CropDialog::CropDialog(CropPage page, const QString& selection, QWidget* parent)
    : QDialog(parent), selection_(selection) {
    setWindowTitle("Ritaglia pagine");
    auto* columns = new QHBoxLayout(this);
    preview = new CropPreview(std::move(page));
    columns->addWidget(preview, 1);
    auto* form = new QFormLayout;
    columns->addLayout(form);

    const auto margin = [&](const QString& label) {
        auto* box = new QDoubleSpinBox;
        box->setRange(CropOptions::MARGIN_LOW, CropOptions::MARGIN_HIGH);
        box->setDecimals(1);
        box->setSuffix(" mm");
        form->addRow(label, box);
        // The slot captures only `this`, since the constructor's locals that the outer lambda
        // refers to are gone when it runs.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { preview->show_crop(options()); });
        return box;
    };
    top = margin("Margine superiore");
    right = margin("Margine destro");
    bottom = margin("Margine inferiore");
    left = margin("Margine sinistro");

    to_content = new QCheckBox(CropOptions::CONTENT_CHOICE);
    to_content->setToolTip("I margini diventano lo spazio lasciato attorno a ciò che la pagina disegna.");
    form->addRow(to_content);
    connect(to_content, &QCheckBox::toggled, this, [this] { preview->show_crop(options()); });

    pages = new QComboBox;
    pages->addItem("Tutte le pagine");
    // The second entry exists only with a selection, so index 1 in options() always stands for it.
    if (!selection.isEmpty())
        pages->addItem(QString("Pagine selezionate (%1)").arg(selection));
    form->addRow("Pagine", pages);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    set_options(CropOptions());
}

CropOptions CropDialog::options() const {
    CropOptions options;
    options.top = top->value();
    options.right = right->value();
    options.bottom = bottom->value();
    options.left = left->value();
    options.to_content = to_content->isChecked();
    options.pages = pages->currentIndex() == 1 ? selection_ : QStringLiteral("tutte");
    return options;
}

void CropDialog::set_options(const CropOptions& options) {
    top->setValue(options.top);
    right->setValue(options.right);
    bottom->setValue(options.bottom);
    left->setValue(options.left);
    to_content->setChecked(options.to_content);
    // A selection other than the one this dialog was opened with falls back to all pages.
    pages->setCurrentIndex(!selection_.isEmpty() && options.pages == selection_ ? 1 : 0);
    // Needed although the controls are connected: they emit nothing when a value stays the same,
    // as with the defaults on opening, and the kept area would remain empty. The options are read
    // back from the controls because the margin boxes round to one decimal, 12.34 becoming 12.3.
    preview->show_crop(this->options());
}
