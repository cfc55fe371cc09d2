#include "view/render_worker.h"

#include "engine/error.h"
#include "engine/render_session.h"

RenderWorker::RenderWorker(const QString& path, const QString& password, Deliver deliver)
    : session_(std::make_unique<engine::RenderSession>()), path_(path), password_(password),
      deliver_(std::move(deliver)) {}

RenderWorker::~RenderWorker() {
    queue_.stop();
    if (thread_.joinable())
        thread_.join();
    password_.fill(QChar(0));
}

void RenderWorker::start() {
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

void RenderWorker::run() {
    QString failure;
    try {
        session_->open(path_, password_);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    password_.fill(QChar(0));
    password_.clear();

    while (std::optional<TileRequest> request = queue_.take()) {
        RenderedTile tile{*request, {}, failure};
        if (failure.isEmpty()) {
            try {
                tile.image = session_->render_area(request->page, request->scale, request->area);
            } catch (const std::exception& e) {
                tile.error = QString::fromUtf8(e.what());
            }
        }
        deliver_(std::move(tile));
    }
    // The session's MuPDF objects go on the thread that used them.
    session_.reset();
}
