/*
 * Builds the form that gathers the signature's choices and turns it to and from a SignatureOptions
 * value. The constructor creates the controls and then fills them through set_options, so the
 * defaults live in SignatureOptions alone; options reads the same controls back. OK closes the
 * dialog whatever the fields hold, and signature_options_problem judges the resulting value apart
 * from the dialog.
 */
#include "overlay/signature_dialog.h"

#include "prompt/prompt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

QSpinBox* spin_box(int minimum, int maximum) {
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    return box;
}

} // namespace

namespace overlay {

QString signature_options_problem(const SignatureOptions& options) {
    // Only the kind in use is checked, so a written signature passes with an empty file path. Text
    // made of blanks alone counts as missing, while the path is tested as it stands.
    if (options.written)
        return options.text.trimmed().isEmpty() ? QStringLiteral("Scrivi il testo della firma.") : QString();
    return options.file.isEmpty() ? QStringLiteral("Scegli un'immagine di firma PNG/JPG.") : QString();
}

} // namespace overlay

SignatureDialog::SignatureDialog(Prompt& prompt, int max_page, QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
    setWindowTitle("Firma grafica");
    auto* form = new QFormLayout(this);

    mode = new QComboBox;
    mode->addItems({SignatureOptions::IMAGE_KIND, SignatureOptions::WRITTEN_KIND});
    form->addRow("Tipo firma", mode);

    file = new QLineEdit;
    pick_btn = new QPushButton("Scegli firma PNG/JPG");
    auto* file_row = new QHBoxLayout;
    file_row->addWidget(file);
    file_row->addWidget(pick_btn);
    form->addRow("Immagine firma", file_row);

    text = new QLineEdit;
    form->addRow("Testo firma", text);
    // A max_page below 1 still gives a valid range: 0 becomes 1 to 1.
    page = spin_box(SignatureOptions::PAGE_LOW, std::max(SignatureOptions::PAGE_LOW, max_page));
    form->addRow("Pagina", page);
    width = spin_box(SignatureOptions::WIDTH_LOW, SignatureOptions::WIDTH_HIGH);
    form->addRow("Larghezza firma", width);
    font_size = spin_box(SignatureOptions::FONT_SIZE_LOW, SignatureOptions::FONT_SIZE_HIGH);
    form->addRow("Dimensione testo", font_size);
    x = spin_box(SignatureOptions::PLACE_LOW, SignatureOptions::PLACE_HIGH);
    form->addRow("Distanza da sinistra", x);
    y = spin_box(SignatureOptions::PLACE_LOW, SignatureOptions::PLACE_HIGH);
    form->addRow("Distanza dall'alto", y);

    hint = new QLabel("Per la firma scritta, dopo Attiva potrai spostarla con il mouse sulla pagina.");
    hint->setWordWrap(true);
    form->addRow(hint);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);

    connect(pick_btn, &QPushButton::clicked, this, &SignatureDialog::pick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Has to follow the creation of the controls, because set_options writes through their
    // pointers, which are null until then.
    set_options(SignatureOptions{});
}

void SignatureDialog::pick() {
    const QString chosen = prompt_.open_file(this, "Scegli firma", "Immagini (*.png *.jpg *.jpeg)");
    if (!chosen.isEmpty())
        file->setText(chosen);
}

SignatureOptions SignatureDialog::options() const {
    SignatureOptions o;
    // The kind is recognised by its shown text, so the combo box has to be filled from the same
    // constants that are compared here and looked up in set_options.
    o.written = mode->currentText() == SignatureOptions::WRITTEN_KIND;
    o.file = file->text();
    o.text = text->text();
    o.page = page->value();
    o.width = width->value();
    o.font_size = font_size->value();
    o.x = x->value();
    o.y = y->value();
    return o;
}

// QSpinBox::setValue holds a number to the box's range, so options() can differ from what was set:
// with max_page 3, page 5 is shown and read back as 3, and a width of 900 as 700.
void SignatureDialog::set_options(const SignatureOptions& options) {
    mode->setCurrentIndex(
        mode->findText(options.written ? SignatureOptions::WRITTEN_KIND : SignatureOptions::IMAGE_KIND));
    file->setText(options.file);
    text->setText(options.text);
    page->setValue(options.page);
    width->setValue(options.width);
    font_size->setValue(options.font_size);
    x->setValue(options.x);
    y->setValue(options.y);
}
