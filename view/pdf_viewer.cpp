#include "view/pdf_viewer.h"

#include "engine/document.h"
#include "engine/error.h"
#include "view/page_label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// Pages within one viewport height above or below the view are drawn ahead of time; labels
// further than three viewport heights away are hidden and their images dropped.
constexpr int DRAW_AHEAD_VIEWPORTS = 1;
constexpr int KEEP_VIEWPORTS = 3;
// A page whose image would pass this many pixels (a poster at a high zoom) is not drawn: its
// raster and pixmap together would take gigabytes.
constexpr qint64 MAX_PAGE_PIXELS = 50'000'000;

} // namespace

PDFViewer::PDFViewer(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    // The column is placed by the view itself rather than by a box layout: Qt's layouts cap their
    // size at 524,287 pixels, which a long document passes, and lay every child out again each
    // time one is shown, which makes building thousands of labels quadratic.
    container_ = new QWidget;
    setWidget(container_);
    setStyleSheet("QScrollArea { background:#e5e7eb; border:0; }");
    // The scroll area fills its widget with the window grey; left clear, the widget shows the
    // background the rule above gives the viewport.
    container_->setAutoFillBackground(false);

    container_->installEventFilter(this);
    viewport()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PDFViewer::schedule_visible_pages);
}

PDFViewer::~PDFViewer() = default;

void PDFViewer::load_pdf(const QString& path, const QString& password) {
    engine::Document opened = engine::Document::open(path);
    if (opened.needs_password() && !password.isEmpty())
        opened.authenticate(password);
    // A protected document throws PasswordRequired here until it is unlocked.
    std::vector<QRectF> bounds = opened.page_bounds();

    // Only a document that opened and could be measured replaces the one on show, so a failed
    // load leaves the previous document and its pages in place.
    doc_ = std::make_unique<engine::Document>(std::move(opened));
    bounds_ = std::move(bounds);
    current_path_ = path;
    render_pages();
}

void PDFViewer::close_document() {
    clear_pages();
    doc_.reset();
    bounds_.clear();
    current_path_.clear();
}

int PDFViewer::page_count() const {
    return doc_ ? int(bounds_.size()) : 0;
}

void PDFViewer::set_zoom(double z) {
    zoom_ = std::max(MIN_ZOOM, std::min(MAX_ZOOM, z));
    render_pages();
}

void PDFViewer::clear_pages() {
    for (PageLabel* label : std::as_const(page_labels_)) {
        // The images go now, not with the deferred deletion, so a zoom never holds the old
        // pages' images and the new ones at once.
        label->clear();
        label->hide();
        label->deleteLater();
    }
    page_labels_.clear();
    bottoms_.clear();
    shown_.clear();
    drawn_.clear();
    failed_.clear();
    placed_width_ = -1;
    container_->setMinimumSize(0, 0);
}

void PDFViewer::render_pages() {
    clear_pages();
    if (!doc_)
        return;
    const int count = int(bounds_.size());
    page_labels_.reserve(count);
    failed_.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        // Labels start hidden: only those near the viewport are ever shown.
        auto* label = new PageLabel(i, container_);
        label->set_image_size(engine::raster_size(bounds_[size_t(i)], zoom_));
        page_labels_.append(label);
    }
    place_pages();
    // Let the scroll area take the column's new size now, so the scroll range and the pages in
    // view are right before this call returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    render_visible_pages();
}

// One column top to bottom with the margins and spacing of a default vertical box layout.
void PDFViewer::place_pages() {
    const QStyle* s = container_->style();
    const int left = s->pixelMetric(QStyle::PM_LayoutLeftMargin);
    const int top = s->pixelMetric(QStyle::PM_LayoutTopMargin);
    const int right = s->pixelMetric(QStyle::PM_LayoutRightMargin);
    const int bottom = s->pixelMetric(QStyle::PM_LayoutBottomMargin);
    const int spacing = s->pixelMetric(QStyle::PM_LayoutVerticalSpacing);

    bottoms_.resize(size_t(page_labels_.size()));
    qint64 y = top;
    int widest = 0;
    for (int i = 0; i < page_labels_.size(); ++i) {
        PageLabel* label = page_labels_[i];
        label->move(label->x(), int(std::min<qint64>(y, QWIDGETSIZE_MAX)));
        y += label->height();
        bottoms_[size_t(i)] = int(std::min<qint64>(y - 1, QWIDGETSIZE_MAX));
        y += spacing;
        widest = std::max(widest, label->width());
    }
    const qint64 height = page_labels_.isEmpty() ? 0 : y - spacing + bottom;
    container_->setMinimumSize(widest + left + right, int(std::min<qint64>(height, QWIDGETSIZE_MAX)));
    center_pages();
}

