/*
 * Asks for a page range and a one-file-per-page choice, and hands the answers over as plain
 * values. The constructor builds the form, set_options fills it and options reads it back. The
 * range comes out as entered, possibly reversed; checked_split_options puts it in order.
 */
#include "ops/dialogs/split_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include <utility>

SplitOptions checked_split_options(SplitOptions options) {
    // Only a reversed range changes: 5 to 3 becomes 3 to 5, while 4 to 4 stays a single page.
    if (options.start > options.end)
        std::swap(options.start, options.end);
    return options;
}

SplitDialog::SplitDialog(int max_page, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Dividi PDF");
    auto* form = new QFormLayout(this);

    // A document without pages still gives a range: 1 is then the only value.
    start = new QSpinBox;
    start->setRange(1, max_page);
    start->setValue(1);
    form->addRow("Pagina iniziale", start);

    end = new QSpinBox;
    end->setRange(1, max_page);
    // With max_page 0 the spin box clamps this to 1.
    end->setValue(max_page);
    form->addRow("Pagina finale", end);

    single_pages = new QCheckBox("Salva ogni pagina come file singolo");
    form->addRow(single_pages);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

SplitOptions SplitDialog::options() const {
    return {start->value(), end->value(), single_pages->isChecked()};
}

void SplitDialog::set_options(const SplitOptions& options) {
    start->setValue(options.start);
    end->setValue(options.end);
    single_pages->setChecked(options.single_pages);
}
