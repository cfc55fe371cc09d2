#include "view/pdf_viewer.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/kept_page_tree.h"
#include "engine/page_lookup.h"
#include "engine/render_session.h"
#include "engine/selectable_text.h"
#include "engine/signature_fields.h"
#include "view/device_area.h"
#include "view/off_thread.h"
#include "view/page_link_reader.h"
#include "view/page_measurer.h"
#include "view/render_worker.h"
#include "view/text_selector.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

// Pages are drawn in tiles of at most this many pixels a side, so a poster at a high zoom costs
// only the tiles near the viewport.
constexpr int TILE = 1024;
// Tiles within one viewport height above or below the view are drawn ahead of time, and within
// half a viewport width to the sides; images further than two viewports away are dropped.
constexpr int AHEAD_VIEWPORTS = 1;
constexpr int KEEP_VIEWPORTS = 2;
// Measuring every page costs MuPDF about 5 µs a page; a document longer than this shows its first
// page first and is measured once that page is painted.
constexpr int MEASURED_AT_OPEN = 3000;
// Measured in any case this long after opening, should the first page never come.
constexpr int MEASURE_LATEST_MS = 250;

// An interval of the column, from `first` to one before `last`.
struct Span {
    qint64 first = 0;
    qint64 last = 0;
};

// The part of a span that falls on an image whose edge is at `origin` and `length` long, in the
// image's pixels.
Span on_image(Span s, qint64 origin, int length) {
    return Span{std::clamp<qint64>(s.first - origin, 0, length),
                std::clamp<qint64>(s.last - origin, 0, length)};
}

QRect area_of(Span x, Span y) {
    return QRect(int(x.first), int(y.first), int(x.last - x.first), int(y.last - y.first));
}

} // namespace

namespace {

// A test's hook on the opening thread between the first page and the whole tree.
std::mutex before_tree_lock;
std::function<void()> before_tree_hook;

void before_tree_reading() {
    std::function<void()> hook;
    {
        const std::lock_guard lock(before_tree_lock);
        hook = before_tree_hook;
    }
    if (hook)
        hook();
}

} // namespace

void PDFViewer::set_before_tree_reading(std::function<void()> hook) {
    const std::lock_guard lock(before_tree_lock);
    before_tree_hook = std::move(hook);
}

// What the view showed before the first page of a document being opened took its place.
struct PDFViewer::Shown {
    std::unique_ptr<RenderWorker> worker;
    bool open = false;
    bool copy_allowed = true;
    std::shared_ptr<const std::vector<int>> numbers;
    std::optional<bool> holds_signature;
    std::vector<QRectF> bounds;
    QString path;
    std::map<int, PageLabel> labels;
    quint64 document_serial = 0;
    qint64 y = 0;
    int x = 0;
};

namespace {

// Handed from the opening thread to the view once the first page is known.
struct FirstPageNews {
    std::mutex lock;
    std::optional<engine::FirstPage> first;
    bool wanted = true; // the opening is still waiting
};

} // namespace

PDFViewer::PDFViewer(QWidget* parent)
    : QScrollArea(parent), page_budget_(engine::RenderSession::default_page_budget()) {
    setWidgetResizable(true);
    // No widget scrolls here: the view paints the pages in view itself, from the column's
    // geometry, since a widget cannot be taller than 16,777,215 pixels and a widget per page
    // costs memory and layout work for every page of a long document.
    setStyleSheet("QScrollArea { background:#e5e7eb; color:#111827; border:0; }");
    // A click in the view gives it the keys of a reader; the pointer shows a link under it.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    geometry_timer_ = new QTimer(this);
    geometry_timer_->setSingleShot(true);
    connect(geometry_timer_, &QTimer::timeout, this, &PDFViewer::complete_geometry);
}

PDFViewer::~PDFViewer() {
    // The worker and the measurer deliver to this view: they stop delivering before anything else
    // goes. The worker is not waited for, since a hostile page may keep it drawing.
    link_reader_.reset();
    text_.reset();
    if (before_first_)
        RenderWorker::retire(std::move(before_first_->worker));
    RenderWorker::retire(std::move(worker_));
    measurer_.reset();
}