void PDFViewer::center_pages() {
    const int width = container_->width();
    if (width == placed_width_)
        return;
    placed_width_ = width;
    const QStyle* s = container_->style();
    const int left = s->pixelMetric(QStyle::PM_LayoutLeftMargin);
    const int available = width - left - s->pixelMetric(QStyle::PM_LayoutRightMargin);
    for (PageLabel* label : std::as_const(page_labels_))
        label->move(left + std::max(0, (available - label->width()) / 2), label->y());
}

void PDFViewer::render_one(int index) {
    PageLabel* label = page_labels_.value(index);
    if (!label || !doc_)
        return;
    const QImage image = doc_->render_page(index, zoom_);
    label->setPixmap(QPixmap::fromImage(image));
    label->set_image_size(image.size());
}

void PDFViewer::goto_page(int index) {
    if (index < 0 || index >= page_labels_.size())
        return;
    verticalScrollBar()->setValue(page_labels_[index]->y());
}

bool PDFViewer::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == container_ || watched == viewport()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        if (watched == container_)
            center_pages();
        schedule_visible_pages();
    }
    return QScrollArea::eventFilter(watched, event);
}

// Scrolling and resizing come in bursts; one pass after the burst handles what is then in view.
void PDFViewer::schedule_visible_pages() {
    if (update_queued_)
        return;
    update_queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            update_queued_ = false;
            render_visible_pages();
        },
        Qt::QueuedConnection);
}

int PDFViewer::first_page_below(int y) const {
    return int(std::lower_bound(bottoms_.cbegin(), bottoms_.cend(), y) - bottoms_.cbegin());
}

void PDFViewer::render_visible_pages() {
    if (page_labels_.isEmpty() || !container_->isVisible())
        return;
    const int top = verticalScrollBar()->value();
    const int height = std::max(1, viewport()->height());
    const int keep_first = first_page_below(top - KEEP_VIEWPORTS * height);
    const int keep_last = first_page_below(top + height + KEEP_VIEWPORTS * height);
    const int draw_first = first_page_below(top - DRAW_AHEAD_VIEWPORTS * height);
    const int draw_last = first_page_below(top + height + DRAW_AHEAD_VIEWPORTS * height);
    auto kept = [&](int i) { return i >= keep_first && i <= keep_last; };

    // Far pages first, so their memory is free before new images are made.
    for (int k = int(drawn_.size()) - 1; k >= 0; --k)
        if (!kept(drawn_[k])) {
            page_labels_[drawn_[k]]->clear();
            drawn_.removeAt(k);
        }
    for (int k = int(shown_.size()) - 1; k >= 0; --k)
        if (!kept(shown_[k])) {
            page_labels_[shown_[k]]->hide();
            shown_.removeAt(k);
        }

    const int last = std::min(keep_last, int(page_labels_.size()) - 1);
    for (int i = keep_first; i <= last; ++i) {
        if (!shown_.contains(i)) {
            page_labels_[i]->show();
            shown_.append(i);
        }
        if (i >= draw_first && i <= draw_last)
            draw_page(i);
    }
}

void PDFViewer::draw_page(int index) {
    if (drawn_.contains(index) || failed_[size_t(index)])
        return;
    PageLabel* label = page_labels_[index];
    const QSize size = engine::raster_size(bounds_[size_t(index)], zoom_);
    if (qint64(size.width()) * size.height() > MAX_PAGE_PIXELS) {
        failed_[size_t(index)] = 1;
        label->setText(
            QString("Pagina %1 troppo grande da mostrare a questo zoom:\nriduci lo zoom.").arg(index + 1));
        return;
    }
    try {
        render_one(index);
        drawn_.append(index);
    } catch (const engine::Error& e) {
        // Drawing happens while scrolling, where no operation is there to report to: the page says
        // so in its own frame and the other pages stay usable.
        failed_[size_t(index)] = 1;
        label->setText(QString("Impossibile mostrare la pagina %1:\n%2")
                           .arg(index + 1)
                           .arg(QString::fromUtf8(e.what())));
        label->setWordWrap(true);
    }
}
