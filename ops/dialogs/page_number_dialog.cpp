/*
 * Shows a PageNumberOptions as form controls and reads it back from them. The constructor builds
 * the rows and then passes a default PageNumberOptions to set_options(), so the starting values
 * come from that struct. options() reads the controls afresh on each call; the dialog keeps no
 * other copy of the choices.
 */
#include "ops/dialogs/page_number_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

PageNumberDialog::PageNumberDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Numeri di pagina");
    auto* form = new QFormLayout(this);
    format = new QLineEdit;
    format->setToolTip("{n} il numero della pagina, {N} l'ultimo numero, {n:06} il numero su sei cifre "
                       "(numerazione Bates)");
    form->addRow("Testo", format);
    start = new QSpinBox;
    start->setRange(PageNumberOptions::START_LOW, PageNumberOptions::START_HIGH);
    form->addRow("Primo numero", start);
    position = new QComboBox;
    // Rows follow POSITION_NAMES, and both options() and set_options() cast between row index and
    // NumberPosition, so the names must stay in the enum's order.
    for (const char* name : PageNumberOptions::POSITION_NAMES)
        position->addItem(name);
    form->addRow("Posizione", position);
    size = new QSpinBox;
    size->setRange(PageNumberOptions::SIZE_LOW, PageNumberOptions::SIZE_HIGH);
    size->setSuffix(" pt");
    form->addRow("Dimensione", size);
    pages = new QLineEdit;
    pages->setPlaceholderText("tutte, oppure es. 2-10");
    form->addRow("Pagine", pages);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Runs last because it writes to every control, and the spin boxes need their ranges first:
    // setValue() clamps to them.
    set_options(PageNumberOptions());
}

PageNumberOptions PageNumberDialog::options() const {
    PageNumberOptions options;
    options.format = format->text();
    options.start = start->value();
    options.position = NumberPosition(position->currentIndex());
    options.size = size->value();
    // A blank field, spaces included, means every page; other text goes out untrimmed.
    options.pages = pages->text().trimmed().isEmpty() ? QStringLiteral("tutte") : pages->text();
    return options;
}

void PageNumberDialog::set_options(const PageNumberOptions& options) {
    format->setText(options.format);
    start->setValue(options.start);
    position->setCurrentIndex(int(options.position));
    size->setValue(options.size);
    pages->setText(options.pages);
}
