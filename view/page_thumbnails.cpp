#include "view/page_thumbnails.h"

#include "engine/document.h"
#include "view/render_worker.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The device pixels of the images kept: 400 images of the box's size at a ratio of 1; the
// entries in view are far fewer.
constexpr qint64 KEPT_PIXELS = 400LL * 96 * 96;
constexpr int TEXT_HEIGHT = 24;
constexpr int MARGIN = 6;
} // namespace

PageThumbnails::PageThumbnails(QAbstractItemView& list) : QStyledItemDelegate(&list), list_(list) {
    list.setItemDelegate(this);
}

PageThumbnails::~PageThumbnails() {
    // A worker still opening a long document, or drawing a hostile page, is not waited for.
    RenderWorker::retire(std::move(worker_));
}

void PageThumbnails::show_document(const QString& path, const engine::Secret& password,
                                   std::function<QRectF(int)> bounds,
                                   std::shared_ptr<const std::vector<int>> numbers) {
    ++serial_;
    images_.clear();
    pixels_ = 0;
    wanted_.clear();
    bounds_ = std::move(bounds);
    const quint64 serial = serial_;
    RenderWorker::retire(std::move(worker_));
    auto worker = std::make_unique<RenderWorker>(path, password.copy(), [this, serial](RenderedTile tile) {
        QMetaObject::invokeMethod(
            this,
            [this, serial, tile = std::move(tile)]() mutable {
                if (serial == serial_)
                    accept(std::move(tile));
            },
            Qt::QueuedConnection);
    });
    worker->take_pages(std::move(numbers));
    worker->start();
    worker_ = std::move(worker);
    list_.viewport()->update();
}

double PageThumbnails::pixel_ratio() const {
    return set_ratio_ > 0 ? set_ratio_ : list_.devicePixelRatioF();
}

QSize PageThumbnails::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The height is 96 + 24 + 2 * 6 = 132 pixels.
    return QSize(120, HEIGHT + TEXT_HEIGHT + 2 * MARGIN);
}

void PageThumbnails::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // The entry's background, selection and text as the list draws them, the text at the bottom.
    QStyleOptionViewItem text_option = option;
    text_option.displayAlignment = Qt::AlignHCenter | Qt::AlignBottom;
    QStyledItemDelegate::paint(painter, text_option, index);

    const QRect box(option.rect.left() + (option.rect.width() - WIDTH) / 2, option.rect.top() + MARGIN, WIDTH,
                    HEIGHT);
    const int row = index.row();
    QSizeF page(WIDTH, HEIGHT);
    if (bounds_) {
        const QRectF b = bounds_(row);
        if (b.width() > 0 && b.height() > 0)
            page = b.size();
    }
    const double fit = std::min(WIDTH / page.width(), HEIGHT / page.height());
    const QSize shown(std::max(1, int(page.width() * fit)), std::max(1, int(page.height() * fit)));
    const QRect frame(box.left() + (WIDTH - shown.width()) / 2, box.top() + (HEIGHT - shown.height()) / 2,
                      shown.width(), shown.height());
    painter->save();
    painter->fillRect(frame, Qt::white);
    const auto found = images_.constFind(row);
    if (found != images_.constEnd())
        painter->drawImage(frame, *found);
    // An image of another ratio (the list moved to another screen) stands in until it is drawn anew.
    if (found == images_.constEnd() || found->devicePixelRatio() != pixel_ratio())
        want(row);
    painter->setPen(QColor("#d1d5db"));
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    painter->restore();
}

void PageThumbnails::want(int row) const {
    if (!worker_ || !bounds_)
        return;
    wanted_.push_back(row);
    if (!asking_) {
        asking_ = true;
        // Once the whole view is painted: the worker gets what is in view now, and nothing else.
        QMetaObject::invokeMethod(const_cast<PageThumbnails*>(this), &PageThumbnails::ask,
                                  Qt::QueuedConnection);
    }
}

void PageThumbnails::ask() {
    asking_ = false;
    if (!worker_ || !bounds_)
        return;
    std::sort(wanted_.begin(), wanted_.end());
    wanted_.erase(std::unique(wanted_.begin(), wanted_.end()), wanted_.end());
    std::vector<TileRequest> requests;
    for (int row : wanted_) {
        const QRectF page = bounds_(row);
        if (page.width() <= 0 || page.height() <= 0)
            continue;
        const double scale = std::min(WIDTH / page.width(), HEIGHT / page.height()) * pixel_ratio();
        const QSize size = engine::raster_size(page, scale);
        requests.push_back(TileRequest{serial_, row, scale, QRect(QPoint(0, 0), size)});
    }
    wanted_.clear();
    worker_->request(std::move(requests));
}

void PageThumbnails::accept(RenderedTile tile) {
    worker_->received(tile.request);
    if (tile.image.isNull())
        return;
    const int row = tile.request.page;
    // Asked at the ratio of the paint that wanted it, which is the list's now but for a move to
    // another screen since; the next paint then asks again.
    tile.image.setDevicePixelRatio(pixel_ratio());
    const auto pixels_of = [](const QImage& image) { return qint64(image.width()) * image.height(); };
    if (const auto old = images_.constFind(row); old != images_.constEnd()) {
        pixels_ -= pixels_of(*old);
        images_.erase(old);
    }
    while (!images_.isEmpty() && pixels_ + pixels_of(tile.image) > KEPT_PIXELS) {
        // The image of the entry farthest from this one goes first.
        int farthest = images_.constBegin().key();
        for (auto it = images_.constBegin(); it != images_.constEnd(); ++it)
            if (std::abs(it.key() - row) > std::abs(farthest - row))
                farthest = it.key();
        pixels_ -= pixels_of(images_.value(farthest));
        images_.remove(farthest);
    }
    pixels_ += pixels_of(tile.image);
    images_.insert(row, tile.image);
    const QModelIndex index = list_.model()->index(row, 0);
    list_.viewport()->update(list_.visualRect(index));
}
