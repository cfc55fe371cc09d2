#pragma once
// Where a text stands on the pages of a PDF, found away from the user-interface thread.

#include "engine/secret.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace engine {

// One place that holds the text: a box per line it runs over, in points from the top-left corner
// of the page as MuPDF bounds it (its rotation applied), y growing downwards.
struct TextHit {
    QList<QRectF> boxes;
};

// A MuPDF context of its own and a document opened with it, for searching. Construct
// it on the user-interface thread; from then on one other thread at a time opens, searches and
// destroys it, and any thread may cancel() it. Failures throw engine::Error.
class TextHitSession {
public:
    TextHitSession();
    ~TextHitSession();
    TextHitSession(const TextHitSession&) = delete;
    TextHitSession& operator=(const TextHitSession&) = delete;

    // Opens the PDF at `path`, unlocked with `password` when it is protected (PasswordRequired when
    // that fails), its pages numbered as the page view numbers them. The password is not kept.
    void open(const QString& path, const Secret& password);
    // The same for a second session on the same file: its pages are those of page_numbers() of
    // the first, taken by their object numbers instead of reading the page tree again. Reads the
    // tree as open() does when `numbers` is empty.
    void open(const QString& path, const Secret& password, const std::vector<int>& numbers);
    int page_count() const;
    // The object numbers of the pages as this session read them, for another session's open();
    // empty when that reading is not the file's own tree or a page has no number of its own.
    std::vector<int> page_numbers() const;
    // The places on page `index` that hold `needle`, in MuPDF's order (the page's reading order), as
    // MuPDF's page text search finds them with its default options (spacing, and a text that runs
    // across lines), on the page's text and the needle both folded: accents and letter case are
    // ignored in every script ("citta" finds "Città", "È" finds "e"). An empty needle is found
    // nowhere. Once cancel() has been called it gives nothing, stopping the reading of a page
    // part-way.
    std::vector<TextHit> hits(int index, const QString& needle);
    // From any thread: the search stops as soon as it can; every later hits() gives nothing.
    void cancel();
    bool cancelled() const { return cancelled_.load(); }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::atomic<bool> cancelled_{false};
};

} // namespace engine
