#pragma once
// "Proprietà documento": the four texts a user edits, then what the file says about itself.
// Gathers them only; the caller runs it and reads the members.

#include "engine/document_info.h"

#include <QDialog>

class QFormLayout;
class QLineEdit;

class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PropertiesDialog(const engine::DocumentFacts& facts, QWidget* parent = nullptr);

    QLineEdit* title = nullptr;
    QLineEdit* author = nullptr;
    QLineEdit* subject = nullptr;
    QLineEdit* keywords = nullptr;
    // The read-only facts, a row each.
    QFormLayout* facts = nullptr;

    engine::DocumentInfo options() const;
    void set_options(const engine::DocumentInfo& info);
};
