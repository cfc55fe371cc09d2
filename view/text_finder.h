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
// the first page up to it, away from the user-interface thread: a long document on as many
// threads as the machine has cores, each with its own MuPDF context and open copy of the
// document (the page view's copy is not touched). Each page's places go to `deliver` in that
// order, as soon as that page and those before it are searched, called on one of the finder's
// threads, the last result marked. Destroying the finder cancels the search without waiting for
// it: the pages being read stop part-way, its threads end on their own, and nothing more is
// delivered once the destructor returns.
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
    // to unlock the finder's copies and is wiped once they are open.
    TextFinder(const QString& path, engine::Secret password, const QString& needle, Deliver deliver,
               int first_page = 0);
    ~TextFinder();
    TextFinder(const TextFinder&) = delete;
    TextFinder& operator=(const TextFinder&) = delete;

    // For tests: called on a finder's thread before each page is searched, with the text, the
    // page index and whether the search has been cancelled, so a test can hold a search at a page
    // it chooses until it is. Null for none.
    using BeforePage =
        std::function<void(const QString& needle, int page, const std::function<bool()>& cancelled)>;
    static void set_before_page(BeforePage hook);

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared, std::unique_ptr<engine::TextHitSession> session);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
