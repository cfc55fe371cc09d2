#include "view/outline_panel.h"

#include "engine/document.h"
#include "view/outline_model.h"
#include "view/retired_threads.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeView>

namespace view {

namespace {

// Opening the entries the file opens costs the tree a layout per entry; a long outline starts
// closed.
constexpr size_t EXPANDED_AT_MOST = 5000;

} // namespace

OutlinePanel::OutlinePanel(QWidget* parent) : QStackedWidget(parent), model_(new OutlineModel(this)) {
    empty_note = new QLabel("Nessun segnalibro");
    empty_note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_note->setMargin(12);
    empty_note->setWordWrap(true);
    addWidget(empty_note);
    tree = new QTreeView;
    tree->setModel(model_);
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setTextElideMode(Qt::ElideRight);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->setDefaultDropAction(Qt::MoveAction);
    tree->setDropIndicatorShown(true);
    model_->on_move = [this](int entry, int parent, int position) {
        // After the drop has ended: the move re-reads the outline, and so the model.
        QMetaObject::invokeMethod(
            this, [this, entry, parent, position] { emit move_requested(entry, parent, position); },
            Qt::QueuedConnection);
    };
    addWidget(tree);
    connect(tree, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (const engine::OutlineEntry* entry = model_->entry(index))
            emit entry_chosen(entry->target);
    });
    connect(tree, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (const engine::OutlineEntry* entry = model_->entry(index))
            emit entry_chosen(entry->target);
    });
    setCurrentWidget(empty_note);
}

OutlinePanel::~OutlinePanel() {
    stop_reading();
}

void OutlinePanel::stop_reading() {
    if (reading_) {
        {
            const std::lock_guard hold(reading_->handing);
            reading_->stop.store(true);
        }
        reading_->opening.cancel();
    }
    // The reader may still be opening or dropping its copy of a long document: it ends on its own.
    retire_thread(std::move(reader_));
    reading_.reset();
}

void OutlinePanel::clear() {
    stop_reading();
    ++serial_;
    model_->set_outline({});
    setCurrentWidget(empty_note);
}

void OutlinePanel::show_document(const QString& path, engine::Secret password,
                                 std::shared_ptr<const std::vector<int>> numbers) {
    stop_reading();
    const quint64 serial = ++serial_;
    reading_ = std::make_shared<Reading>();
    // The thread takes its own deep copy of the path: nothing of the caller's is shared with it.
    QString own_path(path.data(), path.size());
    reader_ = std::thread([this, serial, path = std::move(own_path), password = std::move(password),
                           shared = reading_, numbers = std::move(numbers)]() mutable {
        engine::WorkProgress work;
        work.cancel = &shared->opening;
        const engine::WorkScope scope(work);
        const engine::ReadingOnly reading;
        engine::Outline outline;
        try {
            // The panel's own copy: its MuPDF objects live and go on this thread.
            engine::Document doc = engine::Document::open(path);
            if (doc.needs_password())
                doc.authenticate(password);
            password = engine::Secret();
            if (numbers)
                doc.take_pages(*numbers);
            engine::OutlineLimits limits;
            limits.stop = &shared->stop;
            outline = engine::read_outline(doc, limits);
        } catch (const std::exception&) {
            // A document whose outline cannot be read shows none; the pages are still there.
        }
        const std::lock_guard hold(shared->handing);
        if (shared->stop.load())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, serial, outline = std::move(outline)]() mutable { take(serial, std::move(outline)); },
            Qt::QueuedConnection);
    });
}

void OutlinePanel::take(quint64 serial, engine::Outline outline) {
    if (serial != serial_)
        return;
    // It has handed the outline over: it is ending.
    retire_thread(std::move(reader_));
    reading_.reset();
    const bool wanted = outline.shown_at_open;
    model_->set_outline(std::move(outline));
    const std::vector<engine::OutlineEntry>& entries = model_->outline().entries;
    if (entries.size() <= EXPANDED_AT_MOST)
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].open)
                tree->setExpanded(model_->index_of(int(i)), true);
    setCurrentWidget(entries.empty() ? static_cast<QWidget*>(empty_note) : tree);
    emit outline_shown(wanted);
}

int OutlinePanel::selected_entry() const {
    const QModelIndex current = tree->currentIndex();
    return model_->entry(current) ? int(current.internalId()) : -1;
}

const engine::Outline& OutlinePanel::outline() const {
    return model_->outline();
}

} // namespace view
