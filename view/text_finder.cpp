#include "view/text_finder.h"

#include "engine/error_details.h"

#include <mutex>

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

TextFinder::TextFinder(const QString& path, engine::Secret password, const QString& needle, Deliver deliver,
                       int first_page)
    : session_(std::make_unique<engine::TextHitSession>()), path_(path), password_(std::move(password)),
      needle_(needle), deliver_(std::move(deliver)), first_page_(first_page) {
    thread_ = std::thread([this] { run(); });
}

TextFinder::~TextFinder() {
    {
        // The thread drops its session when it ends; until then the session can be cancelled.
        const std::lock_guard<std::mutex> lock(session_lock_);
        if (session_)
            session_->cancel();
    }
    if (thread_.joinable())
        thread_.join();
}

void TextFinder::run() {
    try {
        session_->open(path_, password_);
    } catch (const std::exception& e) {
        password_.clear();
        if (!session_->cancelled())
            deliver_(PageResult{-1, {}, error_details(e), true});
        drop_session();
        return;
    }
    password_.clear();

    const int pages = session_->page_count();
    const int first = first_page_ >= 0 && first_page_ < pages ? first_page_ : 0;
    for (int searched = 0; searched < pages && !session_->cancelled(); ++searched) {
        const int page = (first + searched) % pages;
        before_page(needle_, page, [this] { return session_->cancelled(); });
        PageResult result{page, {}, {}, searched + 1 == pages};
        try {
            result.hits = session_->hits(page, needle_);
        } catch (const std::exception& e) {
            // A page that cannot be read holds no place; the other pages are still searched.
            result.error = error_details(e);
        }
        if (session_->cancelled())
            break;
        // A long document takes a while to drop: it goes before the last page is told, so the
        // owner, which lets the finder go once the search is over, never waits for it.
        if (result.last)
            drop_session();
        deliver_(std::move(result));
    }
    if (pages == 0 && !session_->cancelled())
        deliver_(PageResult{0, {}, {}, true});
    drop_session();
}

void TextFinder::drop_session() {
    // The session's MuPDF objects go on the thread that used them.
    const std::lock_guard<std::mutex> lock(session_lock_);
    session_.reset();
}