void PDFViewer::load_pdf(const QString& path, const engine::Secret& password) {
    open_document(path, password, false);
}

void PDFViewer::reload_pdf(const QString& path, const engine::Secret& password) {
    open_document(path, password, true);
}

std::unique_ptr<RenderWorker> PDFViewer::new_worker(const QString& path, const engine::Secret& password) {
    return std::make_unique<RenderWorker>(
        path, password.copy(),
        [this](RenderedTile tile) {
            QMetaObject::invokeMethod(
                this, [this, tile = std::move(tile)]() mutable { accept(std::move(tile)); },
                Qt::QueuedConnection);
        },
        page_budget_);
}

void PDFViewer::open_document(const QString& path, const engine::Secret& password, bool keep_place) {
    // Opening reads the page tree, and measuring a long document takes a while: both run on a
    // thread of their own, so the window goes on painting meanwhile. A new document's first page
    // is shown as soon as it is found, drawn by the worker's copy while the view's copy reads the
    // rest of the tree; a new version of the one on show stays as it was until it is all read.
    // While the document on show is still being measured, its measuring is not interrupted.
    const bool first_early = !keep_place && !geometry_pending_;
    int count = 0;
    std::vector<QRectF> bounds;
    bool copyable = true;
    auto numbers = std::make_shared<std::vector<int>>();
    std::optional<bool> holds_signature;
    auto news = std::make_shared<FirstPageNews>();
    // A new version of the document on show that only appends an update leaving its page tree as
    // it was takes the pages of the reading on show instead of reading its tree again.
    const std::shared_ptr<const std::vector<int>> shown_numbers = keep_place ? page_numbers_ : nullptr;
    const QString shown_path = current_path_;
    // Events are handled while it waits: the document on show is not measured meanwhile, since
    // the page count it would announce may be replaced at once.
    loading_ = true;
    try {
        view::wait_off_thread(this, [&] {
            // The view's copy only reads: its page tree is read without loading every object.
            const engine::ReadingOnly reading;
            engine::Document opened = engine::Document::open(path);
            if (opened.needs_password() && !password.empty())
                opened.authenticate(password);
            if (first_early) {
                // A protected document that is still locked throws PasswordRequired here.
                std::optional<engine::FirstPage> first = opened.first_page();
                if (first) {
                    {
                        const std::lock_guard lock(news->lock);
                        news->first = first;
                    }
                    QMetaObject::invokeMethod(
                        this,
                        [this, news, path, &password] {
                            std::optional<engine::FirstPage> found;
                            {
                                const std::lock_guard lock(news->lock);
                                if (!news->wanted)
                                    return;
                                found = news->first;
                            }
                            show_first_page(path, password, *found);
                        },
                        Qt::QueuedConnection);
                    before_tree_reading();
                }
            }
            if (shown_numbers && engine::update_keeps_page_tree(opened, path, shown_path, *shown_numbers))
                opened.take_pages(*shown_numbers);
            // A protected document that is still locked throws PasswordRequired here.
            count = opened.page_count();
            copyable = engine::copy_allowed(opened);
            *numbers = engine::page_object_numbers(opened);
            try {
                // Every edit asks before it breaks a signature: known from this one reading.
                holds_signature = engine::has_signed_signature(opened);
            } catch (const engine::Error&) {
                // Not known: the edit finds out for itself.
            }
            bounds = count > MEASURED_AT_OPEN
                         ? std::vector<QRectF>(size_t(count), engine::page_bounds_of(opened, 0))
                         : opened.page_bounds();
        });
    } catch (...) {
        {
            const std::lock_guard lock(news->lock);
            news->wanted = false;
        }
        put_back_shown();
        loading_ = false;
        if (geometry_pending_)
            geometry_timer_->start(0);
        throw;
    }
    {
        const std::lock_guard lock(news->lock);
        news->wanted = false;
    }
    loading_ = false;
    const bool measure_later = count > MEASURED_AT_OPEN;
    const bool shown_first = first_only_;
    std::optional<engine::FirstPage> first;
    {
        const std::lock_guard lock(news->lock);
        first = news->first;
    }
    const Place place = keep_place ? place_in_view() : Place{};
    const int x = keep_place ? horizontalScrollBar()->value() : 0;
    if (shown_first) {
        // The worker drawing the first page goes on with the rest; the document it replaced goes.
        first_only_ = false;
        RenderWorker::retire(std::move(before_first_->worker));
        before_first_.reset();
        worker_->pages_read(numbers);
    } else {
        // The worker opens its own copy, on its own thread.
        auto worker = new_worker(path, password);
        worker->take_pages(numbers);
        worker->start();
        // Only a document that opened and could be measured replaces the one on show, so a failed
        // load leaves the previous document and its pages in place.
        // The old worker may be busy with a page that never ends: it is let go, not waited for.
        RenderWorker::retire(std::exchange(worker_, std::move(worker)));
        labels_.clear();
        ++document_serial_;
    }
    open_ = true;
    copy_allowed_ = copyable;
    page_numbers_ = numbers;
    signed_ = holds_signature;
    const PageColumn before = column_;
    bounds_ = std::move(bounds);
    current_path_ = path;
    geometry_pending_ = measure_later;
    measured_.reset();
    measurer_.reset();
    if (measure_later) {
        const quint64 serial = document_serial_;
        measurer_ = std::make_unique<PageMeasurer>(
            path, password.copy(),
            [this, serial](std::vector<QRectF> all) {
                QMetaObject::invokeMethod(
                    this,
                    [this, serial, all = std::move(all)]() mutable { take_measured(serial, std::move(all)); },
                    Qt::QueuedConnection);
            },
            numbers);
        geometry_timer_->start(MEASURE_LATEST_MS);
    } else {
        geometry_timer_->stop();
    }

    start_link_reader(path, password);
    start_text_selection(path, password);

    build_column();
    if (shown_first) {
        // The first page stays as drawn when the whole reading begins with it at the size it was
        // shown at; the pages after it are laid out anew.
        const bool same_first = !numbers->empty() && first && numbers->front() == first->number;
        for (auto it = labels_.begin(); it != labels_.end();) {
            const int i = it->first;
            if (!same_first || i >= column_.count() || before.image_size(i) != column_.image_size(i))
                it = labels_.erase(it);
            else
                ++it;
        }
    }
    show_at(y_of(place), x);
    emit document_shown(keep_place);
}

