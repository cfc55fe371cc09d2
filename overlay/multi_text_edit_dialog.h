#pragma once
// "Modifica PDF - testi multipli": text boxes added to any pages of a document over a page
// preview, dragged into place and handed back as modification records. It only gathers boxes; the
// stamping is apply_text_boxes.

#include "overlay/page_preview.h"
#include "overlay/stamping.h"
#include "overlay/text_raster.h"

#include <QDialog>
#include <QFont>
#include <QList>
#include <QString>

#include <functional>

class DraggableTextBox;
class Prompt;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFontComboBox;
class QPushButton;
class QSpinBox;
class QTextEdit;

class MultiTextEditDialog : public QDialog {
    Q_OBJECT
public:
    // Renders each page it shows through `renderer`; the main window passes one that opens (and
    // unlocks) the current document and draws the page off the user-interface thread. Without
    // one, `pdf_path` is opened here. Its boxes and its questions go through `prompt`, which
    // outlives the dialog. Shows page 1 before returning; throws engine::Error when it cannot be
    // rendered.
    MultiTextEditDialog(Prompt& prompt, const QString& pdf_path, int max_page, QWidget* parent = nullptr,
                        PageRenderer renderer = {});
    ~MultiTextEditDialog() override;

    struct Entry {
        int page = 0; // 0-based
        DraggableTextBox* box = nullptr;
        double scale = 1.0; // the preview scale of its page
    };

    QString pdf_path;
    int max_page = 1;
    int current_page = 0;
    double scale = 1.0;
    QList<Entry> items;

    QTextEdit* text = nullptr;
    QSpinBox* page = nullptr;
    QFontComboBox* font_combo = nullptr;
    QSpinBox* size = nullptr;
    QCheckBox* bold = nullptr;
    QCheckBox* italic = nullptr;
    QCheckBox* underline = nullptr;
    QComboBox* color = nullptr;
    QCheckBox* white_bg = nullptr;
    QPushButton* add_btn = nullptr;
    QPushButton* delete_btn = nullptr;
    QPushButton* clear_btn = nullptr;
    QDialogButtonBox* buttons = nullptr;
    PreviewArea preview;
    QWidget* overlay = nullptr;

    QString color_hex() const;
    QFont selected_font() const;

    // Shows a page with its boxes, the other pages' boxes hidden. Throws engine::Error, leaving the
    // page on show as it was.
    void render_page(int page_index);
    // The page spin box's handler: a failure is reported under "Errore modifica PDF" and the
    // dialog stays on the page it showed.
    void change_page(int value);
    void add_text_box();
    // The most recently added box of the page on show, or none.
    DraggableTextBox* selected_box() const;
    void delete_selected();
    void clear_items();

    RasterText export_box_png(const Entry& entry) const;
    // One record per box, in the order added, each placed and sized with its own page's scale.
    // Writes one PNG file per box, which the caller removes; on failure none is left behind.
    QList<Modification> modifications() const;

private:
    Prompt& prompt_;
    PageRenderer renderer_;
};
