/*
 * Builds a dialog that collects text boxes over a page preview and turns them into modification
 * records on request. The items list is the shared state: adding appends to it, deleting and
 * clearing shrink it, and rendering a page moves its boxes onto a new overlay and shows just those
 * of that page. Page numbers are 1-based in the spin box and 0-based in the entries and
 * current_page. Each entry carries its own scale, so the export does not depend on the page on
 * show.
 */
#include "overlay/multi_text_edit_dialog.h"

#include "engine/document.h"
#include "overlay/drag_handling.h"
#include "overlay/draggable_text_box.h"
#include "overlay/temporary_files.h"
#include "prompt/error_box.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

struct NamedColour {
    const char* name;
    const char* hex;
};
// The combo box lists these in this order and starts on the first, whose hex equals
// DEFAULT_COLOUR.
constexpr NamedColour TEXT_COLOURS[] = {{"Nero", "#111827"},
                                        {"Blu", "#1d4ed8"},
                                        {"Rosso", "#dc2626"},
                                        {"Verde", "#15803d"},
                                        {"Grigio", "#4b5563"}};
constexpr const char* DEFAULT_COLOUR = "#111827";

} // namespace

MultiTextEditDialog::MultiTextEditDialog(Prompt& prompt, const QString& pdf_path, int max_page,
                                         QWidget* parent, PageRenderer renderer)
    : QDialog(parent), pdf_path(pdf_path), max_page(max_page), prompt_(prompt),
      renderer_(std::move(renderer)) {
    if (!renderer_)
        renderer_ = overlay::file_page_renderer(pdf_path);
    setWindowTitle("Modifica PDF - testi multipli");
    resize(1080, 820);

    auto* layout = new QVBoxLayout(this);
    auto* info =
        new QLabel("Modalità modifica: inserisci tutti i testi che vuoi, spostali sulla pagina e premi "
                   "Applica modifiche solo alla fine.");
    info->setWordWrap(true);
    layout->addWidget(info);

    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    auto* form = new QFormLayout(panel);

    text = new QTextEdit;
    text->setPlaceholderText("Scrivi il testo da aggiungere al PDF...");
    text->setFixedHeight(70);
    form->addRow("Testo", text);

    page = new QSpinBox;
    // A max_page of 0 or less still gives a valid range, 1 to 1.
    page->setRange(1, std::max(1, max_page));
    page->setValue(1);
    form->addRow("Pagina", page);

    font_combo = new QFontComboBox;
    // Where "Arial" is missing its installed substitute is what the combo shows and what is used.
    font_combo->setCurrentFont(QFont("Arial"));
    form->addRow("Carattere", font_combo);

    size = new QSpinBox;
    size->setRange(8, 96);
    size->setValue(16);
    form->addRow("Dimensione", size);

    bold = new QCheckBox("Grassetto");
    italic = new QCheckBox("Corsivo");
    underline = new QCheckBox("Sottolineato");
    auto* styles = new QHBoxLayout;
    styles->addWidget(bold);
    styles->addWidget(italic);
    styles->addWidget(underline);
    form->addRow("Stile", styles);

    color = new QComboBox;
    for (const NamedColour& c : TEXT_COLOURS)
        color->addItem(c.name);
    color->setCurrentIndex(0);
    form->addRow("Colore", color);

    white_bg = new QCheckBox("Sfondo bianco per coprire il testo sotto");
    form->addRow("Correzione", white_bg);

    add_btn = new QPushButton("Aggiungi testo");
    delete_btn = new QPushButton("Elimina testo selezionato");
    clear_btn = new QPushButton("Svuota modifiche");
    auto* actions = new QHBoxLayout;
    actions->addWidget(add_btn);
    actions->addWidget(delete_btn);
    actions->addWidget(clear_btn);
    actions->addStretch();
    form->addRow(actions);
    layout->addWidget(panel);

    preview = overlay::make_preview_area(layout);
    // An empty first overlay, so that render_page has one to take out of the layout on its first
    // call.
    overlay = new QWidget;
    preview.holder_layout->addWidget(overlay);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("Applica modifiche");
    buttons->button(QDialogButtonBox::Cancel)->setText("Annulla");
    layout->addWidget(buttons);

    connect(add_btn, &QPushButton::clicked, this, &MultiTextEditDialog::add_text_box);
    connect(delete_btn, &QPushButton::clicked, this, &MultiTextEditDialog::delete_selected);
    connect(clear_btn, &QPushButton::clicked, this, &MultiTextEditDialog::clear_items);
    connect(page, &QSpinBox::valueChanged, this, &MultiTextEditDialog::change_page);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Called directly and not through change_page, so a failure leaves the constructor as an
    // exception instead of ending as a message box.
    render_page(0);
}

MultiTextEditDialog::~MultiTextEditDialog() = default;

// Finds the hex by comparing the shown name with TEXT_COLOURS; a name that matches no entry gives
// the default.
QString MultiTextEditDialog::color_hex() const {
    const QString name = color->currentText();
    for (const NamedColour& c : TEXT_COLOURS)
        if (name == c.name)
            return c.hex;
    return DEFAULT_COLOUR;
}

