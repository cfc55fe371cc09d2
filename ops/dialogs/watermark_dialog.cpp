/*
 * Builds the form for a text watermark's settings and converts between its controls and a
 * WatermarkOptions value. The position is held as a row of the combo box, so the constructor,
 * options and set_options all depend on the same row order.
 */
#include "ops/dialogs/watermark_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

WatermarkDialog::WatermarkDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Filigrana testo");
    auto* form = new QFormLayout(this);

    text = new QLineEdit("Zelkora");
    form->addRow("Testo", text);

    size = new QSpinBox;
    size->setRange(8, 120);
    size->setValue(48);
    form->addRow("Dimensione", size);

    opacity = new QSlider(Qt::Horizontal);
    // The slider cannot give 0, and a value of 90 passed to set_options shows as 70.
    opacity->setRange(5, 70);
    opacity->setValue(18);
    form->addRow("Opacità", opacity);

    angle = new QSpinBox;
    angle->setRange(-90, 90);
    angle->setValue(35);
    form->addRow("Angolo", angle);

    position = new QComboBox;
    // Row 0 is the centre, 1 the top, 2 the bottom: reordering or inserting rows means changing
    // the index tests in options and set_options too.
    position->addItems({"Centro", "Alto", "Basso"});
    form->addRow("Posizione", position);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

WatermarkOptions WatermarkDialog::options() const {
    WatermarkOptions o;
    o.text = text->text();
    o.size = size->value();
    o.opacity = opacity->value();
    o.angle = angle->value();
    // Every index other than 1 and 2 gives Centre, including the -1 of a combo box with nothing
    // selected.
    o.position = position->currentIndex() == 1   ? WatermarkPosition::Top
                 : position->currentIndex() == 2 ? WatermarkPosition::Bottom
                                                 : WatermarkPosition::Centre;
    return o;
}

void WatermarkDialog::set_options(const WatermarkOptions& options) {
    text->setText(options.text);
    size->setValue(options.size);
    opacity->setValue(options.opacity);
    angle->setValue(options.angle);
    position->setCurrentIndex(options.position == WatermarkPosition::Top      ? 1
                              : options.position == WatermarkPosition::Bottom ? 2
                                                                              : 0);
}
