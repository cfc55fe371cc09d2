// The "Annotazioni" menu and its tool bar over the page view: the annotation tools, the form
// filled on the page and flattening, each change an edit of the document through edit_document.

#include "app/app_settings.h"
#include "app/main_window.h"
#include "engine/document.h"
#include "ops/annotate.h"
#include "ops/form_fill.h"
#include "prompt/error_titles.h"
#include "view/annotation_layer.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

using view::AnnotationMode;

namespace {

// Builds the annotation menu and tool bar and turns what the user does in the annotation layer
// into document edits. Choosing a tool sets the layer's mode; the layer then signals a drawn,
// moved, deleted or retyped annotation or a filled field, and the matching slot here handles it.
// Each slot that edits checks that a PDF is open and that a signed one may be changed, asks for
// text if needed, then gives edit_document a callback that writes the result to a target path. The
// layer is given the file again whenever the viewer reports a document shown.
const QString AUTHOR_KEY = QStringLiteral("annotations/author");
const QString FORM_SCRIPTS_NOTE =
    QStringLiteral("Il modulo contiene calcoli e convalide in JavaScript: non vengono eseguiti.");

// The user's name as the system knows it: the full name of the account, else its login name.
QString system_user_name() {
    // getpwuid returns a pointer to storage that later calls may overwrite, so the names are
    // copied into QStrings before returning.
    if (const passwd* account = getpwuid(getuid())) {
        // The field holds comma-separated details, of which only the first is the name: "Full
        // Name,Room 5,," gives "Full Name".
        const QString full = QString::fromLocal8Bit(account->pw_gecos).section(',', 0, 0).trimmed();
        if (!full.isEmpty())
            return full;
        if (account->pw_name && *account->pw_name)
            return QString::fromLocal8Bit(account->pw_name);
    }
    // Reached when the account is unknown or has neither name; the result is empty if the variable
    // is unset.
    return qEnvironmentVariable("USER");
}

// The work-file kind of an annotation of `kind`; the undo entry is named after it.
QString work_kind(engine::AnnotationKind kind) {
    switch (kind) {
    case engine::AnnotationKind::Highlight:
        return QStringLiteral("annotate-highlight");
    case engine::AnnotationKind::Underline:
        return QStringLiteral("annotate-underline");
    case engine::AnnotationKind::StrikeOut:
        return QStringLiteral("annotate-strikeout");
    case engine::AnnotationKind::Note:
        return QStringLiteral("annotate-note");
    case engine::AnnotationKind::FreeText:
        return QStringLiteral("annotate-freetext");
    case engine::AnnotationKind::Ink:
        return QStringLiteral("annotate-ink");
    case engine::AnnotationKind::Square:
        return QStringLiteral("annotate-square");
    case engine::AnnotationKind::Circle:
        return QStringLiteral("annotate-circle");
    case engine::AnnotationKind::Redact:
        return QStringLiteral("redact-mark");
    case engine::AnnotationKind::Arrow:
    case engine::AnnotationKind::Other:
        break;
    }
    // Arrow and Other both end here, and so would a kind added to the enumeration without a case
    // of its own.
    return QStringLiteral("annotate-arrow");
}

// One row of the tool table. Both strings are UTF-8, and the ampersand in the label marks the menu
// mnemonic.
struct Tool {
    AnnotationMode mode;
    const char* label;
    const char* symbol; // on the tool bar
};

// The order here is the order in the menu and on the bar. Mnemonics must differ within the menu,
// which is why "E&llisse" uses the l: "&Evidenzia" already has the E.
const Tool TOOLS[] = {
    {AnnotationMode::Highlight, "&Evidenzia", "🖍"}, {AnnotationMode::Underline, "&Sottolinea", "U̲"},
    {AnnotationMode::StrikeOut, "&Barra", "S̶"},        {AnnotationMode::Note, "&Nota", "🗒"},
    {AnnotationMode::FreeText, "&Testo libero", "T"},  {AnnotationMode::Ink, "&Disegno a mano libera", "✏"},
    {AnnotationMode::Square, "&Rettangolo", "▭"},      {AnnotationMode::Circle, "E&llisse", "◯"},
    {AnnotationMode::Arrow, "&Freccia", "➔"},
};

} // namespace