void PDFViewer::show_first_page(const QString& path, const engine::Secret& password,
                                const engine::FirstPage& first) {
    // Called from the event loop: a worker that cannot be prepared leaves the first page to the
    // end of the reading.
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<Shown> shown;
    try {
        worker = new_worker(path, password);
        shown = std::make_unique<Shown>();
        shown->bounds.reserve(size_t(first.claimed_pages));
    } catch (const std::exception&) {
        return;
    }
    shown->y = scroll_position();
    shown->x = horizontalScrollBar()->value();
    worker->take_first_page(first.number);
    worker->start();
    shown->worker = std::exchange(worker_, std::move(worker));
    shown->open = std::exchange(open_, true);
    shown->copy_allowed = copy_allowed_;
    shown->numbers = std::exchange(page_numbers_, nullptr);
    shown->holds_signature = std::exchange(signed_, std::nullopt);
    std::swap(shown->bounds, bounds_);
    bounds_.assign(size_t(first.claimed_pages), first.bounds);
    shown->path = std::exchange(current_path_, path);
    shown->labels = std::exchange(labels_, {});
    shown->document_serial = document_serial_++;
    before_first_ = std::move(shown);
    first_only_ = true;
    build_column();
    show_at(0, 0);
}

void PDFViewer::put_back_shown() {
    if (!first_only_)
        return;
    first_only_ = false;
    std::unique_ptr<Shown> shown = std::move(before_first_);
    RenderWorker::retire(std::exchange(worker_, std::move(shown->worker)));
    open_ = shown->open;
    copy_allowed_ = shown->copy_allowed;
    page_numbers_ = std::move(shown->numbers);
    signed_ = shown->holds_signature;
    bounds_ = std::move(shown->bounds);
    current_path_ = std::move(shown->path);
    labels_ = std::move(shown->labels);
    document_serial_ = shown->document_serial;
    build_column();
    show_at(shown->y, shown->x);
}

