/*
 * Turns mouse and key events on the viewer into requests to change the document, and paints the
 * selection, the shape being drawn and the frames of required fields over its pages. What lies on
 * each page comes from a reader that `open()` creates; its answers are queued back to this object
 * with a serial, and those of an earlier open are dropped. Edits leave as signals sent from the
 * event loop, so a receiver may call `open()` with the changed version without pulling data from
 * under a running handler. At most one field editor is open at a time, and scrolling, mouse
 * presses and mode changes keep it placed or commit it.
 */
#include "view/annotation_layer.h"

#include "view/page_in_view.h"
#include "view/pdf_viewer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace view {

namespace {

// The pages read around the one in view: those a user can reach without scrolling far.
constexpr int PAGES_AROUND = 2;
// A drag shorter than this (points) is a click: it draws no shape and moves nothing.
constexpr double LEAST_DRAG = 2.0;
// An annotation thinner than this (points) is hit-tested as if it were this wide.
constexpr double LEAST_HIT = 6.0;

// `None` shares the last return with `Arrow`, so the result has a meaning only while a mode is on;
// both callers check that first.
engine::AnnotationKind kind_of(AnnotationMode mode) {
    switch (mode) {
    case AnnotationMode::Highlight:
        return engine::AnnotationKind::Highlight;
    case AnnotationMode::Underline:
        return engine::AnnotationKind::Underline;
    case AnnotationMode::StrikeOut:
        return engine::AnnotationKind::StrikeOut;
    case AnnotationMode::Note:
        return engine::AnnotationKind::Note;
    case AnnotationMode::FreeText:
        return engine::AnnotationKind::FreeText;
    case AnnotationMode::Ink:
        return engine::AnnotationKind::Ink;
    case AnnotationMode::Square:
        return engine::AnnotationKind::Square;
    case AnnotationMode::Circle:
        return engine::AnnotationKind::Circle;
    case AnnotationMode::Redact:
        return engine::AnnotationKind::Redact;
    case AnnotationMode::Arrow:
    case AnnotationMode::None:
        break;
    }
    return engine::AnnotationKind::Arrow;
}

// In these modes the view's own text selection does the dragging, and `mark_selection()` turns its
// boxes into an annotation; the other modes are drawn from the mouse events here.
bool marks_text(AnnotationMode mode) {
    return mode == AnnotationMode::Highlight || mode == AnnotationMode::Underline ||
           mode == AnnotationMode::StrikeOut;
}

QRectF hit_area(const QRectF& rect) {
    const QRectF r = rect.normalized();
    const double dx = std::max(0.0, (LEAST_HIT - r.width()) / 2);
    const double dy = std::max(0.0, (LEAST_HIT - r.height()) / 2);
    return r.adjusted(-dx, -dy, dx, dy);
}

// Wider than `has_editor()`: check boxes and radio buttons are included, which `press_widget()`
// switches without opening an editor.
bool editable(const engine::FieldWidget& widget) {
    return !widget.facts.read_only &&
           (widget.kind == engine::FieldKind::Text || widget.kind == engine::FieldKind::Combo ||
            widget.kind == engine::FieldKind::List || widget.kind == engine::FieldKind::CheckBox ||
            widget.kind == engine::FieldKind::Radio);
}

// The kinds `edit_field()` builds a widget for; Tab stops at these and passes over the others.
bool has_editor(const engine::FieldWidget& widget) {
    return !widget.facts.read_only &&
           (widget.kind == engine::FieldKind::Text || widget.kind == engine::FieldKind::Combo ||
            widget.kind == engine::FieldKind::List);
}

// A combo box over a choice field. Choosing in its list fills the field at once; the arrow keys on
// the closed box only move the choice, which Invio or leaving the box fills in.
class FieldCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // A list closed earlier without a choice leaves the flag up, so each opening starts from a
    // lowered one.
    void showPopup() override {
        from_list_ = false;
        QComboBox::showPopup();
    }
    // Raised before the list closes, so that the `activated` handler that follows a choice finds
    // it set.
    void hidePopup() override {
        from_list_ = true;
        QComboBox::hidePopup();
    }
    // Whether the choice being made comes from the list just closed; asked once.
    bool take_from_list() { return std::exchange(from_list_, false); }
    // A key on the closed box lowers the flag, or an arrow key pressed after a dismissed list
    // would pass for a choice and commit the editor.
    void keyPressEvent(QKeyEvent* event) override {
        from_list_ = false;
        QComboBox::keyPressEvent(event);
    }

private:
    bool from_list_ = false;
};

} // namespace

