#pragma once
// The "Segnalibri" tab beside the page list: the document's outline as a tree.

#include "engine/outline.h"
#include "engine/secret.h"
#include "engine/work_progress.h"

#include <QStackedWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class QLabel;
class QTreeView;

namespace view {

class OutlineModel;

// Shows the outline of the document on show: its entries as a tree, expandable, those the file
// opens shown open; "Nessun segnalibro" for a document without one. The outline is read on a
// thread of its own, from the panel's own open copy of the document; a click on an entry
// announces where it leads.
class OutlinePanel : public QStackedWidget {
    Q_OBJECT
public:
    explicit OutlinePanel(QWidget* parent = nullptr);
    ~OutlinePanel() override;

    // Reads the outline of the PDF at `path` (unlocked with `password`) and shows it once read;
    // the outline shown meanwhile stays. A read under way for another document is stopped.
    // `numbers`, when given, are the pages as the view's copy read them.
    void show_document(const QString& path, engine::Secret password,
                       std::shared_ptr<const std::vector<int>> numbers = nullptr);
    // Shows no outline.
    void clear();

    const engine::Outline& outline() const;
    // The index of the entry selected in the tree (in the outline's list); -1 for none.
    int selected_entry() const;
    QTreeView* tree = nullptr;
    QLabel* empty_note = nullptr;

signals:
    // An outline has been read and shown; `wanted` when the document asks to be read with it.
    void outline_shown(bool wanted);
    void entry_chosen(const engine::LinkTarget& target);
    // An entry was dragged under `parent` (-1: the top level) to `position` among its entries.
    void move_requested(int entry, int parent, int position);

private:
    void stop_reading();
    void take(quint64 serial, engine::Outline outline);

    OutlineModel* model_;
    quint64 serial_ = 0;
    // What a reading thread shares with the panel, kept alive by the thread after the panel.
    struct Reading {
        std::atomic<bool> stop{false};
        // Stops the opening of the panel's copy too, so another document never waits for a
        // long page tree to be read.
        engine::CancelSwitch opening;
        // Held while the outline is handed over, so a panel that stopped the reading gets none.
        std::mutex handing;
    };
    std::shared_ptr<Reading> reading_;
    std::thread reader_;
};

} // namespace view
