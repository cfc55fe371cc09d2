#include "view/text_selector.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/work_budget.h"
#include "view/retired_threads.h"

#include <algorithm>
#include <chrono>

namespace view {

namespace {

// One page's text takes milliseconds; a hostile page stops at this bound, and selects nothing.
engine::WorkBudget selection_budget() {
    return engine::WorkBudget{std::chrono::milliseconds(2000), engine::page_work_budget().memory};
}

} // namespace

TextSelector::TextSelector(const QString& path, engine::Secret password, Deliver deliver,
                           std::shared_ptr<const std::vector<int>> numbers)
    : shared_(std::make_shared<Shared>()) {
    shared_->deliver = std::move(deliver);
    // The thread takes its own deep copy of the path: nothing of the caller's is shared with it.
    QString own_path(path.data(), path.size());
    thread_ = std::thread([shared = shared_, own_path = std::move(own_path), password = std::move(password),
                           numbers = std::move(numbers)]() mutable {
        run(shared, std::move(own_path), std::move(password), std::move(numbers));
    });
}

TextSelector::~TextSelector() {
    {
        const std::lock_guard hold(shared_->lock);
        shared_->stop = true;
        shared_->wanted.reset();
        // Whatever the callback holds goes with the selector, not with its thread.
        shared_->deliver = nullptr;
        // Told while the lock is held, so the thread cannot end and take the shared state with it
        // while it is being told.
        shared_->wake.notify_all();
    }
    retire_thread(std::move(thread_));
}

void TextSelector::select(const TextRequest& request) {
    {
        const std::lock_guard hold(shared_->lock);
        shared_->wanted = request;
        shared_->wake.notify_all();
    }
}

void TextSelector::keep_only(std::vector<int> pages) {
    {
        const std::lock_guard hold(shared_->lock);
        shared_->kept = std::move(pages);
        shared_->wake.notify_all();
    }
}

bool TextSelector::holds(int index) const {
    const std::lock_guard hold(shared_->lock);
    return shared_->held.count(index) != 0;
}

void TextSelector::run(const std::shared_ptr<Shared>& shared, QString path, engine::Secret password,
                       std::shared_ptr<const std::vector<int>> numbers) {
    // The copy, and every MuPDF object of it, lives and goes on this thread.
    const engine::ReadingOnly reading;
    std::unique_ptr<engine::SelectableText> text;
    try {
        text =
            std::make_unique<engine::SelectableText>(path, password, numbers ? *numbers : std::vector<int>{});
    } catch (const std::exception&) {
        // The pages are on show through the render worker's copy: without a copy of its own the
        // view only selects nothing.
    }
    password = engine::Secret();
    while (true) {
        std::optional<TextRequest> request;
        std::optional<std::vector<int>> kept;
        {
            std::unique_lock hold(shared->lock);
            shared->wake.wait(hold, [&] { return shared->stop || shared->wanted || shared->kept; });
            if (shared->stop)
                break;
            request = std::exchange(shared->wanted, std::nullopt);
            kept = std::exchange(shared->kept, std::nullopt);
        }
        if (kept && text)
            text->keep_only(*kept);
        engine::TextSelection selection;
        if (request && text) {
            try {
                selection = request->all
                                ? text->select_all(request->page, selection_budget())
                                : text->select(request->page, request->from, request->to, selection_budget());
            } catch (const std::exception&) {
                // A page whose text cannot be read has nothing to select; it still shows.
            }
        }
        const std::lock_guard hold(shared->lock);
        if (shared->stop)
            break;
        if (kept)
            std::erase_if(shared->held, [&](int page) {
                return std::find(kept->begin(), kept->end(), page) == kept->end();
            });
        if (request) {
            if (text && text->holds(request->page))
                shared->held.insert(request->page);
            shared->deliver(*request, std::move(selection));
        }
    }
}

} // namespace view