// Needs the viewer to exist and to sit in its parent's layout already, because the bar is slipped
// into the place the viewer holds there. Without such a layout the bar is still created and
// filled, but not placed.
void MainWindow::_build_annotation_menu() {
    annotation_layer = new view::AnnotationLayer(viewer);
    // Right after "Pagine", whose menu was added last.
    QMenu* menu = menuBar()->addMenu("A&nnotazioni");
    annotation_bar = new QToolBar("Barra delle annotazioni");
    annotation_bar->setObjectName("annotation_bar");
    // Text-only buttons show the action's icon text, so the bar displays the symbols while the
    // menu shows the full labels.
    annotation_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Over the page view: the view and the bar share the view's place in the body.
    if (QLayout* body = viewer->parentWidget() ? viewer->parentWidget()->layout() : nullptr) {
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        // replaceWidget hands back the old layout item, which the caller owns; deleting it leaves
        // the viewer itself alive, ready to be added to the column below.
        delete body->replaceWidget(viewer, column);
        stack->addWidget(annotation_bar);
        stack->addWidget(viewer, 1);
    }

    auto* modes = new QActionGroup(this);
    // A mode chosen again is left: the group lets every entry be off.
    modes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const Tool& tool : TOOLS) {
        auto* action = new QAction(QString::fromUtf8(tool.label), this);
        modes->addAction(action);
        action->setCheckable(true);
        action->setIconText(QString::fromUtf8(tool.symbol));
        action->setToolTip(QString(tool.label).remove('&'));
        // The mode_changed handler below finds the action to check by this number, so an action in
        // the group needs its mode as data.
        action->setData(int(tool.mode));
        const AnnotationMode mode = tool.mode;
        // The signal is triggered, not toggled: it fires on the user's choice but not on
        // setChecked, so the code can check and uncheck entries without running this handler
        // again.
        connect(action, &QAction::triggered, this, [this, action, mode](bool on) {
            if (!on) {
                annotation_layer->set_mode(AnnotationMode::None);
                return;
            }
            // Chosen over a text selection, a marking tool marks it at once.
            const bool marks = mode == AnnotationMode::Highlight || mode == AnnotationMode::Underline ||
                               mode == AnnotationMode::StrikeOut;
            if (marks && viewer->selection_page() >= 0 && !viewer->selection_boxes().isEmpty()) {
                // The tool has done its work on the selection, so it does not stay active for
                // further drawing.
                action->setChecked(false);
                annotation_layer->set_mode(AnnotationMode::None);
                engine::NewAnnotation made;
                made.kind = mode == AnnotationMode::Highlight   ? engine::AnnotationKind::Highlight
                            : mode == AnnotationMode::Underline ? engine::AnnotationKind::Underline
                                                                : engine::AnnotationKind::StrikeOut;
                made.page = viewer->selection_page();
                const QList<QRectF>& boxes = viewer->selection_boxes();
                made.lines.assign(boxes.begin(), boxes.end());
                // The boxes are a reference into the viewer, so they are copied into made.lines
                // before the selection is cleared.
                viewer->clear_selection();
                add_annotation(made);
                return;
            }
            annotation_layer->set_mode(mode);
            viewer->setFocus();
        });
        menu->addAction(action);
        annotation_bar->addAction(action);
    }
    // Keeps the checked entry in step when the layer changes mode by itself. With mode None every
    // entry is unchecked.
    connect(annotation_layer, &view::AnnotationLayer::mode_changed, this, [modes](AnnotationMode mode) {
        for (QAction* action : modes->actions())
            action->setChecked(action->data().toInt() == int(mode) && mode != AnnotationMode::None);
    });
    menu->addSeparator();
    annotation_bar->addSeparator();
    // The operation is a generic parameter so that both member functions and lambdas can be
    // connected. The action goes into the menu only; callers that also want it on the bar use the
    // returned pointer.
    auto entry = [this, menu](const QString& label, const QString& symbol, auto operation) {
        auto* action = new QAction(label, this);
        action->setIconText(symbol);
        connect(action, &QAction::triggered, this, operation);
        menu->addAction(action);
        return action;
    };
    annotation_bar->addAction(entry("Elimina ann&otazione", "🗑", &MainWindow::delete_selected_annotation));
    annotation_bar->addAction(entry("&Colore…", "🎨", &MainWindow::choose_annotation_color));
    menu->addSeparator();
    _build_redaction_entries(menu, modes);
    menu->addSeparator();
    entry("&Appiattisci modulo", {}, &MainWindow::flatten_form);
    menu->addSeparator();
    QAction* shown =
        entry("&Mostra barra degli strumenti", {}, [this](bool on) { annotation_bar->setVisible(on); });
    // Made checkable only after creation, since the helper makes plain entries. From then on
    // triggered carries the new state, which the lambda uses as the bar's visibility.
    shown->setCheckable(true);
    shown->setChecked(true);

    connect(annotation_layer, &view::AnnotationLayer::annotation_drawn, this, &MainWindow::add_annotation);
    connect(annotation_layer, &view::AnnotationLayer::delete_requested, this,
            &MainWindow::delete_annotation_at);
    connect(annotation_layer, &view::AnnotationLayer::move_requested, this, &MainWindow::move_annotation_at);
    connect(annotation_layer, &view::AnnotationLayer::text_edit_requested, this,
            &MainWindow::edit_annotation_text);
    connect(annotation_layer, &view::AnnotationLayer::field_filled, this, &MainWindow::fill_field);
    connect(annotation_layer, &view::AnnotationLayer::scripts_found, this,
            [this] { statusBar()->showMessage(FORM_SCRIPTS_NOTE); });
    // Path and password are read when the signal arrives, not when it is connected, so the layer
    // gets those of the document now on show.
    connect(viewer, &PDFViewer::document_shown, this,
            [this](bool same) { annotation_layer->open(viewer->current_path(), password_, same); });
}

