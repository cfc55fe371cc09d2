/*
 * Turns typed text into page results, marks and a counter. Each edit empties the hits and, unless
 * the field is empty, restarts a single-shot timer; when it fires, search_now() asks start_ for a
 * finder, whose results are posted back to the bar's event loop and taken in by accept(). hits_,
 * current_ and the viewer's highlights describe the same places, so they are cleared together. The
 * number in search_ ties each posted result to its search: cancel() raises it, which makes results
 * still in the queue stale.
 */
#include "view/find_bar.h"

#include "engine/error_details.h"
#include "view/page_in_view.h"
#include "view/pdf_viewer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

FindBar::FindBar(PDFViewer* viewer, Start start, QWidget* parent)
    : QFrame(parent), viewer_(viewer), start_(std::move(start)) {
    setObjectName("findbar");
    // The bar is light whatever the desktop's palette: its count and its buttons have dark text
    // on it (the field keeps the desktop's colours, which it fills itself).
    setStyleSheet("#findbar { background:#f3f4f6; color:#111827; border-bottom:1px solid #d1d5db; }"
                  "#findbar QLabel { background:transparent; color:#111827; }"
                  "#findbar QToolButton { background:transparent; color:#111827; border:0; padding:3px 6px; }"
                  "#findbar QToolButton:hover { background:#e5e7eb; color:#111827; }");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 6, 18, 6);
    row->setSpacing(6);

    field = new QLineEdit;
    field->setPlaceholderText("Trova nel documento");
    field->setClearButtonEnabled(true);
    field->setMinimumWidth(260);
    field->installEventFilter(this);
    row->addWidget(field);
    counter = new QLabel;
    counter->setMinimumWidth(90);
    row->addWidget(counter);
    auto tool = [&](const QString& text, const QString& tip) {
        auto* button = new QToolButton;
        button->setText(text);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        row->addWidget(button);
        return button;
    };
    previous_button = tool("▲", "Precedente (Maiusc+Invio)");
    next_button = tool("▼", "Successivo (Invio)");
    row->addStretch();
    close_button = tool("✕", "Chiudi (Esc)");

    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(PAUSE_MS);
    connect(pause_, &QTimer::timeout, this, &FindBar::search_now);
    connect(field, &QLineEdit::textChanged, this, &FindBar::text_edited);
    connect(previous_button, &QToolButton::clicked, this, &FindBar::previous);
    connect(next_button, &QToolButton::clicked, this, &FindBar::next);
    connect(close_button, &QToolButton::clicked, this, &FindBar::close_bar);
    // Wherever the focus is in the window, while the bar is on show.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &FindBar::close_bar);
    hide();
}

FindBar::~FindBar() {
    // The finder delivers to this bar: it stops before anything else goes.
    finder_.reset();
}

void FindBar::open_bar() {
    // A bar that was closed has lost its hits but kept its text, so it searches again; one already
    // on show keeps its hits and its current place.
    const bool was_hidden = isHidden();
    show();
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
    if (was_hidden && !field->text().isEmpty())
        search_now();
}

void FindBar::close_bar() {
    cancel();
    hits_.clear();
    cut_short_ = false;
    current_ = -1;
    viewer_->highlights().clear();
    viewer_->highlights_changed();
    hide();
    viewer_->setFocus(Qt::OtherFocusReason);
}

void FindBar::forget_hits() {
    // Cancelling comes first, so that no result already posted can refill the list once it is
    // emptied.
    cancel();
    hits_.clear();
    cut_short_ = false;
    current_ = -1;
    failure_.clear();
    viewer_->highlights().clear();
    viewer_->highlights_changed();
    update_counter();
}

void FindBar::text_edited() {
    // What was found is for another text: it goes at once, and the search waits for a pause.
    forget_hits();
    if (field->text().isEmpty())
        pause_->stop();
    else
        pause_->start();
}

void FindBar::document_changed() {
    // What was found is for the document that went; a bar on show searches the new one.
    if (isVisible() && !field->text().isEmpty())
        search_now();
    else
        forget_hits();
}

