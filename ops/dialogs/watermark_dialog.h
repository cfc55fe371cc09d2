#pragma once
// The options of a text watermark. Gathers them only; the caller runs it and reads the members.

#include "ops/watermark.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;

class WatermarkDialog : public QDialog {
    Q_OBJECT
public:
    explicit WatermarkDialog(QWidget* parent = nullptr);

    QLineEdit* text = nullptr;
    QSpinBox* size = nullptr;
    QSlider* opacity = nullptr;
    QSpinBox* angle = nullptr;
    QComboBox* position = nullptr;

    // The values shown, as the watermark reads them; set_options shows them, each number kept
    // within its control's range.
    WatermarkOptions options() const;
    void set_options(const WatermarkOptions& options);
};
