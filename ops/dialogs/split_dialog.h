#pragma once
// The questions of "✂ Dividi / Estrai": which pages, and whether one file per page.

#include <QDialog>

class QCheckBox;
class QSpinBox;

class SplitDialog : public QDialog {
    Q_OBJECT
public:
    // Both page numbers (1-based) range over 1 to `max_page`; they are independent, so `start`
    // may end above `end` and the caller orders them.
    SplitDialog(int max_page, QWidget* parent = nullptr);

    QSpinBox* start;
    QSpinBox* end;
    QCheckBox* single_pages;
};