void PDFViewer::take_measured(quint64 serial, std::vector<QRectF> bounds) {
    if (serial != document_serial_ || !geometry_pending_)
        return;
    measured_ = std::move(bounds);
    if (measure_now_)
        complete_geometry();
}

PDFViewer::Place PDFViewer::place_in_view() const {
    if (column_.count() == 0)
        return {};
    const qint64 y = scroll_position();
    // Above the first page (the column's top margin): the very top, not the first page's top,
    // so the view does not move down by the margin when it shows the document again.
    if (y < column_.top(0))
        return {};
    const int page = std::min(column_.first_ending_below(y), column_.count() - 1);
    return Place{page,
                 std::clamp(double(y - column_.top(page)) / column_.label_size(page).height(), 0.0, 1.0)};
}

qint64 PDFViewer::y_of(const Place& place) const {
    if (place.page < 0 || column_.count() == 0)
        return 0;
    const int page = std::min(place.page, column_.count() - 1);
    return column_.top(page) + std::llround(place.fraction * column_.label_size(page).height());
}

void PDFViewer::complete_geometry() {
    if (!geometry_pending_ || !open_ || loading_)
        return;
    if (!measured_) {
        // Still being measured: the sizes are shown as soon as they are known.
        measure_now_ = true;
        return;
    }
    geometry_pending_ = false;
    measure_now_ = false;
    geometry_timer_->stop();
    std::vector<QRectF> bounds = std::move(*measured_);
    measured_.reset();
    if (bounds.empty())
        // The first page's size stands for the pages that cannot be measured.
        return;
    const Place place = place_in_view();
    const int x = horizontalScrollBar()->value();
    const bool count_changed = bounds.size() != bounds_.size();
    const PageColumn before = column_;
    bounds_ = std::move(bounds);
    build_column();
    // Images of a page whose size was only assumed may be of the wrong size.
    for (auto it = labels_.begin(); it != labels_.end();) {
        const int i = it->first;
        if (i >= column_.count() || before.image_size(i) != column_.image_size(i))
            it = labels_.erase(it);
        else
            ++it;
    }
    show_at(y_of(place), x);
    if (count_changed)
        emit page_count_changed();
}

bool PDFViewer::view_drawn() const {
    const qint64 top = scroll_position();
    for (int i = column_.first_ending_below(top);
         i < column_.count() && column_.top(i) < top + viewport()->height(); ++i) {
        const auto found = labels_.find(i);
        if (found != labels_.end() && !found->second.error().isEmpty())
            continue;
        const QRect label = label_rect_in_viewport(i);
        const QRect image = label.adjusted(PageColumn::IMAGE_OFFSET, PageColumn::IMAGE_OFFSET,
                                           -PageColumn::IMAGE_OFFSET, -PageColumn::IMAGE_OFFSET);
        if (image.intersects(viewport()->rect()) && !page_drawn(i))
            return false;
    }
    return true;
}

void PDFViewer::close_document() {
    link_reader_.reset();
    links_.clear();
    text_.reset();
    copy_allowed_ = true;
    clear_selection();
    RenderWorker::retire(std::move(worker_));
    measurer_.reset();
    measured_.reset();
    page_numbers_.reset();
    signed_.reset();
    ++document_serial_;
    geometry_pending_ = false;
    measure_now_ = false;
    geometry_timer_->stop();
    labels_.clear();
    open_ = false;
    bounds_.clear();
    current_path_.clear();
    column_ = PageColumn();
    update_scroll_bars();
    viewport()->update();
}

int PDFViewer::page_count() const {
    return open_ ? int(bounds_.size()) : 0;
}

void PDFViewer::set_zoom(double z) {
    const double previous = zoom_;
    zoom_ = std::max(MIN_ZOOM, std::min(MAX_ZOOM, z));
    for (auto& [index, label] : labels_)
        label.zoom_changed(previous, ratio_);
    render_pages();
}