// Mouse events are filtered on the viewport and keys on the viewer itself, so both need the
// filter. `viewport_` is kept apart so that `eventFilter()` can compare it without calling into a
// viewer that is being destroyed.
AnnotationLayer::AnnotationLayer(PDFViewer* viewer)
    : QObject(viewer), viewer_(viewer), viewport_(viewer->viewport()) {
    viewer_->viewport()->installEventFilter(this);
    viewer_->installEventFilter(this);
    viewer_->set_page_painter([this](QPainter& painter, int page, QPoint origin, double zoom) {
        paint(painter, page, origin, zoom);
    });
    // Vertical scrolling can bring other pages into view, so it asks for their items too;
    // horizontal scrolling only shifts an open editor.
    connect(viewer_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        want_pages();
        place_editor();
    });
    connect(viewer_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place_editor(); });
    // The selection may become known only after the button is up; this connection then finishes
    // what the release began.
    connect(viewer_, &PDFViewer::selection_changed, this, &AnnotationLayer::mark_selection);
}

// The reader goes before the rest of the object is torn down, because its callbacks post to this
// object.
AnnotationLayer::~AnnotationLayer() {
    reader_.reset();
}

// Queues the signal until the current handler has returned. A receiver may reopen the document,
// which clears `items_` and drops the editor, so the callables passed here capture copies, not
// references into either. Qt discards the queued call if this object is destroyed first.
template <typename Emit> void AnnotationLayer::later(Emit sending) {
    QMetaObject::invokeMethod(this, std::move(sending), Qt::QueuedConnection);
}

// Shows a document, or with `same` a new version of the one already shown. Text still in an editor
// is discarded, not committed, so it has to be committed beforehand if it is to be kept.
void AnnotationLayer::open(const QString& path, const engine::Secret& password, bool same) {
    items_.clear();
    drop_editor();
    // Answers of the previous reader may already be in the event queue; they carry the old number
    // and are ignored when they arrive.
    ++serial_;
    // The annotation just moved stays selected, to be dragged on; after any other change (an
    // undo too) its number may name another one.
    if (!same || !keep_selection_)
        selected_.reset();
    // The permission covers one reopening only: the next edit has to ask for it again.
    keep_selection_ = false;
    // With `same` the waiting field survives, because Tab out of a changed field leads to this
    // reopening and the next field can open only once the new items are in.
    if (!same)
        pending_field_.reset();
    moving_ = false;
    has_scripts_ = false;
    if (!same)
        scripts_told_ = false;
    // The reader of the version shown before is let go, its copy dropped on its own thread.
    const quint64 serial = serial_;
    // The callbacks capture the local `serial`, not the member: `serial_` read at delivery would
    // match itself and let late answers through. They do nothing but post to this object, so its
    // state is touched on its own thread only.
    reader_ = std::make_unique<PageItemsReader>(
        path, password.copy(),
        [this, serial](int page, PageItems items) {
            QMetaObject::invokeMethod(
                this,
                [this, serial, page, items = std::move(items)]() mutable { take_items(serial, page, items); },
                Qt::QueuedConnection);
        },
        [this, serial](bool scripts) {
            QMetaObject::invokeMethod(
                this,
                [this, serial, scripts] {
                    // The same test as in `take_items()`: a queued answer about an earlier
                    // document must not mark this one.
                    if (serial != serial_)
                        return;
                    has_scripts_ = scripts;
                    // Said once for a document, not again for each version an edit shows.
                    if (scripts && !scripts_told_) {
                        scripts_told_ = true;
                        emit scripts_found();
                    }
                },
                Qt::QueuedConnection);
        },
        viewer_->page_numbers());
    // Opening need not move a scroll bar, so the first pages are asked for here.
    want_pages();
}

