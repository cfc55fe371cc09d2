#include "view/page_reader.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/work_progress.h"
#include "view/retired_threads.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace view {

// What the reader's thread shares with the reader, kept alive by the thread after the reader.
struct PageReader::Shared {
    Read read;
    std::mutex lock;
    std::condition_variable wake;
    std::vector<int> wanted;
    bool stop = false;
    // Stops the opening of the reader's copy of a document left for another.
    engine::CancelSwitch opening;

    // Runs `handover` under the lock unless the reader has been let go; false once it has.
    bool hand_over(const Handover& handover) {
        const std::lock_guard hold(lock);
        if (stop)
            return false;
        if (handover)
            handover();
        return true;
    }

    void run(QString path, engine::Secret password, std::shared_ptr<const std::vector<int>> numbers) {
        // The document, and every MuPDF object of it, lives and goes on this thread.
        std::optional<engine::Document> doc;
        engine::WorkProgress work;
        work.cancel = &opening;
        const engine::WorkScope scope(work);
        const engine::ReadingOnly reading;
        try {
            doc.emplace(engine::Document::open(path));
            if (doc->needs_password())
                doc->authenticate(password);
            password = engine::Secret();
            if (numbers)
                doc->take_pages(*numbers);
            doc->page_count();
        } catch (const std::exception&) {
            // A document the view could open and this copy cannot: its pages simply have nothing
            // to read.
            doc.reset();
        }
        const engine::Document* opened = doc ? &*doc : nullptr;
        if (!hand_over(read(opened, -1)))
            return;
        while (true) {
            int page = -1;
            {
                std::unique_lock hold(lock);
                wake.wait(hold, [&] { return stop || !wanted.empty(); });
                if (stop)
                    return;
                page = wanted.front();
                wanted.erase(wanted.begin());
            }
            if (!hand_over(read(opened, page)))
                return;
        }
    }
};

PageReader::PageReader(const QString& path, engine::Secret password, Read read,
                       std::shared_ptr<const std::vector<int>> numbers)
    : shared_(std::make_shared<Shared>()) {
    shared_->read = std::move(read);
    // The thread takes its own deep copy of the path: nothing of the caller's is shared with it.
    QString own_path(path.data(), path.size());
    thread_ = std::thread([shared = shared_, own_path = std::move(own_path), password = std::move(password),
                           numbers = std::move(numbers)]() mutable {
        shared->run(std::move(own_path), std::move(password), std::move(numbers));
    });
}

PageReader::~PageReader() {
    {
        const std::lock_guard hold(shared_->lock);
        shared_->stop = true;
        shared_->wanted.clear();
        // Told while the lock is held, so the thread cannot end and take the shared state with it
        // while it is being told.
        shared_->wake.notify_all();
    }
    shared_->opening.cancel();
    retire_thread(std::move(thread_));
}

void PageReader::want(std::vector<int> pages) {
    const std::lock_guard hold(shared_->lock);
    shared_->wanted = std::move(pages);
    shared_->wake.notify_all();
}

} // namespace view
