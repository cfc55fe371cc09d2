/*
 * Collects an owner password and a set of permission flags. Each edit of either password field
 * runs owner_password_problem(), whose answer is shown in red and decides whether OK is enabled.
 * The check boxes run parallel to engine::permission_names(): permissions() and set_permissions()
 * match box and flags by index alone.
 */
#include "ops/dialogs/permissions_dialog.h"

#include "engine/owner_rights.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The empty test comes first, since two empty fields are equal and would otherwise pass.
QString owner_password_problem(const QString& owner, const QString& again) {
    if (owner.isEmpty())
        return "Scrivi la password del proprietario.";
    if (owner != again)
        return "Le due password non coincidono.";
    return {};
}

PermissionsDialog::PermissionsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Permessi");
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel("Il documento si apre come ora; la password del proprietario consente tutto ciò "
                            "che qui non è spuntato.");
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    owner = new QLineEdit;
    owner->setEchoMode(QLineEdit::Password);
    again = new QLineEdit;
    again->setEchoMode(QLineEdit::Password);
    form->addRow("Password del proprietario:", owner);
    form->addRow("Ripeti la password:", again);
    layout->addLayout(form);
    auto* group = new QGroupBox("Consentito");
    auto* boxes = new QVBoxLayout(group);
    // Box i stands for entry i of the list; skipping or reordering entries here would attach
    // labels to the wrong flags.
    for (const engine::PermissionName& name : engine::permission_names()) {
        auto* box = new QCheckBox(QString::fromUtf8(name.label));
        allowed << box;
        boxes->addWidget(box);
    }
    layout->addWidget(group);
    auto* problem = new QLabel;
    problem->setStyleSheet("color:#b91c1c");
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // Captures the pointers by value: the locals end with the constructor, while the widgets live
    // on as children of the dialog.
    const auto check = [this, problem, ok] {
        const QString text = owner_password_problem(owner->text(), again->text());
        problem->setText(text);
        ok->setEnabled(text.isEmpty());
    };
    connect(owner, &QLineEdit::textChanged, this, check);
    connect(again, &QLineEdit::textChanged, this, check);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // No textChanged has fired yet, so this first call is what disables OK while both fields are
    // empty.
    check();
    set_permissions(engine::permission_names().front().flags); // printing, as most want
}

int PermissionsDialog::permissions() const {
    int flags = 0;
    const std::vector<engine::PermissionName>& names = engine::permission_names();
    // The result is the union of the checked entries' flags; bits that no entry covers are never
    // returned.
    for (qsizetype i = 0; i < allowed.size(); ++i)
        if (allowed[i]->isChecked())
            flags |= names[size_t(i)].flags;
    return flags;
}

void PermissionsDialog::set_permissions(int flags) {
    const std::vector<engine::PermissionName>& names = engine::permission_names();
    // A box is checked only if all its bits are present: for an entry of flags 12, a value of 4
    // gives 4 & 12 = 4, so it stays clear.
    for (qsizetype i = 0; i < allowed.size(); ++i)
        allowed[i]->setChecked((flags & names[size_t(i)].flags) == names[size_t(i)].flags);
}
