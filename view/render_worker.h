#pragma once

#include "engine/secret.h"
#include "engine/work_budget.h"
#include "view/render_queue.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
class RenderSession;
}

// What the render worker made of one request: the image, or why there is none.
struct RenderedTile {
    TileRequest request;
    QImage image;  // Format_RGB32, the request's area clipped to the page
    QString error; // an Italian sentence when the page could not be drawn
    // The page passed its budget of time or memory (a page made to never end, or to unpack into
    // gigabytes): it is not worth trying again.
    bool too_complex = false;
};

// Draws pages on a thread of its own, from its own open copy of the document, in the order the
// view asks for them. Each result goes to `deliver`, called on the worker's thread; a drawing that
// was cancelled delivers nothing.
class RenderWorker {
public:
    using Deliver = std::function<void(RenderedTile)>;

    // Prepares the worker's MuPDF context (throws engine::Error); nothing runs until start().
    // The password serves only to unlock the worker's copy and is let go (wiped) once it has. Each
    // page's reading and each tile's drawing are bounded by `page_budget`.
    RenderWorker(const QString& path, engine::Secret password, Deliver deliver,
                 const engine::WorkBudget& page_budget);
    // The same within RenderSession::default_page_budget().
    RenderWorker(const QString& path, engine::Secret password, Deliver deliver);
    // Stops the worker, waiting for the tile it may be drawing; retire() a worker that must not
    // be waited for.
    ~RenderWorker();
    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // The object numbers of the pages as the view's copy read them (engine::page_object_numbers),
    // so the worker's copy need not read the page tree again; before start().
    void take_pages(std::shared_ptr<const std::vector<int>> numbers) { numbers_ = std::move(numbers); }
    // Instead, before the view's copy has read the whole tree: `number` is its first page as that
    // copy found it (engine::Document::first_page, 0 for none), which the worker draws as soon as
    // its own copy is open; the other pages wait for pages_read. Before start().
    void take_first_page(int number);
    // The pages, once the view's copy has read them, after take_first_page (the worker's copy
    // reads the tree itself when `numbers` is null or empty); the pages waiting are drawn then.
    void pages_read(std::shared_ptr<const std::vector<int>> numbers);
    // Opens the worker's copy of the document on its thread and starts serving requests.
    void start();
    // What the view wants drawn now, first first; requests no longer wanted are dropped, and the
    // drawing of a page no longer wanted is stopped.
    void request(std::vector<TileRequest> wanted) { queue_.replace(std::move(wanted)); }
    // The view has the result of `request`.
    void received(const TileRequest& request) { queue_.received(request); }

    const RenderQueue& queue() const { return queue_; }

    // Lets `worker` go without waiting for it: it delivers nothing more, its drawing is stopped,
    // and it ends on its own thread, dropping its MuPDF context and document there, then deletes
    // itself. Call on the thread that owns the worker.
    static void retire(std::unique_ptr<RenderWorker> worker);
    // Waits up to `timeout` for every retired worker to end; whether they all have.
    static bool wait_for_retired(std::chrono::milliseconds timeout);

private:
    void run();
    // Takes the pages pages_read handed over, once; an Italian sentence when they cannot be.
    void take_read_pages(QString& failure);
    bool pages_taken_ = false; // by the worker's thread
    void deliver(RenderedTile tile);

    std::unique_ptr<engine::RenderSession> session_;
    QString path_;
    engine::Secret password_;
    std::shared_ptr<const std::vector<int>> numbers_;
    bool first_only_ = false; // opened from the first page alone (take_first_page)
    int first_ = 0;
    // What pages_read handed over, taken by the worker's thread before its next drawing.
    std::mutex pages_mutex_;
    bool pages_ready_ = false;
    std::shared_ptr<const std::vector<int>> read_numbers_;
    std::mutex deliver_mutex_;
    Deliver deliver_;
    RenderQueue queue_;
    std::mutex life_mutex_;
    bool finished_ = false; // run() has let go of everything but the object itself
    bool retired_ = false;  // run() deletes the object when it ends
    std::thread thread_;
};
