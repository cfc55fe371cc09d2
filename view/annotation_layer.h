#pragma once
// The annotation tools and the form editors over the page view: the modes that draw a new
// annotation, the selection of an annotation (framed, dragged to move it, double-clicked to edit
// its text), and an editor over a form field the user clicks. The layer only says what the user
// did, through its signals, queued so that each arrives after the mouse or key event that made
// it; the window turns them into edits of the document.

#include "engine/annotations.h"
#include "engine/secret.h"
#include "view/page_items_reader.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class PDFViewer;
class QPainter;
class QWidget;

namespace view {

enum class AnnotationMode {
    None,
    Highlight,
    Underline,
    StrikeOut,
    Note,
    FreeText,
    Ink,
    Square,
    Circle,
    Arrow,
    Redact // an area to redact, dragged as a rectangle
};

class AnnotationLayer : public QObject {
    Q_OBJECT
public:
    // Works over `viewer`'s viewport; owned by it.
    explicit AnnotationLayer(PDFViewer* viewer);
    ~AnnotationLayer() override;

    // The document on show, whose annotations and fields are read from a copy of its own (the
    // password only unlocks that copy). `same`: a new version of the one on show, whose selection
    // and pending field stay.
    void open(const QString& path, const engine::Secret& password, bool same);
    void close();

    // The mode the next drag or click works in; None selects and fills. Esc goes back to None.
    void set_mode(AnnotationMode mode);
    AnnotationMode mode() const { return mode_; }

    // The annotation selected: its page and number among the page's annotations.
    struct Selection {
        int page = -1;
        int number = -1;
    };
    std::optional<Selection> selected() const { return selected_; }
    void clear_selected();

    // Whether the items of page `index` have been read; null until then.
    const PageItems* items(int index) const;
    // The editor open over a field (a line or text editor, a combo box or a list); null for none.
    QWidget* field_editor() const { return editor_.data(); }
    // Opens the editor of widget `widget` of page `page` (a text or choice field), as a click does.
    void edit_field(int page, int widget);
    // Whether the document's form carries scripts (known once its copy has been opened).
    bool has_scripts() const { return has_scripts_; }

signals:
    void mode_changed(AnnotationMode mode);
    // A drag or click of a mode made a new annotation's place: its kind, page and geometry, no
    // text, colour or author. For a note and a free text, the place asks its text first.
    void annotation_drawn(const engine::NewAnnotation& annotation);
    void move_requested(int page, int number, QPointF offset);
    void delete_requested(int page, int number);
    void text_edit_requested(int page, int number, const QString& text);
    // A field takes a new value: a text, a state to turn on (or "Off"), a choice.
    void field_filled(const QString& field, const QString& value);
    // The document's form carries scripts that are never run; emitted once per document.
    void scripts_found();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mouse_event(QEvent* event);
    bool key_event(QEvent* event);
    void paint(QPainter& painter, int page, QPoint origin, double zoom) const;
    void want_pages();
    void take_items(quint64 serial, int page, PageItems items);
    // A marking tool's drag has ended: its text, once the selection is known, is marked.
    void mark_selection();
    void press_widget(int page, int widget);
    void commit_editor();
    // Closes the editor, its value filled in when it changed; true when it did.
    bool commit_editor_changed();
    void drop_editor();
    void place_editor();
    // The next text or choice widget after `widget` of `page`; -1 for none.
    int next_field(int page, int widget) const;
    template <typename Emit> void later(Emit sending);

    PDFViewer* viewer_;
    QObject* viewport_;
    std::unique_ptr<PageItemsReader> reader_;
    quint64 serial_ = 0;
    std::map<int, PageItems> items_;
    AnnotationMode mode_ = AnnotationMode::None;
    bool has_scripts_ = false;
    bool scripts_told_ = false; // scripts_found() was emitted for the document on show

    std::optional<Selection> selected_;
    bool keep_selection_ = false; // a move was asked for: the next version keeps the selection
    // A press on the selected annotation: where, and how far the drag has gone.
    bool moving_ = false;
    QPointF move_from_;
    QPointF move_offset_;
    bool marking_ = false; // a marking tool's drag has ended; its selection is on its way
    // A drag of a drawing mode: its page and points.
    int drawing_page_ = -1;
    std::vector<QPointF> drawn_;

    QPointer<QWidget> editor_;
    int editor_page_ = -1;
    int editor_widget_ = -1;
    // The editor to open once the page's items are read again (a Tab from a field just filled).
    std::optional<std::pair<int, int>> pending_field_;
};

} // namespace view
