#pragma once
// The questions of "Ritaglia pagine…": the four margins, or the crop around what each page draws,
// and which pages; the page in view shown with the crop drawn over it.

#include "engine/page_boxes.h"
#include "ops/crop.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

// The page the dialog shows: its picture as shown, the area it shows and its rotation, and the
// box of what it draws (empty when it draws nothing).
struct CropPage {
    QImage image;
    engine::PageBox visible;
    int rotation = 0;
    engine::PageBox drawn;
};

// The page's picture with what the crop keeps outlined and the rest dimmed.
class CropPreview : public QWidget {
    Q_OBJECT
public:
    explicit CropPreview(CropPage page, QWidget* parent = nullptr);
    // The crop shown, in points of the page as shown; empty when it leaves nothing.
    QRectF kept_area() const { return kept_; }
    void show_crop(const CropOptions& options);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CropPage page_;
    QRectF kept_;
};

class CropDialog : public QDialog {
    Q_OBJECT
public:
    // `selection` is the page list's selection as a page selection ("1,3-5"), offered beside
    // every page when not empty.
    CropDialog(CropPage page, const QString& selection, QWidget* parent = nullptr);

    QDoubleSpinBox* top;
    QDoubleSpinBox* right;
    QDoubleSpinBox* bottom;
    QDoubleSpinBox* left;
    QCheckBox* to_content;
    QComboBox* pages; // "Tutte le pagine", then the selection when there is one
    CropPreview* preview;

    CropOptions options() const;
    void set_options(const CropOptions& options);

private:
    QString selection_;
};
