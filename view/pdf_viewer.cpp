#include "view/pdf_viewer.h"

#include "engine/document.h"
#include "engine/error.h"
#include "view/page_label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Pages within one viewport height above or below the view are drawn ahead of time, and images
// further than three viewport heights away are dropped.
constexpr int DRAW_AHEAD_VIEWPORTS = 1;
constexpr int KEEP_VIEWPORTS = 3;
// A page whose image would pass this many pixels (a poster at a high zoom) is not drawn: its
// raster and pixmap together would take gigabytes.
constexpr qint64 MAX_PAGE_PIXELS = 50'000'000;

} // namespace

PDFViewer::PDFViewer(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    container_ = new QWidget;
    layout_ = new QVBoxLayout(container_);
    layout_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidget(container_);
    setStyleSheet("QScrollArea { background:#e5e7eb; border:0; }");

    container_->installEventFilter(this);
    viewport()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PDFViewer::schedule_visible_pages);
}

PDFViewer::~PDFViewer() = default;

void PDFViewer::load_pdf(const QString& path) {
    engine::Document opened = engine::Document::open(path);
    if (opened.needs_password())
        throw engine::PasswordRequired("il PDF è protetto da una password di apertura");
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
        label->hide();
        label->deleteLater();
    }
    page_labels_.clear();
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    drawn_.clear();
    failed_.clear();
}

void PDFViewer::render_pages() {
    clear_pages();
    if (!doc_)
        return;
    const int count = int(bounds_.size());
    page_labels_.reserve(count);
    failed_.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        auto* label = new PageLabel(i, container_);
        label->set_image_size(engine::raster_size(bounds_[size_t(i)], zoom_));
        // Each page centred on its own: the layout's alignment alone centres the column as a whole,
        // leaving narrower pages at the left edge of the widest.
        layout_->addWidget(label, 0, Qt::AlignHCenter);
        // Shown now rather than on the layout's deferred show, so the layout places it at once.
        label->show();
        page_labels_.append(label);
    }
    layout_->addStretch(1);

    // Lay the new column out before returning, so the pages in view are drawn by this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    render_visible_pages();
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
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        schedule_visible_pages();
    return QScrollArea::eventFilter(watched, event);
}

// Scrolling and resizing can come in bursts; one pass after the burst draws what is then in view.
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

void PDFViewer::render_visible_pages() {
    // Until the column is laid out on screen every label sits at the top, and all would count as
    // in view.
    if (page_labels_.isEmpty() || !container_->isVisible())
        return;
    const int top = verticalScrollBar()->value();
    const int height = std::max(1, viewport()->height());
    const int draw_from = top - DRAW_AHEAD_VIEWPORTS * height;
    const int draw_to = top + height + DRAW_AHEAD_VIEWPORTS * height;
    const int keep_from = top - KEEP_VIEWPORTS * height;
    const int keep_to = top + height + KEEP_VIEWPORTS * height;

    // Far pages first, so their memory is free before new images are made.
    for (int i = int(drawn_.size()) - 1; i >= 0; --i) {
        PageLabel* label = page_labels_[drawn_[i]];
        if (label->geometry().bottom() < keep_from || label->geometry().top() > keep_to) {
            label->clear();
            drawn_.removeAt(i);
        }
    }

    // Labels are in one column in page order, so the first page in reach is found by bisection.
    const auto first =
        std::partition_point(page_labels_.cbegin(), page_labels_.cend(),
                             [&](PageLabel* label) { return label->geometry().bottom() < draw_from; });
    for (auto it = first; it != page_labels_.cend() && (*it)->geometry().top() <= draw_to; ++it)
        draw_page((*it)->page_index());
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
