/*
 * Shows a document's facts with four editable texts above them. The constructor fills the
 * read-only rows from ops::fact_lines() once, and the editable fields from known.info through
 * set_options(). options() returns only the edited texts; nothing is written back to the facts
 * passed in.
 */
#include "ops/dialogs/properties_dialog.h"

#include "ops/properties.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PropertiesDialog::PropertiesDialog(const engine::DocumentFacts& known, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Proprietà documento");
    auto* layout = new QVBoxLayout(this);
    auto* texts = new QFormLayout;
    title = new QLineEdit;
    author = new QLineEdit;
    subject = new QLineEdit;
    keywords = new QLineEdit;
    texts->addRow("Titolo:", title);
    texts->addRow("Autore:", author);
    texts->addRow("Oggetto:", subject);
    texts->addRow("Parole chiave:", keywords);
    layout->addLayout(texts);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    facts = new QFormLayout;
    // Labels come without a colon, which is added here to match the fixed rows above.
    for (const auto& [label, value] : ops::fact_lines(known)) {
        auto* shown = new QLabel(value);
        // Lets the user select and copy a value although it cannot be edited.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setWordWrap(true);
        facts->addRow(label + ":", shown);
    }
    layout->addLayout(facts);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(460);
    set_options(known.info);
}

// The initializer is positional, so its order must match the fields of DocumentInfo. Outer spaces
// are dropped: " Report " comes back as "Report", even if the user did not touch it.
engine::DocumentInfo PropertiesDialog::options() const {
    return {title->text().trimmed(), author->text().trimmed(), subject->text().trimmed(),
            keywords->text().trimmed()};
}

void PropertiesDialog::set_options(const engine::DocumentInfo& info) {
    title->setText(info.title);
    author->setText(info.author);
    subject->setText(info.subject);
    keywords->setText(info.keywords);
}