// Raising the serial makes answers still queued go unused, and without a reader `want_pages()`
// does nothing until the next open. The mode stays as it was.
void AnnotationLayer::close() {
    reader_.reset();
    items_.clear();
    drop_editor();
    selected_.reset();
    pending_field_.reset();
    ++serial_;
    viewer_->viewport()->update();
}

// A half-drawn shape is thrown away, but text in an open field is committed. The signal comes
// last, so its receivers find the new mode fully in place.
void AnnotationLayer::set_mode(AnnotationMode mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    marking_ = false;
    drawing_page_ = -1;
    drawn_.clear();
    commit_editor();
    // Selecting and dragging annotations work only without a mode, so no selection is carried into
    // one.
    if (mode != AnnotationMode::None)
        clear_selected();
    viewer_->viewport()->setCursor(mode == AnnotationMode::None ? Qt::ArrowCursor : Qt::CrossCursor);
    viewer_->viewport()->update();
    emit mode_changed(mode);
}

void AnnotationLayer::clear_selected() {
    if (!selected_)
        return;
    selected_.reset();
    moving_ = false;
    viewer_->viewport()->update();
}

// Null means the page has not been read yet or was let go, which differs from a page read and
// found empty. The pointer is good until that page's entry is replaced or erased, so it must not
// be kept across events.
const PageItems* AnnotationLayer::items(int index) const {
    const auto found = items_.find(index);
    return found == items_.end() ? nullptr : &found->second;
}

// Asks for the missing pages, nearest first, and forgets the distant ones. Keeping reaches twice
// as far as reading: with page 10 in view, 8 to 12 are wanted but 6 to 14 are kept, so scrolling
// back a little reads nothing again.
void AnnotationLayer::want_pages() {
    if (!reader_)
        return;
    const int centre = page_in_view(*viewer_);
    if (centre < 0)
        return;
    std::vector<int> wanted;
    const int last = viewer_->page_count() - 1;
    // From page 10 the order is 10, 11, 9, 12, 8. Step 0 gives the centre twice, and near the ends
    // some numbers fall outside the document, hence the tests below.
    for (int step = 0; step <= PAGES_AROUND; ++step)
        for (int page : {centre + step, centre - step})
            if (page >= 0 && page <= last && !items_.count(page) &&
                std::find(wanted.begin(), wanted.end(), page) == wanted.end())
                wanted.push_back(page);
    // The items of pages far from the view go, so a long document holds those of a few only.
    for (auto it = items_.begin(); it != items_.end();)
        it = std::abs(it->first - centre) > 2 * PAGES_AROUND ? items_.erase(it) : std::next(it);
    reader_->want(std::move(wanted));
}

// Receives one page's items on this object's thread. A serial that no longer matches means another
// open, or a close, came in between.
void AnnotationLayer::take_items(quint64 serial, int page, PageItems items) {
    if (serial != serial_)
        return;
    items_[page] = std::move(items);
    if (selected_ && selected_->page == page && selected_->number >= int(items_[page].annotations.size()))
        selected_.reset();
    viewer_->viewport()->update();
    // The field Tab was heading for opens now that its page has arrived. The request is cleared
    // first, so it is used once, and the index is checked again because the new version may hold
    // fewer widgets.
    if (pending_field_ && pending_field_->first == page) {
        const int widget = pending_field_->second;
        pending_field_.reset();
        if (widget < int(items_[page].widgets.size()))
            edit_field(page, widget);
    }
}

