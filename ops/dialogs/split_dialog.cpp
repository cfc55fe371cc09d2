/*
 * Asks for a page range and whether to save each page separately. The two spin boxes do not
 * constrain each other; options() returns them as shown, and checked_split_options() is the
 * separate step that puts them in order.
 */
#include "ops/dialogs/split_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include <utility>

namespace ops {

// Start 7 and end 3 become 3 and 7; equal ends stay as a range of one page.
SplitOptions checked_split_options(SplitOptions options) {
    if (options.start > options.end)
        std::swap(options.start, options.end);
    return options;
}

} // namespace ops

SplitDialog::SplitDialog(int max_page, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Dividi PDF");
    auto* form = new QFormLayout(this);

    // A document without pages still gives a range: its lowest page is then the only value.
    start = new QSpinBox;
    // With max_page 0, QSpinBox raises the maximum to the minimum, leaving 1 to 1.
    start->setRange(SplitOptions::PAGE_LOW, max_page);
    start->setValue(SplitOptions().start);
    form->addRow("Pagina iniziale", start);

    end = new QSpinBox;
    end->setRange(SplitOptions::PAGE_LOW, max_page);
    // Together with the default start of 1, this preselects the whole document.
    end->setValue(max_page);
    form->addRow("Pagina finale", end);

    single_pages = new QCheckBox(SplitOptions::SINGLE_PAGES_CHOICE);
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
