#pragma once
// An open copy of a PDF for drawing its pages away from the user-interface thread.

#include "engine/secret.h"
#include "engine/work_budget.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

#include <memory>

namespace engine {

// Holds a MuPDF context of its own (its own caches) and a document opened with it. Construct it
// on the user-interface thread; from then on it belongs to one other thread at a time, which
// opens, draws and destroys it. Failures throw engine::Error. A session may outlive whoever made
// it; at the very end of the program the drawing of sessions still alive is stopped and waited
// for.
class RenderSession {
public:
    // Reading a page's contents and drawing each area of it are each bounded by `page_budget`.
    explicit RenderSession(const WorkBudget& page_budget = default_page_budget());
    ~RenderSession();
    RenderSession(const RenderSession&) = delete;
    RenderSession& operator=(const RenderSession&) = delete;

    // Opens the PDF at `path`, unlocked with `password` when it is protected (PasswordRequired
    // when that fails). The password is not kept. `numbers`, when given, are the object numbers of
    // the pages as another copy of the same file read them (page_object_numbers): the session
    // takes them instead of reading the page tree again.
    void open(const QString& path, const Secret& password, const std::vector<int>& numbers = {});
    // The same before another copy has read the whole page tree: `first` is the object number of
    // the first page as that copy found it (Document::first_page), or 0 when it found none. Page 0
    // can be drawn at once (with a first page); every other page waits for take_pages.
    void open_first(const QString& path, const Secret& password, int first);
    // The pages, once that copy has read them (open's `numbers`; when empty, the session reads
    // the tree itself). Nothing when they are known already.
    void take_pages(const std::vector<int>& numbers);
    // Whether page `index` can be drawn now: every page once the pages are known, before that
    // page 0 alone when a first page was given.
    bool can_draw(int index) const;

    // The part `area` of page `index` drawn at `scale` pixels per point, where `area` is in the
    // pixels of the whole page's raster (origin at its top-left corner, the size raster_size
    // gives) and is clipped to it. The image is Format_RGB32, which paints without conversion,
    // and MuPDF draws straight into its memory; its pixels are those of the same area of the
    // whole page drawn at once, so neighbouring areas meet without a seam. Raising `cancel`
    // stops the drawing at once (Cancelled); a page past its budget throws OverBudget, and keeps
    // throwing it without being read again.
    QImage render_area(int index, double scale, const QRect& area, const CancelFlag* cancel = nullptr);

    // 20 seconds, and a quarter of the program's memory budget.
    static WorkBudget default_page_budget();

private:
    void open_file(const QString& path, const Secret& password);
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace engine
