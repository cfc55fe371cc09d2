#pragma once
// The text of the pages under a drag, read and selected away from the user-interface thread.

#include "engine/secret.h"
#include "engine/selectable_text.h"

#include <QPointF>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace view {

// What the view asks of a page's text: the text between two places (points from the page's
// top-left corner), or all of it.
struct TextRequest {
    quint64 serial = 0;
    int page = -1;
    bool all = false;
    QPointF from;
    QPointF to;
};

// Selects text on a thread of its own, with its own open copy of the PDF at a path (a page's text
// is read once, when a selection first touches it; a hostile page stops at a bound). A request
// replaces the one not yet served, so a drag never queues up work; each answer goes to `deliver`,
// called on the selector's thread. Destroying the selector delivers nothing more and never waits:
// its thread ends on its own.
class TextSelector {
public:
    using Deliver = std::function<void(const TextRequest& request, engine::TextSelection selection)>;
    // The password only unlocks the selector's copy.
    // `numbers`, when given, are the pages as the view's copy read them.
    TextSelector(const QString& path, engine::Secret password, Deliver deliver,
                 std::shared_ptr<const std::vector<int>> numbers = nullptr);
    ~TextSelector();
    TextSelector(const TextSelector&) = delete;
    TextSelector& operator=(const TextSelector&) = delete;

    void select(const TextRequest& request);
    // Lets the text of every page but those listed go.
    void keep_only(std::vector<int> pages);
    // Whether page `index`'s text is held now.
    bool holds(int index) const;

private:
    // What the thread shares with the selector, kept alive by the thread after the selector.
    struct Shared {
        Deliver deliver;
        mutable std::mutex lock;
        std::condition_variable wake;
        std::optional<TextRequest> wanted;
        std::optional<std::vector<int>> kept;
        std::set<int> held;
        bool stop = false;
    };
    static void run(const std::shared_ptr<Shared>& shared, QString path, engine::Secret password,
                    std::shared_ptr<const std::vector<int>> numbers);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace view