// True keeps the event from the watched widget; false lets it through to the view's own handling.
bool AnnotationLayer::eventFilter(QObject* watched, QEvent* event) {
    // Compared as pointers: the view sends its viewport's events while it is taken down too.
    if (watched == viewport_)
        return mouse_event(event);
    // Accepting the override makes Qt send the key on as an ordinary `KeyPress` instead of firing
    // a shortcut, and that press then reaches `key_event()` below.
    if (watched == viewer_ && event->type() == QEvent::ShortcutOverride) {
        // Canc and Esc act on the selection and the mode first, before the window's own entries
        // with those keys (the page list's "Elimina pagine").
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ours = key->modifiers() == Qt::NoModifier &&
                          ((key->key() == Qt::Key_Delete && selected_) ||
                           (key->key() == Qt::Key_Escape && (selected_ || mode_ != AnnotationMode::None)));
        if (ours)
            event->accept();
        return ours;
    }
    if (watched == viewer_ && event->type() == QEvent::KeyPress)
        return key_event(event);
    return false;
}

// Esc undoes one thing at a time, the mode before the selection; with neither, the key goes on to
// the view.
bool AnnotationLayer::key_event(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        if (mode_ != AnnotationMode::None) {
            set_mode(AnnotationMode::None);
            return true;
        }
        if (selected_) {
            clear_selected();
            return true;
        }
        return false;
    }
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && selected_) {
        // Copied because the signal leaves later, when the selection may be another or gone.
        const Selection chosen = *selected_;
        later([this, chosen] { emit delete_requested(chosen.page, chosen.number); });
        return true;
    }
    return false;
}