// The first use stores the system name in the settings, and from then on the stored name wins,
// even if the account's name changes. An empty stored name counts as none and is looked up again.
QString MainWindow::annotation_author() {
    AppSettings settings;
    QString author = settings.value(AUTHOR_KEY).toString();
    if (author.isEmpty()) {
        author = system_user_name();
        settings.setValue(AUTHOR_KEY, author);
    }
    return author;
}

// Takes its argument by value because it completes it: text, box, colour and author are filled in
// here, whether the annotation was drawn or made from a text selection.
void MainWindow::add_annotation(engine::NewAnnotation annotation) {
    // The order matters: with no PDF open the second check is skipped, so the question about
    // signatures is not asked.
    if (!require_pdf() || !confirm_signed_edit())
        return;
    if (annotation.kind == engine::AnnotationKind::Note ||
        annotation.kind == engine::AnnotationKind::FreeText) {
        const QString title = annotation.kind == engine::AnnotationKind::Note ? "Nota" : "Testo libero";
        const std::optional<QString> text = prompt().text(this, title, "Testo:", false);
        // Trimming serves only to reject blank text; what is stored keeps its spaces and line
        // breaks.
        if (!text || text->trimmed().isEmpty())
            return;
        annotation.text = *text;
        if (annotation.kind == engine::AnnotationKind::FreeText) {
            // The box holds the text's longest line at the size MuPDF writes it (12 points), as far
            // as the page reaches.
            const QStringList lines = text->split('\n');
            qsizetype longest = 1;
            for (const QString& line : lines)
                longest = std::max(longest, line.size());
            const QRectF page(QPointF(0, 0), viewer->page_bounds(annotation.page).size());
            // An estimate of 7 points per character and 15 per line, plus margins. Two lines with
            // a longest of 5 characters give 5 * 7 + 12 = 47 by 2 * 15 + 10 = 40. From 70
            // characters on, the width stays at 500.
            const QSizeF wanted(std::min<double>(longest * 7.0 + 12, 500), lines.size() * 15.0 + 10);
            // Near the page's right or bottom edge the box comes back inside it.
            QRectF box(annotation.at, wanted);
            // The shift is zero or negative, so the box moves only left or up. On a page 595 wide,
            // a box 47 wide placed at 570 would end at 617; it moves by -22 and starts at 548.
            box.translate(std::min(0.0, page.right() - box.right()),
                          std::min(0.0, page.bottom() - box.bottom()));
            // A box larger than the page sticks out on the left or top after the shift; the
            // intersection cuts it to the page.
            annotation.rect = box.intersected(page);
        }
    }
    annotation.color = annotation_color_;
    annotation.author = annotation_author();
    // The callback captures local variables by reference, so it must not be kept beyond this call.
    edit_document(work_kind(annotation.kind), "Annotazione", ANNOTATE_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                      ops::write_annotation(doc, annotation, target);
                  });
}

