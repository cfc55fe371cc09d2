#include "ops/dialogs/split_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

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
    end->setValue(max_page);
    form->addRow("Pagina finale", end);

    single_pages = new QCheckBox("Salva ogni pagina come file singolo");
    form->addRow(single_pages);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}