// Three ways of working share this handler: marking text, drawing, and, without a mode, filling
// fields and moving annotations. `page` is negative when the pointer is on no page, and `place` is
// in the points of the page under it.
bool AnnotationLayer::mouse_event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    QPointF place;
    const int page = viewer_->page_at_point(mouse->position().toPoint(), &place);
    // Past the page's edges a drag goes on in its points, as far as the page reaches.
    auto place_on = [&](int index) {
        // With the page's origin at (10, 20) and zoom 2, a pointer at (110, 220) is (50, 100) on
        // the page. At x 710 it would be 350, which on a page 300 wide is held to 300.
        const QRectF bounds(QPointF(0, 0), viewer_->page_bounds(index).size());
        const QPointF at = (mouse->position() - QPointF(viewer_->page_origin(index))) / viewer_->zoom();
        return QPointF(std::clamp(at.x(), bounds.left(), bounds.right()),
                       std::clamp(at.y(), bounds.top(), bounds.bottom()));
    };

    if (marks_text(mode_)) {
        // The text selection does the dragging; its boxes are marked when the button has come up
        // and the selection is known (it is made on a thread of its own).
        if (type == QEvent::MouseButtonPress)
            marking_ = false;
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            marking_ = true;
            // If the selection is still being worked out, `marking_` stays up and
            // `selection_changed` calls `mark_selection()` once it is known.
            if (!viewer_->selection_pending())
                mark_selection();
        }
        return false;
    }

    if (mode_ != AnnotationMode::None) {
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && page >= 0) {
            // These two are placed by the press alone, so no drag is begun and the release finds
            // nothing to finish.
            if (mode_ == AnnotationMode::Note || mode_ == AnnotationMode::FreeText) {
                engine::NewAnnotation made;
                made.kind = kind_of(mode_);
                made.page = page;
                made.at = place;
                // A free text's box starts where the user clicked, a line of text wide.
                made.rect = QRectF(place, QSizeF(200, 40));
                later([this, made] { emit annotation_drawn(made); });
                return true;
            }
            // The page is fixed at the press: a drag that strays over another page still gives
            // points of this one.
            drawing_page_ = page;
            drawn_ = {place};
            return true;
        }
        if (type == QEvent::MouseMove && drawing_page_ >= 0 && (mouse->buttons() & Qt::LeftButton)) {
            const QPointF at = place_on(drawing_page_);
            // A stroke keeps every point; a shape its first and the latest.
            if (mode_ != AnnotationMode::Ink)
                drawn_.resize(1);
            drawn_.push_back(at);
            viewer_->viewport()->update();
            return true;
        }
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && drawing_page_ >= 0) {
            const int drawn_page = drawing_page_;
            // The points are taken out and the drawing state reset before any return below, so a
            // click too short to draw leaves nothing behind for the next press.
            std::vector<QPointF> points = std::move(drawn_);
            drawing_page_ = -1;
            drawn_.clear();
            viewer_->viewport()->update();
            // A click draws nothing; a stroke may end where it began.
            if (points.size() < 2 ||
                (mode_ != AnnotationMode::Ink && QLineF(points.front(), points.back()).length() < LEAST_DRAG))
                return true;
            // An arrow keeps its direction from press to release, while a box is normalized:
            // dragging from (100, 80) to (20, 30) gives one at (20, 30), 80 wide and 50 high.
            engine::NewAnnotation made;
            made.kind = kind_of(mode_);
            made.page = drawn_page;
            if (mode_ == AnnotationMode::Ink)
                made.strokes = {points};
            else if (mode_ == AnnotationMode::Arrow)
                made.line = QLineF(points.front(), points.back());
            else
                made.rect = QRectF(points.front(), points.back()).normalized();
            later([this, made] { emit annotation_drawn(made); });
            return true;
        }
        // While drawing, the view gets no presses, releases or double clicks, of whatever button;
        // only moves that draw nothing pass through.
        return type != QEvent::MouseMove;
    }

    // No mode: fields are filled and annotations selected; anything else goes to the view.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        // Done before `items()` is asked: the commit only queues its signal, so the items looked
        // up next stay in place for the rest of the press.
        commit_editor();
        const PageItems* held = page >= 0 ? items(page) : nullptr;
        if (!held) {
            clear_selected();
            return false;
        }
        // Searched from the end, so the later of two overlapping widgets wins, and before the
        // annotations, so a field wins over an annotation at the same place.
        for (int i = int(held->widgets.size()) - 1; i >= 0; --i)
            if (held->widgets[size_t(i)].rect.normalized().contains(place)) {
                // The press ends here even when the field is read-only, so nothing beneath it gets
                // selected.
                press_widget(page, i);
                return true;
            }
        for (int i = int(held->annotations.size()) - 1; i >= 0; --i)
            if (hit_area(held->annotations[size_t(i)].rect).contains(place)) {
                // What is remembered is the annotation's own number, not its place in this list;
                // the painting and the double click look it up by that number.
                selected_ = Selection{page, held->annotations[size_t(i)].number};
                moving_ = true;
                move_from_ = place;
                move_offset_ = {};
                viewer_->clear_selection();
                // Delete and Esc are seen only when the viewer has the focus.
                viewer_->setFocus();
                viewer_->viewport()->update();
                return true;
            }
        clear_selected();
        return false;
    }
    if (type == QEvent::MouseMove && moving_ && selected_ && (mouse->buttons() & Qt::LeftButton)) {
        // Measured from where the press fell rather than added up move by move, so clamping at the
        // page's edge builds up no error.
        move_offset_ = place_on(selected_->page) - move_from_;
        viewer_->viewport()->update();
        return true;
    }
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && moving_) {
        moving_ = false;
        const QPointF offset = move_offset_;
        move_offset_ = {};
        viewer_->viewport()->update();
        // An offset of (1, 1) is about 1.4 points long, under the limit, so it only selects. A
        // longer one also asks the next `open()` to keep the selection; until then the frame is
        // back at the old place.
        if (selected_ && std::hypot(offset.x(), offset.y()) >= LEAST_DRAG) {
            const Selection chosen = *selected_;
            keep_selection_ = true;
            later([this, chosen, offset] { emit move_requested(chosen.page, chosen.number, offset); });
        }
        return true;
    }
    // The first press of the double click has already selected what lies under it or cleared the
    // selection, so comparing pages is enough here.
    if (type == QEvent::MouseButtonDblClick && selected_ && page == selected_->page) {
        const PageItems* held = items(page);
        if (!held)
            return true;
        for (const engine::AnnotationInfo& info : held->annotations)
            if (info.number == selected_->number && (info.kind == engine::AnnotationKind::Note ||
                                                     info.kind == engine::AnnotationKind::FreeText)) {
                const Selection chosen = *selected_;
                const QString text = info.contents;
                later([this, chosen, text] { emit text_edit_requested(chosen.page, chosen.number, text); });
            }
        return true;
    }
    return false;
}