void MainWindow::delete_selected_annotation() {
    const auto chosen = annotation_layer->selected();
    if (!chosen) {
        statusBar()->showMessage(
            "Nessuna annotazione selezionata: fare clic su un'annotazione per selezionarla.");
        return;
    }
    delete_annotation_at(chosen->page, chosen->number);
}

void MainWindow::delete_annotation_at(int page, int number) {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    // The selection is cleared only when the edit succeeds; otherwise the annotation is still
    // there and stays selected.
    if (edit_document("annotate-delete", "Elimina annotazione", ANNOTATE_ERROR_TITLE,
                      [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                          ops::write_annotation_removal(doc, page, number, target);
                      }))
        annotation_layer->clear_selected();
}

void MainWindow::move_annotation_at(int page, int number, QPointF offset) {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    edit_document("annotate-move", "Sposta annotazione", ANNOTATE_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                      ops::write_annotation_move(doc, page, number, offset, target);
                  });
}

// The caller supplies the present text, which fills the prompt and tells whether anything changed.
void MainWindow::edit_annotation_text(int page, int number, const QString& text) {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    // The kind only decides the prompt's title. If the layer has no items for the page, or none
    // with this number, the title is "Nota".
    bool free_text = false;
    if (const view::PageItems* items = annotation_layer->items(page))
        for (const engine::AnnotationInfo& info : items->annotations)
            free_text = free_text || (info.number == number && info.kind == engine::AnnotationKind::FreeText);
    const std::optional<QString> changed =
        prompt().text(this, free_text ? "Testo libero" : "Nota", "Testo:", false, text);
    // Cancelling or confirming the same text makes no edit. Unlike in add_annotation, an emptied
    // text is passed on.
    if (!changed || *changed == text)
        return;
    edit_document("annotate-text", "Modifica nota", ANNOTATE_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                      ops::write_annotation_text(doc, page, number, *changed, target);
                  });
}

// Sets the colour for annotations added afterwards; existing ones are not touched, and cancelling
// keeps the previous choice.
void MainWindow::choose_annotation_color() {
    // This yellow is only the dialog's starting point while no colour has been chosen; it is not
    // stored unless the user confirms it.
    const QColor start = annotation_color_.isValid() ? annotation_color_ : QColor(255, 235, 59);
    if (const std::optional<QColor> chosen = prompt().color(this, "Colore", start))
        annotation_color_ = *chosen;
}

// Each filled field is an edit of its own, with a single name and value pair.
void MainWindow::fill_field(const QString& field, const QString& value) {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    edit_document("form", "Compilazione modulo", FORM_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                      ops::fill_form(doc, {{field, value}}, false, target);
                  });
}

// Takes no page or field: the callback hands over the document as a whole.
void MainWindow::flatten_form() {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    edit_document("flatten", "Appiattisci modulo", FORM_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                      ops::write_flattened(doc, target);
                  });
}