QFont MultiTextEditDialog::selected_font() const {
    QFont font = font_combo->currentFont();
    font.setPointSize(size->value());
    font.setBold(bold->isChecked());
    font.setItalic(italic->isChecked());
    font.setUnderline(underline->isChecked());
    return font;
}

void MultiTextEditDialog::render_page(int page_index) {
    // Everything that can fail comes first, so a failure leaves the page on show untouched.
    const PagePreview shown = overlay::preview_of(renderer_(page_index, this));
    // Owns the new overlay until the layout takes it over below.
    std::unique_ptr<QWidget> fresh(shown.overlay);

    current_page = page_index;
    scale = shown.scale;
    QWidget* old = overlay;
    preview.holder_layout->removeWidget(old);
    overlay = fresh.release();
    preview.holder_layout->addWidget(overlay);
    for (const Entry& entry : items) {
        // Boxes of hidden pages move too: a box left on the old overlay would be deleted with it,
        // and its entry would point at nothing. Changing the parent also hides a widget, hence the
        // show() that follows.
        entry.box->setParent(overlay);
        if (entry.page == current_page) {
            entry.box->show();
            // Raising in list order puts the latest box on top, the same one selected_box picks.
            entry.box->raise();
        } else {
            entry.box->hide();
        }
    }
    old->hide();
    old->deleteLater();
}

void MultiTextEditDialog::change_page(int value) {
    try {
        render_page(value - 1);
    } catch (const std::exception& failure) {
        show_error(prompt_, this, EDIT_ERROR_TITLE, failure);
        // render_page failed before changing current_page, so that still names the page on show:
        // going from page 3 to 7 fails with current_page at 2, and the spin box returns to 3.
        // Without the blocker, setting the value would call this handler again and render once
        // more.
        const QSignalBlocker quiet(page);
        page->setValue(current_page + 1);
    }
}

void MultiTextEditDialog::add_text_box() {
    // Text of spaces alone counts as empty, which keeps the promise that a DraggableTextBox never
    // gets empty text.
    const QString value = text->toPlainText().trimmed();
    if (value.isEmpty()) {
        prompt_.message(this, MessageKind::Warning, "Testo mancante", "Scrivi il testo da inserire nel PDF.");
        return;
    }
    // The box belongs on the page the spin box names, so that page is shown first if it is not
    // already. If this fails, nothing is added and the typed text stays.
    const int page_index = page->value() - 1;
    if (page_index != current_page) {
        try {
            render_page(page_index);
        } catch (const std::exception& failure) {
            show_error(prompt_, this, EDIT_ERROR_TITLE, failure);
            return;
        }
    }
    auto* box = new DraggableTextBox(value, selected_font(), color_hex(), white_bg->isChecked(), overlay);
    // Starts at (80, 80) or nearer the corner where space is short: a box 460 wide on an overlay
    // 500 wide starts at x = 40.
    box->move(overlay::clamp_to_parent(QPoint(80, 80), box->size(), overlay->size()));
    box->raise();
    box->show();
    // The scale is stored with the entry because the member changes with the next page rendered.
    items.append(Entry{current_page, box, scale});
    text->clear();
}

DraggableTextBox* MultiTextEditDialog::selected_box() const {
    // Searches from the end because new entries are appended, so the first match is the latest box
    // of this page.
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (it->page == current_page)
            return it->box;
    return nullptr;
}

void MultiTextEditDialog::delete_selected() {
    DraggableTextBox* box = selected_box();
    if (!box) {
        prompt_.message(this, MessageKind::Information, "Nessun testo",
                        "Non ci sono testi da eliminare su questa pagina.");
        return;
    }
    // The entry goes before the box does, so the list never holds a pointer to a deleted box.
    items.removeIf([box](const Entry& entry) { return entry.box == box; });
    box->hide();
    box->deleteLater();
}

void MultiTextEditDialog::clear_items() {
    if (items.isEmpty())
        return;
    if (!prompt_.question(this, "Svuota modifiche", "Vuoi eliminare tutti i testi inseriti?"))
        return;
    for (const Entry& entry : items) {
        entry.box->hide();
        entry.box->deleteLater();
    }
    items.clear();
}

// Uses the entry's scale, not the dialog's, since the box may belong to a page that is not on
// show.
RasterText MultiTextEditDialog::export_box_png(const Entry& entry) const {
    return overlay::rasterise_text_box(*entry.box, entry.scale);
}

QList<Modification> MultiTextEditDialog::modifications() const {
    // Holds the path of each picture made so far, so that a failure on a later box leaves no files
    // behind.
    TemporaryFiles made;
    QList<Modification> records;
    for (const Entry& entry : items) {
        const RasterText picture = export_box_png(entry);
        made.add(picture.png);
        // The box's position is in preview pixels; the record needs points, at the scale of the
        // box's own page.
        const QPointF corner = overlay::to_points(QPointF(entry.box->pos()), entry.scale);
        records.append(Modification{entry.page, corner.x(), corner.y(), picture.png, picture.w, picture.h});
    }
    // Reached once every record is complete; from here the files are the caller's to remove.
    made.release();
    return records;
}