// Called both at the release and whenever the selection changes. `marking_` lets through only the
// call after a release, and lowering it before going on gives one annotation for each drag, even
// if clearing the selection signals a change.
void AnnotationLayer::mark_selection() {
    if (!marking_ || !marks_text(mode_) || viewer_->selection_pending())
        return;
    marking_ = false;
    const int marked = viewer_->selection_page();
    const QList<QRectF> boxes = viewer_->selection_boxes();
    if (marked < 0 || boxes.isEmpty())
        return;
    engine::NewAnnotation made;
    made.kind = kind_of(mode_);
    made.page = marked;
    made.lines.assign(boxes.begin(), boxes.end());
    viewer_->clear_selection();
    later([this, made] { emit annotation_drawn(made); });
}

// The page must be held and the index valid, as they are when the press handler has just found the
// widget; neither is checked here.
void AnnotationLayer::press_widget(int page, int widget) {
    const engine::FieldWidget& w = items(page)->widgets[size_t(widget)];
    if (!editable(w))
        return;
    const QString field = w.field;
    if (w.kind == engine::FieldKind::CheckBox) {
        // With `on_state` "Yes", a value of "Yes" becomes "Off", and "Off" or an empty value
        // becomes "Yes".
        const QString value = w.facts.value == w.on_state ? QStringLiteral("Off") : w.on_state;
        later([this, field, value] { emit field_filled(field, value); });
        return;
    }
    if (w.kind == engine::FieldKind::Radio) {
        // A radio button on stays on: its siblings are turned off by choosing one of them.
        if (w.facts.value != w.on_state && !w.on_state.isEmpty()) {
            const QString value = w.on_state;
            later([this, field, value] { emit field_filled(field, value); });
        }
        return;
    }
    edit_field(page, widget);
}