double PDFViewer::pixel_ratio() const {
    return set_ratio_ > 0 ? set_ratio_ : devicePixelRatioF();
}

void PDFViewer::set_pixel_ratio(double ratio) {
    set_ratio_ = std::max(0.0, ratio);
    update_pages();
    viewport()->update();
}

void PDFViewer::render_pages() {
    const qint64 y = scroll_position();
    const int x = horizontalScrollBar()->value();
    build_column();
    show_at(y, x);
}

void PDFViewer::build_column() {
    ++serial_;
    const QStyle* s = style();
    const ColumnMetrics metrics{
        s->pixelMetric(QStyle::PM_LayoutLeftMargin), s->pixelMetric(QStyle::PM_LayoutTopMargin),
        s->pixelMetric(QStyle::PM_LayoutRightMargin), s->pixelMetric(QStyle::PM_LayoutBottomMargin),
        s->pixelMetric(QStyle::PM_LayoutVerticalSpacing)};
    column_ = open_ ? PageColumn(bounds_, zoom_, metrics) : PageColumn();
    // Pages that could not be drawn are tried again at the new layout.
    for (auto& [index, label] : labels_)
        label.set_error({});
    update_scroll_bars();
}

void PDFViewer::show_at(qint64 y, int x) {
    verticalScrollBar()->setValue(int(y / unit_));
    horizontalScrollBar()->setValue(x);
    update_pages();
    viewport()->update();
}

void PDFViewer::update_scroll_bars() {
    unit_ = view::scroll_unit(column_.height());
    const int height = viewport()->height();
    const int width = viewport()->width();
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, int(std::max<qint64>(0, (column_.height() - height + unit_ - 1) / unit_)));
    v->setPageStep(std::max(1, height / unit_));
    v->setSingleStep(std::max(1, 20 / unit_));
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, column_.width() - width));
    h->setPageStep(width);
    h->setSingleStep(20);
}

qint64 PDFViewer::scroll_position() const {
    return qint64(verticalScrollBar()->value()) * unit_;
}

int PDFViewer::column_width() const {
    return std::max(viewport()->width(), column_.width());
}

int PDFViewer::page_left(int index) const {
    return column_.left(index, column_width());
}

QRect PDFViewer::label_rect_in_viewport(int index) const {
    // Far pages are kept far, short of where an int would overflow.
    const qint64 y = std::clamp<qint64>(column_.top(index) - scroll_position(), -(1 << 30), 1 << 30);
    return QRect(QPoint(page_left(index) - horizontalScrollBar()->value(), int(y)),
                 column_.label_size(index));
}

void PDFViewer::goto_page(int index) {
    if (index < 0 || index >= page_count())
        return;
    verticalScrollBar()->setValue(int(std::min<qint64>(column_.top(index) / unit_, INT_MAX)));
}

bool PDFViewer::viewportEvent(QEvent* event) {
    if (link_event(event))
        return true;
    if (selection_event(event))
        return true;
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        update_scroll_bars();
        schedule_update();
    }
    return QScrollArea::viewportEvent(event);
}

void PDFViewer::scrollContentsBy(int dx, int dy) {
    const QSize size = viewport()->size();
    if (unit_ == 1 && std::abs(dx) < size.width() && std::abs(dy) < size.height())
        viewport()->scroll(dx, dy);
    else
        viewport()->update();
    schedule_update();
}

// Scrolling and resizing come in bursts; one pass after the burst handles what is then in view.
void PDFViewer::schedule_update() {
    if (update_queued_)
        return;
    update_queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            update_queued_ = false;
            update_pages();
        },
        Qt::QueuedConnection);
}

