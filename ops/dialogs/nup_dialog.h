#pragma once
// The questions of "Più pagine per foglio…": how many pages a sheet, on which sheet, in which order.

#include "ops/nup.h"

#include <QDialog>

class QComboBox;

class NupDialog : public QDialog {
    Q_OBJECT
public:
    explicit NupDialog(QWidget* parent = nullptr);

    QComboBox* per_sheet; // NupOptions::PER_SHEET, in its order
    QComboBox* sheet;     // NupOptions::SHEET_NAMES
    QComboBox* order;     // "Per righe", "Per colonne"

    NupOptions options() const;
    void set_options(const NupOptions& options);
};