// Builds the widget that suits the field and lays it over the page. An editor already open is
// dropped with its text, so a caller that wants that text must commit first.
void AnnotationLayer::edit_field(int page, int widget) {
    drop_editor();
    const PageItems* held = items(page);
    if (!held || widget < 0 || widget >= int(held->widgets.size()))
        return;
    const engine::FieldWidget& w = held->widgets[size_t(widget)];
    if (!has_editor(w))
        return;
    QWidget* parent = viewer_->viewport();
    QWidget* editor = nullptr;
    if (w.kind == engine::FieldKind::Text && w.multiline) {
        auto* text = new QPlainTextEdit(parent);
        text->setPlainText(w.facts.value);
        text->setTabChangesFocus(true);
        editor = text;
    } else if (w.kind == engine::FieldKind::Text) {
        auto* line = new QLineEdit(parent);
        // A limit of 0 or less counts as none. The multi-line editor has no such setting; its text
        // is cut when it is committed.
        if (w.facts.max_length > 0)
            line->setMaxLength(w.facts.max_length);
        line->setText(w.facts.value);
        line->selectAll();
        editor = line;
    } else if (w.kind == engine::FieldKind::Combo) {
        auto* combo = new FieldCombo(parent);
        combo->addItems(w.facts.choices);
        // A field without a value shows none: leaving the box then chooses nothing.
        combo->setCurrentIndex(int(w.facts.choices.indexOf(w.facts.value)));
        // `activated` also comes from arrow keys on the closed box, and committing then would
        // close the editor at the first step through the choices.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            if (combo->take_from_list())
                commit_editor();
        });
        editor = combo;
    } else {
        auto* list = new QListWidget(parent);
        list->addItems(w.facts.choices);
        list->setCurrentRow(int(w.facts.choices.indexOf(w.facts.value)));
        connect(list, &QListWidget::itemActivated, this, [this] { commit_editor(); });
        editor = list;
    }
    editor->setObjectName(QStringLiteral("field_editor"));
    editor->setToolTip(w.field);
    // `place_editor()` reads these three, so they are set before it is called.
    editor_ = editor;
    editor_page_ = page;
    editor_widget_ = widget;
    place_editor();
    editor->show();
    editor->setFocus(Qt::MouseFocusReason);
    // The editor's own events: Invio and Tab commit, Esc drops, leaving it commits.
    class Keys : public QObject {
    public:
        explicit Keys(AnnotationLayer* layer) : QObject(layer), layer_(layer) {}
        // Returning false after a loss of focus lets the widget finish its own handling. During
        // `drop_editor()` the layer's pointer is already empty, so the commit asked for here then
        // does nothing.
        bool eventFilter(QObject*, QEvent* event) override {
            // A combo box's own list taking the focus is still the editor (a window system may
            // give its window the focus as an active window's, not a popup's).
            if (event->type() == QEvent::FocusOut) {
                const auto* combo = qobject_cast<QComboBox*>(layer_->editor_.data());
                const bool own_list = static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason ||
                                      QApplication::activePopupWidget() != nullptr ||
                                      (combo && combo->view()->isVisible());
                if (!own_list)
                    layer_->commit_editor();
                return false;
            }
            if (event->type() != QEvent::KeyPress)
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            QWidget* editor = layer_->editor_.data();
            const bool multiline = qobject_cast<QPlainTextEdit*>(editor) != nullptr;
            if (key->key() == Qt::Key_Escape) {
                layer_->drop_editor();
                layer_->viewer_->setFocus();
                return true;
            }
            // In a multi-line field a plain Invio has to make a new line, so only with Ctrl does
            // it commit.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (!multiline || (key->modifiers() & Qt::ControlModifier))) {
                layer_->commit_editor();
                layer_->viewer_->setFocus();
                return true;
            }
            if (key->key() == Qt::Key_Tab) {
                // Page and next field are worked out before the commit, which sets both editor
                // indices to -1.
                const int page = layer_->editor_page_;
                const int next = layer_->next_field(page, layer_->editor_widget_);
                const bool changed = layer_->commit_editor_changed();
                if (next >= 0) {
                    // A changed value leads to a reopening that would drop an editor opened now,
                    // so the next field waits for its page's new items. With nothing changed no
                    // reopening comes, and it opens at once.
                    if (changed)
                        layer_->pending_field_ = std::make_pair(page, next);
                    else
                        layer_->edit_field(page, next);
                } else {
                    layer_->viewer_->setFocus();
                }
                return true;
            }
            return false;
        }

    private:
        AnnotationLayer* layer_;
    };
    editor->installEventFilter(new Keys(this));
}

// Goes forward in list order on this page only, without wrapping: with a text field, a check box
// and a combo, 0 leads to 2 and 2 leads to -1.
int AnnotationLayer::next_field(int page, int widget) const {
    const PageItems* held = items(page);
    if (!held)
        return -1;
    for (int i = widget + 1; i < int(held->widgets.size()); ++i)
        if (has_editor(held->widgets[size_t(i)]))
            return i;
    return -1;
}

// Puts the editor over its field again after a scroll; when the page's items are not held it stays
// where it is.
void AnnotationLayer::place_editor() {
    if (!editor_)
        return;
    const PageItems* held = items(editor_page_);
    if (!held || editor_widget_ >= int(held->widgets.size()))
        return;
    const QRectF rect = held->widgets[size_t(editor_widget_)].rect.normalized();
    const double zoom = viewer_->zoom();
    const QPointF origin(viewer_->page_origin(editor_page_));
    // With origin (10, 20) and zoom 1.5, a field at (100, 40) of 80 by 12 gives (160, 80) and 120
    // by 18, then raised to 22 so that a line of text can be used. List boxes keep their height.
    QRect area = QRectF(origin + rect.topLeft() * zoom, rect.size() * zoom).toAlignedRect();
    if (qobject_cast<QListWidget*>(editor_.data()) == nullptr && area.height() < 22)
        area.setHeight(22);
    editor_->setGeometry(area);
}

void AnnotationLayer::commit_editor() {
    commit_editor_changed();
}

