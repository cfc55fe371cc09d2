/*
 * Collects the choices for a digital signature: its reason, its place and how it appears on a
 * page. The page and look controls can be used only while the visible box is ticked, but their
 * values are read and restored either way. set_options fills the controls and options() reads them
 * back.
 */
#include "ops/dialogs/digital_sign_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

DigitalSignDialog::DigitalSignDialog(int max_page, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Firma digitale");
    auto* form = new QFormLayout(this);
    reason = new QLineEdit;
    reason->setPlaceholderText("es. Approvazione");
    form->addRow("Motivo", reason);
    location = new QLineEdit;
    location->setPlaceholderText("es. Roma");
    form->addRow("Luogo", location);
    visible = new QCheckBox("Firma visibile sulla pagina");
    form->addRow(visible);
    page = new QSpinBox;
    // The lower bound of 1 keeps the range valid even when `max_page` is 0.
    page->setRange(1, std::max(1, max_page));
    form->addRow("Pagina", page);
    look = new QComboBox;
    look->addItem(DigitalSignChoices::TEXT_CHOICE);
    look->addItem(DigitalSignChoices::PICTURE_CHOICE);
    form->addRow("Aspetto", look);
    const auto follow = [this] {
        page->setEnabled(visible->isChecked());
        look->setEnabled(visible->isChecked());
    };
    connect(visible, &QCheckBox::toggled, this, follow);
    // Called once by hand, because toggled is emitted only on a change and the box starts
    // unticked.
    follow();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

DigitalSignChoices DigitalSignDialog::options() const {
    // The values are matched by position, so they must follow the field order of
    // DigitalSignChoices.
    return {reason->text().trimmed(), location->text().trimmed(), visible->isChecked(), page->value(),
            look->currentIndex() == 1};
}

void DigitalSignDialog::set_options(const DigitalSignChoices& options) {
    reason->setText(options.reason);
    location->setText(options.location);
    visible->setChecked(options.visible);
    // The spin box clamps to its range: page 12 becomes 5 when `max_page` is 5.
    page->setValue(options.page);
    look->setCurrentIndex(options.picture ? 1 : 0);
}