void FindBar::cancel() {
    pause_->stop();
    // Dropping the finder does not recall results already posted to the event loop; the raised
    // number makes accept() turn them away.
    ++search_;
    finder_.reset();
}

void FindBar::search_now() {
    forget_hits();
    const QString needle = field->text();
    if (needle.isEmpty())
        return;
    // Read after forget_hits(), whose cancel() has just raised the number; a copy taken earlier
    // would be out of date and accept() would ignore every result.
    const quint64 search = search_;
    try {
        finder_ = start_(needle, std::max(0, view::page_in_view(*viewer_)),
                         [this, search](TextFinder::PageResult result) {
                             // Queued, so that hits_ and the highlights are touched on the bar's
                             // own thread, and not before start_ has returned and finder_ is set,
                             // which accept() requires.
                             QMetaObject::invokeMethod(
                                 this,
                                 [this, search, result = std::move(result)]() mutable {
                                     accept(search, std::move(result));
                                 },
                                 Qt::QueuedConnection);
                         });
    } catch (const std::exception& e) {
        // A search that cannot start leaves finder_ null and is told in the counter; the exception
        // does not travel on into Qt's event handling.
        failure_ = error_details(e);
    }
    update_counter();
}

void FindBar::accept(quint64 search, TextFinder::PageResult result) {
    // The number alone is not enough: once the last page or the limit has dropped finder_, search_
    // is unchanged while results of the same search may still be queued.
    if (search != search_ || !finder_)
        return;
    // An error that carries a page number of 0 or more leaves the count on show; one without a
    // page marks the whole search as failed.
    if (!result.error.isEmpty() && result.page < 0)
        failure_ = result.error;
    if (!result.hits.empty()) {
        for (engine::TextHit& hit : result.hits) {
            // Tested before adding: with a limit of 3, a search that finds exactly 3 places ends
            // uncut, and a fourth sets the flag shown as "+".
            if (int(hits_.size()) >= most_places) {
                cut_short_ = true;
                break;
            }
            viewer_->highlights().add(result.page, hit.boxes);
            hits_.push_back(Hit{result.page, std::move(hit.boxes)});
        }
        if (current_ < 0) {
            current_ = 0;
            show_current();
        }
        viewer_->highlights_changed();
    }
    // Done before update_counter(), whose tooltip depends on searching().
    if (result.last || cut_short_)
        finder_.reset();
    update_counter();
}

void FindBar::next() {
    if (hits_.empty())
        return;
    current_ = (current_ + 1) % int(hits_.size());
    show_current();
    update_counter();
}

void FindBar::previous() {
    if (hits_.empty())
        return;
    // From index 0 of 3 places this gives 3 - 1 = 2, the last one; from 2 it gives 1.
    current_ = (current_ <= 0 ? int(hits_.size()) : current_) - 1;
    show_current();
    update_counter();
}

void FindBar::show_current() {
    if (current_ < 0 || current_ >= int(hits_.size())) {
        viewer_->highlights().set_current(-1, {});
        return;
    }
    const Hit& hit = hits_[size_t(current_)];
    viewer_->highlights().set_current(hit.page, hit.boxes);
    // The union starts from a null rectangle, which united() ignores, so the page's corner is not
    // drawn into the area.
    QRectF area;
    for (const QRectF& box : hit.boxes)
        area = area.united(box);
    viewer_->show_area(hit.page, area);
    viewer_->highlights_changed();
}

void FindBar::update_counter() {
    if (field->text().isEmpty()) {
        counter->clear();
        counter->setToolTip({});
        return;
    }
    if (!failure_.isEmpty()) {
        counter->setText("Ricerca non riuscita");
        counter->setToolTip(failure_);
        return;
    }
    // With no place found yet, current_ is -1 and the text reads "0 di 0".
    counter->setText(QString("%1 di %2%3").arg(current_ + 1).arg(hits_.size()).arg(cut_short_ ? "+" : ""));
    counter->setToolTip(searching() ? QStringLiteral("Ricerca in corso…") : QString());
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Invio on a text still waiting for its pause searches at once.
            if (pause_->isActive())
                search_now();
            else if (key->modifiers() & Qt::ShiftModifier)
                previous();
            else
                next();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