// True only when a changed value was queued for sending, which tells Tab whether to wait for a
// reopening.
bool AnnotationLayer::commit_editor_changed() {
    if (!editor_)
        return false;
    const PageItems* held = items(editor_page_);
    QWidget* editor = editor_.data();
    QString value;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        value = line->text();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
        value = text->toPlainText();
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        value = combo->currentText();
    else if (auto* list = qobject_cast<QListWidget*>(editor))
        value = list->currentItem() ? list->currentItem()->text() : QString();
    const bool known = held && editor_widget_ < int(held->widgets.size());
    // Points into `items_`, not into the editor, so it outlives the `drop_editor()` below; the
    // typed value has been read by then.
    const engine::FieldWidget* w = known ? &held->widgets[size_t(editor_widget_)] : nullptr;
    drop_editor();
    if (!w)
        return false;
    // Cut before comparing, so a text that comes back to the stored value through the cut counts
    // as unchanged.
    if (w->facts.max_length > 0 && value.size() > w->facts.max_length)
        value.truncate(w->facts.max_length);
    if (value == w->facts.value)
        return false;
    const QString field = w->field;
    later([this, field, value] { emit field_filled(field, value); });
    return true;
}

void AnnotationLayer::drop_editor() {
    if (!editor_)
        return;
    QWidget* editor = editor_.data();
    // Emptied before `hide()`: hiding the focused widget sends it a `FocusOut`, whose handler
    // would otherwise commit the text being dropped.
    editor_.clear();
    editor_page_ = -1;
    editor_widget_ = -1;
    editor->hide();
    // Often reached from the editor's own key or signal handler, so it must not be deleted until
    // that has returned.
    editor->deleteLater();
}

// Draws over one page, scaling the coordinates by hand so that the pens keep their width at every
// zoom.
void AnnotationLayer::paint(QPainter& painter, int page, QPoint origin, double zoom) const {
    auto shown = [&](const QRectF& rect) {
        return QRectF(QPointF(origin) + rect.topLeft() * zoom, rect.size() * zoom);
    };
    if (const PageItems* held = items(page)) {
        // A required field is marked with a thin red frame until it holds a value.
        painter.save();
        painter.setPen(QPen(QColor(220, 38, 38), 1.5));
        painter.setBrush(Qt::NoBrush);
        // "Off" is what a cleared check box holds, so it counts as no value.
        for (const engine::FieldWidget& w : held->widgets)
            if (w.facts.required && (w.facts.value.isEmpty() || w.facts.value == QLatin1String("Off")))
                painter.drawRect(shown(w.rect.normalized()));
        painter.restore();
        if (selected_ && selected_->page == page)
            for (const engine::AnnotationInfo& info : held->annotations)
                if (info.number == selected_->number) {
                    painter.save();
                    QPen pen(QColor(37, 99, 235), 1.5, Qt::DashLine);
                    painter.setPen(pen);
                    painter.setBrush(Qt::NoBrush);
                    // The frame follows the widened area that presses are tested against, shifted
                    // by the drag so far. Only the frame moves; the offset is zero outside a drag.
                    painter.drawRect(
                        shown(hit_area(info.rect).translated(move_offset_)).adjusted(-2, -2, 2, 2));
                    painter.restore();
                }
    }
    // A press alone holds one point, so nothing shows until the first move. Points are kept in
    // page units, so a stroke stays in place when the view scrolls or zooms.
    if (drawing_page_ == page && drawn_.size() >= 2) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(37, 99, 235), 1.5));
        painter.setBrush(Qt::NoBrush);
        auto at = [&](QPointF p) { return QPointF(origin) + p * zoom; };
        if (mode_ == AnnotationMode::Ink) {
            QPainterPath path(at(drawn_.front()));
            for (size_t i = 1; i < drawn_.size(); ++i)
                path.lineTo(at(drawn_[i]));
            painter.drawPath(path);
        } else if (mode_ == AnnotationMode::Arrow) {
            painter.drawLine(at(drawn_.front()), at(drawn_.back()));
        } else if (mode_ == AnnotationMode::Circle) {
            painter.drawEllipse(QRectF(at(drawn_.front()), at(drawn_.back())).normalized());
        } else {
            painter.drawRect(QRectF(at(drawn_.front()), at(drawn_.back())).normalized());
        }
        painter.restore();
    }
}

} // namespace view
