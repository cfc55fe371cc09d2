/*
 * Maps a WatermarkOptions onto form controls and back. The constructor sets the ranges and the
 * position list, then loads the defaults through set_options(). options() builds a new value from
 * the controls, so the widgets are the only state.
 */
#include "ops/dialogs/watermark_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

WatermarkDialog::WatermarkDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Filigrana testo");
    auto* form = new QFormLayout(this);

    text = new QLineEdit;
    form->addRow("Testo", text);

    size = new QSpinBox;
    size->setRange(WatermarkOptions::SIZE_LOW, WatermarkOptions::SIZE_HIGH);
    form->addRow("Dimensione", size);

    opacity = new QSlider(Qt::Horizontal);
    opacity->setRange(WatermarkOptions::OPACITY_LOW, WatermarkOptions::OPACITY_HIGH);
    form->addRow("Opacità", opacity);

    angle = new QSpinBox;
    // Must precede set_options(): a QSpinBox starts with the range 0 to 99 and would clamp any
    // angle outside it.
    angle->setRange(WatermarkOptions::ANGLE_LOW, WatermarkOptions::ANGLE_HIGH);
    form->addRow("Angolo", angle);

    position = new QComboBox;
    // The row index is the WatermarkPosition value in both directions, so the names must keep the
    // enum's order.
    for (const char* name : WatermarkOptions::POSITION_NAMES)
        position->addItem(name);
    form->addRow("Posizione", position);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    set_options(WatermarkOptions{});
}

WatermarkOptions WatermarkDialog::options() const {
    WatermarkOptions o;
    o.text = text->text();
    o.size = size->value();
    o.opacity = opacity->value();
    o.angle = angle->value();
    // The list holds the positions in their own order; nothing chosen is the first.
    o.position = WatermarkPosition(std::max(0, position->currentIndex()));
    return o;
}

void WatermarkDialog::set_options(const WatermarkOptions& options) {
    text->setText(options.text);
    size->setValue(options.size);
    opacity->setValue(options.opacity);
    angle->setValue(options.angle);
    const int index = int(options.position);
    // A position outside the list selects the first row; passing -1 on to QComboBox would clear
    // the selection instead.
    position->setCurrentIndex(index >= 0 && index < position->count() ? index : 0);
}
