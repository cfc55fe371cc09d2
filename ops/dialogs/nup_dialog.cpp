/*
 * Asks how many pages go on a sheet, on which sheet and in what order. The count and sheet lists
 * are filled from NupOptions, and the dialog opens with that type's defaults. Options pass in and
 * out through set_options and options().
 */
#include "ops/dialogs/nup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>

#include <algorithm>

NupDialog::NupDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Più pagine per foglio");
    auto* form = new QFormLayout(this);
    per_sheet = new QComboBox;
    // The count is also stored as item data, which is what options() reads and set_options
    // searches.
    for (int count : NupOptions::PER_SHEET)
        per_sheet->addItem(QString::number(count), count);
    form->addRow("Pagine per foglio", per_sheet);
    sheet = new QComboBox;
    for (const char* name : NupOptions::SHEET_NAMES)
        sheet->addItem(name);
    form->addRow("Foglio", sheet);
    order = new QComboBox;
    order->addItems({"Per righe", "Per colonne"});
    form->addRow("Ordine", order);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    set_options(NupOptions());
}

NupOptions NupDialog::options() const {
    NupOptions options;
    options.per_sheet = per_sheet->currentData().toInt();
    options.sheet = sheet->currentText();
    options.order = order->currentIndex() == 1 ? NupOrder::Columns : NupOrder::Rows;
    return options;
}

void NupDialog::set_options(const NupOptions& options) {
    // A value not in the list gives -1, which would leave the combo box with no choice; the first
    // entry is taken instead.
    per_sheet->setCurrentIndex(std::max(0, per_sheet->findData(options.per_sheet)));
    // MatchFixedString ignores case, so a sheet name in other capitals is still found.
    sheet->setCurrentIndex(std::max(0, sheet->findText(options.sheet, Qt::MatchFixedString)));
    order->setCurrentIndex(options.order == NupOrder::Columns ? 1 : 0);
}