void PDFViewer::update_pages() {
    if (column_.count() == 0 || !worker_) {
        labels_.clear();
        links_.clear();
        return;
    }
    // A window moved to a screen of another ratio: what was drawn stands in until it is drawn
    // anew, and what was asked at the old ratio is not wanted.
    const double ratio = pixel_ratio();
    if (ratio != ratio_) {
        for (auto& [index, label] : labels_)
            label.zoom_changed(zoom_, ratio_);
        ratio_ = ratio;
        ++serial_;
    }
    const qint64 top = scroll_position();
    const int height = std::max(1, viewport()->height());
    const int width = std::max(1, viewport()->width());
    const int left = horizontalScrollBar()->value();
    const Span view_y{top, top + height};
    const Span view_x{left, left + width};
    const Span draw_y{top - AHEAD_VIEWPORTS * height, top + height + AHEAD_VIEWPORTS * height};
    const Span draw_x{left - width / 2, left + width + width / 2};
    const Span keep_y{top - KEEP_VIEWPORTS * height, top + height + KEEP_VIEWPORTS * height};
    const Span keep_x{left - width, left + 2 * width};

    // Images far from the viewport go first, so their memory is free before new ones come.
    const int keep_first = column_.first_ending_below(keep_y.first);
    const int keep_last = column_.first_ending_below(keep_y.last); // may be past the end
    for (auto it = labels_.begin(); it != labels_.end();) {
        const int i = it->first;
        if (i < keep_first || i > keep_last || column_.top(i) >= keep_y.last) {
            it = labels_.erase(it);
            continue;
        }
        const qint64 image_top = column_.top(i) + PageColumn::IMAGE_OFFSET;
        const int image_left = page_left(i) + PageColumn::IMAGE_OFFSET;
        const QSize image = column_.image_size(i);
        it->second.keep_only(
            area_of(on_image(keep_x, image_left, image.width()), on_image(keep_y, image_top, image.height())),
            zoom_);
        ++it;
    }

    // What to draw, the tiles in view first, then the nearest ahead.
    struct Wanted {
        qint64 distance;
        TileRequest request;
    };
    std::vector<Wanted> wanted;
    for (int i = column_.first_ending_below(draw_y.first);
         i < column_.count() && column_.top(i) < draw_y.last; ++i) {
        const qint64 image_top = column_.top(i) + PageColumn::IMAGE_OFFSET;
        const int image_left = page_left(i) + PageColumn::IMAGE_OFFSET;
        const QSize image = column_.image_size(i);
        const QRect draw =
            area_of(on_image(draw_x, image_left, image.width()), on_image(draw_y, image_top, image.height()));
        const QRect in_view =
            area_of(on_image(view_x, image_left, image.width()), on_image(view_y, image_top, image.height()));
        if (draw.isEmpty())
            continue;
        PageLabel& label = labels_.try_emplace(i, i).first->second;
        if (!label.error().isEmpty())
            continue;
        // The page's raster at the screen's pixels, whose areas the worker draws.
        const QSize device = ratio_ == 1 ? image : engine::raster_size(bounds_[size_t(i)], zoom_ * ratio_);
        for (int ty = draw.top() / TILE * TILE; ty <= draw.bottom(); ty += TILE)
            for (int tx = draw.left() / TILE * TILE; tx <= draw.right(); tx += TILE) {
                const QRect tile = QRect(tx, ty, TILE, TILE) & QRect(QPoint(0, 0), image);
                if (label.has(tile, zoom_, ratio_))
                    continue;
                qint64 distance = 0;
                if (!tile.intersects(in_view)) {
                    // How far the tile lies outside the view, below before above at equal distance.
                    const qint64 tile_top = image_top + tile.top();
                    const qint64 tile_bottom = image_top + tile.bottom() + 1;
                    const qint64 below = std::max<qint64>(0, tile_top - view_y.last);
                    const qint64 above = std::max<qint64>(0, view_y.first - tile_bottom);
                    const qint64 beside =
                        std::max<qint64>(0, std::max<qint64>(image_left + tile.left() - view_x.last,
                                                             view_x.first - (image_left + tile.right() + 1)));
                    distance = 1 + 2 * (std::max(below, above) + beside) + (above > 0 ? 1 : 0);
                }
                wanted.push_back(
                    Wanted{distance, TileRequest{serial_, i, zoom_ * ratio_,
                                                 view::device_area(tile, image, device, ratio_), tile}});
            }
    }
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Wanted& a, const Wanted& b) { return a.distance < b.distance; });
    std::vector<TileRequest> requests;
    requests.reserve(wanted.size());
    for (Wanted& w : wanted)
        requests.push_back(w.request);
    worker_->request(std::move(requests));
    // Until a new document's tree is read, the readers are still those of the one it replaces.
    if (first_only_)
        return;
    update_links();
    update_selectable_text();
}

