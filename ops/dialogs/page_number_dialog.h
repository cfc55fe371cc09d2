#pragma once
// The questions of "Numeri di pagina…": the pattern, the first number, where, how big, which pages.

#include "ops/page_numbers.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

class PageNumberDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageNumberDialog(QWidget* parent = nullptr);

    QLineEdit* format;
    QSpinBox* start;
    QComboBox* position; // PageNumberOptions::POSITION_NAMES
    QSpinBox* size;
    QLineEdit* pages;

    PageNumberOptions options() const;
    void set_options(const PageNumberOptions& options);
};
