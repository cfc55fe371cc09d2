#pragma once

#include "view/render_queue.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace engine {
class RenderSession;
}

// What the render worker made of one request: the image, or why there is none.
struct RenderedTile {
    TileRequest request;
    QImage image;  // Format_RGB32, the request's area clipped to the page
    QString error; // an Italian sentence when the page could not be drawn
};

// Draws pages on a thread of its own, from its own open copy of the document, in the order the
// view asks for them. Each result goes to `deliver`, called on the worker's thread.
class RenderWorker {
public:
    using Deliver = std::function<void(RenderedTile)>;

    // Prepares the worker's MuPDF context (throws engine::Error); nothing runs until start().
    // The password serves only to unlock the worker's copy and is wiped once it has.
    RenderWorker(const QString& path, const QString& password, Deliver deliver);
    // Stops the worker, waiting for the tile it may be drawing.
    ~RenderWorker();
    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // Opens the worker's copy of the document on its thread and starts serving requests.
    void start();
    // What the view wants drawn now, first first; requests no longer wanted are dropped.
    void request(std::vector<TileRequest> wanted) { queue_.replace(std::move(wanted)); }
    // The view has the result of `request`.
    void received(const TileRequest& request) { queue_.received(request); }

    const RenderQueue& queue() const { return queue_; }

private:
    void run();

    std::unique_ptr<engine::RenderSession> session_;
    QString path_;
    QString password_;
    Deliver deliver_;
    RenderQueue queue_;
    std::thread thread_;
};