void PDFViewer::accept(RenderedTile tile) {
    if (worker_)
        worker_->received(tile.request);
    if (tile.request.serial != serial_)
        return;
    const auto found = labels_.find(tile.request.page);
    // The page has left the view meanwhile.
    if (found == labels_.end())
        return;
    if (tile.too_complex) {
        // A page past its budget of time or memory: the rest of the document goes on working.
        found->second.set_error(
            QString("Pagina %1 troppo complessa da disegnare").arg(tile.request.page + 1));
    } else if (!tile.error.isEmpty()) {
        // Drawing happens while scrolling, where no operation is there to report to: the page says
        // so in its own frame and the other pages stay usable.
        found->second.set_error(
            QString("Impossibile mostrare la pagina %1:\n%2").arg(tile.request.page + 1).arg(tile.error));
    } else {
        // A result of this layout is of its zoom and ratio.
        tile.image.setDevicePixelRatio(ratio_);
        found->second.add(PageLabel::Tile{tile.request.shown, zoom_, std::move(tile.image), ratio_});
    }
    viewport()->update(label_rect_in_viewport(tile.request.page) & viewport()->rect());
}

void PDFViewer::paintEvent(QPaintEvent* event) {
    if (column_.count() == 0)
        return;
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const qint64 top = scroll_position();
    for (int i = column_.first_ending_below(top + dirty.top());
         i < column_.count() && column_.top(i) <= top + dirty.bottom(); ++i) {
        const QRect label = label_rect_in_viewport(i);
        const auto found = labels_.find(i);
        if (found != labels_.end())
            found->second.paint(painter, label, zoom_, ratio_);
        else
            PageLabel::paint_frame(painter, label);
        // What is painted over the pages belongs to the document before, until the tree is read.
        if (first_only_)
            continue;
        highlights_.paint(
            painter, i, label.topLeft() + QPoint(PageColumn::IMAGE_OFFSET, PageColumn::IMAGE_OFFSET), zoom_);
        paint_selection(painter, i,
                        label.topLeft() + QPoint(PageColumn::IMAGE_OFFSET, PageColumn::IMAGE_OFFSET));
        if (page_painter_)
            page_painter_(painter, i,
                          label.topLeft() + QPoint(PageColumn::IMAGE_OFFSET, PageColumn::IMAGE_OFFSET),
                          zoom_);
    }
    // A window moved to a screen of another ratio is painted again there: its pages are drawn anew.
    if (pixel_ratio() != ratio_)
        schedule_update();
    // The rest of a long document is measured once what is in view has been painted.
    if (geometry_pending_ && view_drawn())
        geometry_timer_->start(0);
}

QList<int> PDFViewer::pages_with_images() const {
    QList<int> pages;
    for (const auto& [index, label] : labels_)
        if (!label.empty())
            pages.append(index);
    return pages;
}

bool PDFViewer::page_drawn(int index) const {
    if (index < 0 || index >= column_.count())
        return false;
    const QRect label = label_rect_in_viewport(index);
    const QRect image = label.adjusted(PageColumn::IMAGE_OFFSET, PageColumn::IMAGE_OFFSET,
                                       -PageColumn::IMAGE_OFFSET, -PageColumn::IMAGE_OFFSET);
    const QRect visible = (image & viewport()->rect()).translated(-image.topLeft());
    if (visible.isEmpty())
        return false;
    const auto found = labels_.find(index);
    return found != labels_.end() && found->second.covers(visible, zoom_, ratio_);
}

QString PDFViewer::page_message(int index) const {
    const auto found = labels_.find(index);
    return found == labels_.end() ? QString() : found->second.error();
}

qint64 PDFViewer::image_pixels() const {
    qint64 n = 0;
    for (const auto& [index, label] : labels_)
        n += label.pixels();
    return n;
}
