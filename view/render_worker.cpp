#include "view/render_worker.h"

#include "engine/error.h"
#include "engine/error_text.h"
#include "engine/render_session.h"

#include <condition_variable>
#include <new>

namespace {

// Workers retired and still running, so the end of the program can wait for them briefly. Never
// destroyed: a retired worker that is not waited for may end while the program exits, and still
// counts itself out here.
struct Retired {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};
Retired& retired_workers() {
    static Retired* retired = new Retired;
    return *retired;
}

// What a page's frame says of a failure: Italian words, never MuPDF's or the library's English.
QString frame_text(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const engine::Error*>(&failure))
        return engine::brief(*error);
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return engine::kind_text(engine::ErrorKind::OutOfMemory);
    return engine::kind_text(engine::ErrorKind::EngineFailure);
}

} // namespace

RenderWorker::RenderWorker(const QString& path, engine::Secret password, Deliver deliver,
                           const engine::WorkBudget& page_budget)
    : session_(std::make_unique<engine::RenderSession>(page_budget)), path_(path),
      password_(std::move(password)), deliver_(std::move(deliver)) {}

RenderWorker::RenderWorker(const QString& path, engine::Secret password, Deliver deliver)
    : RenderWorker(path, std::move(password), std::move(deliver),
                   engine::RenderSession::default_page_budget()) {}

RenderWorker::~RenderWorker() {
    // Must come before the join: run() leaves its loop only when take() returns nothing.
    queue_.stop();
    if (thread_.joinable())
        thread_.join();
}

void RenderWorker::start() {
    // Assigning over a joinable std::thread would terminate the program, so a second call does
    // nothing.
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

void RenderWorker::take_first_page(int number) {
    first_only_ = true;
    first_ = number;
    // Until the view has read the whole tree, only the first page can be drawn, if any.
    queue_.hold_from(number > 0 ? 1 : 0);
}

void RenderWorker::pages_read(std::shared_ptr<const std::vector<int>> numbers) {
    {
        const std::lock_guard lock(pages_mutex_);
        read_numbers_ = std::move(numbers);
        pages_ready_ = true;
    }
    // Only now: a page taken from the queue from here on finds the pages handed over.
    queue_.hold_from(INT_MAX);
}

void RenderWorker::take_read_pages(QString& failure) {
    if (!first_only_ || pages_taken_)
        return;
    std::shared_ptr<const std::vector<int>> numbers;
    {
        const std::lock_guard lock(pages_mutex_);
        if (!pages_ready_)
            return;
        numbers = std::move(read_numbers_);
    }
    pages_taken_ = true;
    if (!failure.isEmpty())
        return;
    try {
        session_->take_pages(numbers ? *numbers : std::vector<int>{});
    } catch (const std::exception& e) {
        failure = frame_text(e);
    }
}

void RenderWorker::deliver(RenderedTile tile) {
    // Held during the callback, so retire() waits for a delivery under way; the callback must
    // therefore not retire its own worker.
    const std::lock_guard lock(deliver_mutex_);
    if (deliver_)
        deliver_(std::move(tile));
}

void RenderWorker::run() {
    QString failure;
    try {
        if (first_only_)
            session_->open_first(path_, password_, first_);
        else
            session_->open(path_, password_, numbers_ ? *numbers_ : std::vector<int>{});
    } catch (const std::exception& e) {
        failure = frame_text(e);
    }
    password_.clear();

    while (std::optional<TileRequest> request = queue_.take()) {
        take_read_pages(failure);
        if (failure.isEmpty() && !session_->can_draw(request->page)) {
            // The first page this copy could not find alone: asked for again once the pages are read.
            queue_.received(*request);
            continue;
        }
        RenderedTile tile{*request, {}, failure};
        if (failure.isEmpty()) {
            try {
                tile.image =
                    session_->render_area(request->page, request->scale, request->area, queue_.cancel_flag());
            } catch (const engine::Cancelled&) {
                // The view no longer wants the page, or no longer wants this worker.
                queue_.received(*request);
                continue;
            } catch (const engine::OverBudget& e) {
                tile.error = QString::fromUtf8(e.what());
                tile.too_complex = true;
            } catch (const engine::Error& e) {
                tile.error = frame_text(e);
                tile.too_complex = e.kind() == engine::ErrorKind::OutOfMemory;
            } catch (const std::exception& e) {
                tile.error = frame_text(e);
            }
        }
        deliver(std::move(tile));
    }
    // The session's MuPDF objects go on the thread that used them.
    session_.reset();

    bool retired = false;
    {
        const std::lock_guard lock(life_mutex_);
        finished_ = true;
        retired = retired_;
    }
    if (!retired)
        return;
    delete this;
    Retired& retired_now = retired_workers();
    const std::lock_guard lock(retired_now.mutex);
    --retired_now.running;
    retired_now.ended.notify_all();
}

void RenderWorker::retire(std::unique_ptr<RenderWorker> worker) {
    if (!worker)
        return;
    {
        const std::lock_guard lock(worker->deliver_mutex_);
        worker->deliver_ = nullptr;
    }
    worker->queue_.stop();
    {
        const std::lock_guard lock(worker->life_mutex_);
        if (!worker->finished_ && worker->thread_.joinable()) {
            {
                Retired& retired_now = retired_workers();
                const std::lock_guard count(retired_now.mutex);
                ++retired_now.running;
            }
            worker->retired_ = true;
            worker->thread_.detach();
            // From here the worker's own thread deletes it.
            worker.release();
            return;
        }
    }
    // Never started, or done already: nothing to wait for.
    worker.reset();
}

bool RenderWorker::wait_for_retired(std::chrono::milliseconds timeout) {
    Retired& retired_now = retired_workers();
    std::unique_lock lock(retired_now.mutex);
    return retired_now.ended.wait_for(lock, timeout, [&] { return retired_now.running == 0; });
}
