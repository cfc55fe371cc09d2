#include "view/text_finder.h"

#include "engine/error_details.h"
#include "view/retired_threads.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>

namespace {
std::mutex hook_lock;
TextFinder::BeforePage before_page_hook;

void before_page(const QString& needle, int page, const std::function<bool()>& cancelled) {
    TextFinder::BeforePage hook;
    {
        const std::lock_guard<std::mutex> lock(hook_lock);
        hook = before_page_hook;
    }
    if (hook)
        hook(needle, page, cancelled);
}
} // namespace

void TextFinder::set_before_page(BeforePage hook) {
    const std::lock_guard<std::mutex> lock(hook_lock);
    before_page_hook = std::move(hook);
}

// What the finder's threads share with the finder, kept alive by them after it.
struct TextFinder::Shared {
    QString path;
    engine::Secret password; // until every copy is open
    QString needle;
    int first_page = 0;

    std::atomic<bool> cancelled{false};
    // The sessions searching now, so that the finder's end can stop their pages part-way.
    std::mutex sessions_lock;
    std::vector<engine::TextHitSession*> sessions;

    int pages = 0;                     // set before any helper starts
    std::atomic<int> next{0};          // the next page to take, in search order
    std::mutex delivering;             // held while results are delivered, in order
    Deliver deliver;                   // null once the finder is gone
    std::map<int, PageResult> waiting; // searched, waiting for those before them
    int next_to_deliver = 0;

    // Registers a session for cancelling; false when the search is cancelled already.
    bool watch(engine::TextHitSession* session) {
        const std::lock_guard lock(sessions_lock);
        if (cancelled.load())
            return false;
        sessions.push_back(session);
        return true;
    }
    void unwatch(engine::TextHitSession* session) {
        const std::lock_guard lock(sessions_lock);
        sessions.erase(std::remove(sessions.begin(), sessions.end(), session), sessions.end());
    }
    void cancel() {
        const std::lock_guard lock(sessions_lock);
        cancelled.store(true);
        for (engine::TextHitSession* session : sessions)
            session->cancel();
    }

    // Hands the result of the page at `order` in the search over, with every result before it
    // that waited for it.
    void deliver_in_order(int order, PageResult result) {
        const std::lock_guard lock(delivering);
        waiting.emplace(order, std::move(result));
        for (auto it = waiting.find(next_to_deliver); it != waiting.end();
             it = waiting.find(next_to_deliver)) {
            PageResult ready = std::move(it->second);
            waiting.erase(it);
            ready.last = next_to_deliver + 1 == pages;
            ++next_to_deliver;
            if (deliver && !cancelled.load())
                deliver(std::move(ready));
        }
    }

    // Searches pages in search order until none are left or the search is cancelled.
    void take_pages(engine::TextHitSession& session) {
        const int first = first_page >= 0 && first_page < pages ? first_page : 0;
        while (!cancelled.load()) {
            const int order = next.fetch_add(1);
            if (order >= pages)
                return;
            const int page = (first + order) % pages;
            before_page(needle, page, [this] { return cancelled.load(); });
            PageResult result{page, {}, {}, false};
            try {
                result.hits = session.hits(page, needle);
            } catch (const std::exception& e) {
                // A page that cannot be read holds no place; the other pages are still searched.
                result.error = error_details(e);
            }
            if (cancelled.load())
                return;
            deliver_in_order(order, std::move(result));
        }
    }
};

namespace {

// Below this many pages for each thread, opening a copy costs more than its share saves.
constexpr int PAGES_PER_THREAD_AT_LEAST = 64;

} // namespace

TextFinder::TextFinder(const QString& path, engine::Secret password, const QString& needle, Deliver deliver,
                       int first_page)
    : shared_(std::make_shared<Shared>()) {
    auto session = std::make_unique<engine::TextHitSession>();
    // The threads take their own deep copies: nothing of the caller's is shared with them.
    shared_->path = QString(path.data(), path.size());
    shared_->password = std::move(password);
    shared_->needle = QString(needle.data(), needle.size());
    shared_->first_page = first_page;
    shared_->deliver = std::move(deliver);
    thread_ = std::thread(
        [shared = shared_, session = std::move(session)]() mutable { run(shared, std::move(session)); });
}

TextFinder::~TextFinder() {
    shared_->cancel();
    {
        // Whatever the callback holds goes with the finder, not with its threads.
        const std::lock_guard lock(shared_->delivering);
        shared_->deliver = nullptr;
    }
    view::retire_thread(std::move(thread_));
}

void TextFinder::run(const std::shared_ptr<Shared>& shared, std::unique_ptr<engine::TextHitSession> session) {
    // Every session, and its MuPDF objects, lives and goes on the thread that uses it.
    if (!shared->watch(session.get()))
        return;
    try {
        session->open(shared->path, shared->password);
    } catch (const std::exception& e) {
        shared->password.clear();
        shared->unwatch(session.get());
        const bool cancelled = session->cancelled();
        session.reset();
        const std::lock_guard lock(shared->delivering);
        if (!cancelled && shared->deliver)
            shared->deliver(PageResult{-1, {}, error_details(e), true});
        return;
    }
    shared->pages = session->page_count();
    if (shared->pages == 0) {
        shared->password.clear();
        shared->unwatch(session.get());
        session.reset();
        const std::lock_guard lock(shared->delivering);
        if (!shared->cancelled.load() && shared->deliver)
            shared->deliver(PageResult{0, {}, {}, true});
        return;
    }

    // Helpers for a long document, each opening its copy with the pages this one read.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int helpers = std::min(cores, shared->pages / PAGES_PER_THREAD_AT_LEAST) - 1;
    std::vector<std::thread> helping;
    if (helpers > 0) {
        const std::vector<int> numbers = session->page_numbers();
        for (int i = 0; i < helpers; ++i) {
            try {
                helping.emplace_back([shared, numbers, password = shared->password.copy()]() mutable {
                    std::unique_ptr<engine::TextHitSession> own;
                    try {
                        own = std::make_unique<engine::TextHitSession>();
                        if (!shared->watch(own.get()))
                            return;
                        own->open(shared->path, password, numbers);
                        password.clear();
                        if (own->page_count() == shared->pages)
                            shared->take_pages(*own);
                    } catch (const std::exception&) {
                        // A copy that cannot be opened leaves its pages to the others.
                    }
                    if (own)
                        shared->unwatch(own.get());
                });
            } catch (const std::system_error&) {
                break; // no more threads: the others search the pages
            }
        }
    }
    shared->password.clear();
    shared->take_pages(*session);
    shared->unwatch(session.get());
    session.reset();
    for (std::thread& helper : helping)
        helper.join();
}
