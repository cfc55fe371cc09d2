#pragma once
// One search of a document for a text, away from the user-interface thread.

#include "engine/text_hits.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Searches every page of the PDF at a path for a text, from a given page to the last, then from
// the first page up to it, on a thread of its own with its own MuPDF context and open copy of the
// document; the page view's copy is not touched. Each page's places go to `deliver` as soon as
// that page is searched, called on the finder's thread, the last result marked. Destroying the finder cancels
// the search: the page being read stops part-way and nothing more is delivered once the destructor returns.
class TextFinder {
public:
    struct PageResult {
        int page = -1; // -1 when the document could not be opened
        std::vector<engine::TextHit> hits;
        QString error; // the engine's text when the page or document could not be searched
        bool last = false;
    };
    using Deliver = std::function<void(PageResult)>;

    // Prepares the finder's MuPDF context (throws engine::Error) and starts the search at page
    // `first_page` (the first page when the document has no such page). The password serves only
    // to unlock the finder's copy and is wiped once it has.
    TextFinder(const QString& path, engine::Secret password, const QString& needle, Deliver deliver,
               int first_page = 0);
    ~TextFinder();
    TextFinder(const TextFinder&) = delete;
    TextFinder& operator=(const TextFinder&) = delete;

    // For tests: called on the finder's thread before each page is searched, with the text, the
    // page index and whether the search has been cancelled, so a test can hold a search at a page
    // it chooses until it is. Null for none.
    using BeforePage =
        std::function<void(const QString& needle, int page, const std::function<bool()>& cancelled)>;
    static void set_before_page(BeforePage hook);

private:
    void run();
    void drop_session();

    std::unique_ptr<engine::TextHitSession> session_;
    QString path_;
    engine::Secret password_;
    QString needle_;
    Deliver deliver_;
    int first_page_;
    std::mutex session_lock_;
    std::thread thread_;
};
