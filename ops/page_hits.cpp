#include "ops/page_hits.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace ops {

namespace {

// Below this many pages for each thread, opening a copy costs more than its share saves.
constexpr int PAGES_PER_THREAD_AT_LEAST = 64;

// What the searching threads share: the next page to take, the results by page, the first failure.
struct Search {
    explicit Search(const QString& needle, int pages) : text(needle), found(size_t(pages)) {}

    const QString& text;
    std::vector<std::vector<engine::TextHit>> found;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> stopped{false};
    std::mutex lock; // over the sessions and the failure
    std::vector<engine::TextHitSession*> sessions;
    int failed_page = -1;
    std::exception_ptr failure;

    bool watch(engine::TextHitSession* session) {
        const std::lock_guard guard(lock);
        if (stopped.load())
            return false;
        sessions.push_back(session);
        return true;
    }
    void unwatch(engine::TextHitSession* session) {
        const std::lock_guard guard(lock);
        sessions.erase(std::remove(sessions.begin(), sessions.end(), session), sessions.end());
    }
    // Stops every thread, their pages part-way too.
    void stop() {
        const std::lock_guard guard(lock);
        stopped.store(true);
        for (engine::TextHitSession* session : sessions)
            session->cancel();
    }
    // Searches pages until none are left; a page that fails is kept with its failure, and no page
    // after the first failure is needed any more.
    void take_pages(engine::TextHitSession& session, const engine::WorkProgress* progress) {
        const int pages = int(found.size());
        while (!stopped.load()) {
            if (progress)
                progress->check();
            const int page = next.fetch_add(1);
            if (page >= pages)
                return;
            try {
                found[size_t(page)] = session.hits(page, text);
            } catch (...) {
                const std::lock_guard guard(lock);
                if (failed_page < 0 || page < failed_page) {
                    failed_page = page;
                    failure = std::current_exception();
                }
            }
            const int searched = done.fetch_add(1) + 1;
            if (progress)
                progress->step(searched, pages);
        }
    }
};

} // namespace

std::vector<std::vector<engine::TextHit>> find_hits_on_pages(const QString& path,
                                                             const engine::Secret& password,
                                                             const QString& text,
                                                             const engine::WorkProgress& progress) {
    engine::TextHitSession first;
    first.open(path, password);
    const int pages = first.page_count();
    Search search(text, pages);
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int helpers = std::max(0, std::min(cores, pages / PAGES_PER_THREAD_AT_LEAST) - 1);
    // The helpers' copies take the pages as the first one read them, instead of each reading the
    // tree; a reading that is not the file's own tree leaves the work to the first.
    const std::vector<int> numbers = helpers > 0 ? first.page_numbers() : std::vector<int>{};
    std::vector<std::thread> threads;
    const auto help = [&] {
        // Every session, and its MuPDF objects, lives and goes on the thread that uses it.
        engine::TextHitSession session;
        if (!search.watch(&session))
            return;
        try {
            session.open(path, password, numbers);
            if (session.page_count() == pages)
                search.take_pages(session, nullptr);
        } catch (...) {
            // A copy that cannot be opened leaves its pages to the others.
        }
        search.unwatch(&session);
    };
    try {
        if (!numbers.empty())
            for (int i = 0; i < helpers; ++i)
                threads.emplace_back(help);
        search.watch(&first);
        search.take_pages(first, &progress);
        search.unwatch(&first);
    } catch (...) {
        search.unwatch(&first);
        search.stop();
        for (std::thread& thread : threads)
            thread.join();
        throw;
    }
    for (std::thread& thread : threads)
        thread.join();
    progress.check();
    if (search.failure)
        std::rethrow_exception(search.failure);
    return std::move(search.found);
}

} // namespace ops
