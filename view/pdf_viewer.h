#pragma once

#include "engine/link_target.h"
#include "engine/secret.h"
#include "engine/work_budget.h"
#include "view/page_column.h"
#include "view/page_highlights.h"
#include "view/page_label.h"

#include <QList>
#include <QRectF>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct RenderedTile;
class QTimer;
class PageMeasurer;
class RenderWorker;
namespace engine {
struct FirstPage;
struct TextSelection;
} // namespace engine
namespace view {
class PageLinkReader;
class TextSelector;
struct TextRequest;
} // namespace view

// The page view: every page of the current document in one column, each a white framed image at
// the current zoom, centred on the grey background. The column is only geometry, computed from
// the page bounds, so its cost does not grow with the page count; only the pages near the
// viewport hold images. They are drawn by a render worker on a thread of its own, from its own
// open copy of the document, the pages in view first; until its image arrives a page shows its
// white frame, or after a zoom its previous image scaled. Big pages are drawn in tiles, only
// the part near the viewport. The vertical scroll bar counts pixels of the column (several per
// step only for columns beyond a billion pixels). A long document shows its first page before
// every page has been measured: until then the pages not yet measured take the first page's
// size, and the page in view stays in view when their sizes are known. Pages are drawn at the
// screen's device pixel ratio, as sharp as the text around them: the column, the tiles and the
// zoom are in device-independent pixels, the images in the screen's.
class PDFViewer : public QScrollArea {
    Q_OBJECT
public:
    explicit PDFViewer(QWidget* parent = nullptr);
    ~PDFViewer() override;

    // Opens `path`, unlocked with `password` when it is protected, and shows it from its first
    // page at the current zoom. Throws engine::Error (PasswordRequired for a protected file
    // without its password); the document on show then stays as it was. The password unlocks the
    // view's copy and the render worker's, each of which holds a copy of its own until it has.
    // The first page shows as soon as it is found, while the rest of the page tree is read (the
    // window's events are handled meanwhile, its input held); a failure after that puts back what
    // was shown before.
    void load_pdf(const QString& path, const engine::Secret& password = {});
    // The same for a new version of the document on show (an edit): the page in view stays.
    void reload_pdf(const QString& path, const engine::Secret& password = {});
    // Closes the document and removes every page; the view shows only its background. Neither
    // this, nor a load, nor the view's end waits for a page being drawn: its drawing is stopped.
    void close_document();
    // Each page's reading and each tile's drawing in documents loaded from now on are bounded by
    // `budget` (RenderSession::default_page_budget() unless set); a page past it shows the note
    // "Pagina N troppo complessa da disegnare" in its frame.
    void set_page_budget(const engine::WorkBudget& budget) { page_budget_ = budget; }

    // The object numbers of the pages of the document on show as the view read them, for other
    // copies of it (engine::Document::take_pages); empty when they cannot be taken.
    std::shared_ptr<const std::vector<int>> page_numbers() const { return page_numbers_; }
    // Whether the document on show holds a signed signature field, as its reading found; none
    // when it could not tell.
    std::optional<bool> holds_signature() const { return signed_; }

    // For tests: called on the opening thread once a new document's first page has been handed to
    // the view and before the rest of its page tree is read, so a test can hold the reading there.
    // Null for none.
    static void set_before_tree_reading(std::function<void()> hook);

    // Lays the column out again at the current zoom and draws the pages in view again.
    void render_pages();
    // Sets the zoom, limited to 0.35 .. 3.0, and renders the pages again; the scroll bar keeps
    // its value.
    void set_zoom(double z);
    // Scrolls so that the top edge of page `index` is at the top of the view; ignores other indexes.
    void goto_page(int index);

    int page_count() const;
    // The rectangle of page `index` in points, its rotation applied.
    QRectF page_bounds(int index) const { return bounds_.at(size_t(index)); }
    double zoom() const { return zoom_; }
    const QString& current_path() const { return current_path_; }
    // Whether a document is on show.
    bool has_document() const { return open_; }

    // The column, in pixels: the top edge of page `index`'s label (its margin included), its left
    // edge at the present width, its size (the image's plus 28), and the column's height.
    qint64 page_top(int index) const { return column_.top(index); }
    int page_left(int index) const;
    QSize label_size(int index) const { return column_.label_size(index); }
    qint64 column_height() const { return column_.height(); }
    // The column's y at the top edge of the viewport.
    qint64 scroll_position() const;
    // The pages holding an image now, in page order.
    QList<int> pages_with_images() const;
    // Whether the part of page `index` inside the viewport is drawn at the current zoom; false
    // when none of it is inside.
    bool page_drawn(int index) const;
    // What the frame of page `index` says in place of its image (a page that cannot be drawn);
    // empty when it says nothing.
    QString page_message(int index) const;
    // The pixels of every image held, in device pixels: at a device pixel ratio of 2 a page's
    // image holds four times the pixels of its place in the column. What the view keeps near the
    // viewport is a number of viewports, so it costs the same for the same screen whatever its
    // ratio.
    qint64 image_pixels() const;
    // The device pixel ratio the pages are drawn at: the screen's (devicePixelRatioF(), which may
    // be fractional) unless set_pixel_ratio has set one.
    double pixel_ratio() const;
    // Draws as if the screen's ratio were `ratio` (tests and benchmarks); 0 returns to the
    // screen's own. The pages in view are drawn again.
    void set_pixel_ratio(double ratio);
    // Whether every page of a long document has been measured yet.
    bool geometry_complete() const { return !geometry_pending_; }

    // Marks painted over the pages (view/pdf_viewer_highlights.cpp): changing them repaints
    // nothing by itself; highlights_changed() does.
    PageHighlights& highlights() { return highlights_; }
    void highlights_changed();
    // Brings `box` (points from page `index`'s top-left corner) into view: when it is not well
    // inside the viewport, it comes a third of the way down (or across); ignores other indexes.
    void show_area(int index, const QRectF& box);

    // Scrolls so that `place` (points from page `index`'s top-left corner) is at the top-left
    // corner of the viewport, a little inside; a NaN coordinate keeps the view's. Ignores other
    // indexes (view/pdf_viewer_links.cpp).
    void show_place(int index, const QPointF& place);
    // The link under `point` of the viewport, when the links of the page there have been read;
    // null otherwise. Valid until the view next changes.
    const engine::PageLink* link_at_point(const QPoint& point) const;
    // Whether the links of page `index` have been read (pages near the view only).
    bool links_read(int index) const { return links_.count(index) != 0; }

    // Text selection (view/pdf_viewer_selection.cpp): a drag over a page that starts off a link
    // selects its text, painted in the palette's highlight colour over the page.
    // The text selected now; empty for none.
    const QString& selected_text() const { return selection_.text; }
    // The page holding the selection, -1 for none, and its boxes in points from its top-left corner.
    int selection_page() const { return selection_page_; }
    const QList<QRectF>& selection_boxes() const { return selection_.boxes; }
    // Selects the text between two places of page `index` (points from its top-left corner), as a
    // drag from `from` to `to` does; selects nothing on a page whose text cannot be read. The text
    // is read and selected on a thread of its own: the selection shows when it is known.
    void select_text(int index, const QPointF& from, const QPointF& to);
    // Selects every character of the page in view, the same way.
    void select_all_text();
    // Whether a selection asked for is not known yet.
    bool selection_pending() const { return pending_selection_ != 0; }
    void clear_selection();
    // Whether the document's protection lets its text be copied (true with no document).
    bool copy_allowed() const;
    // Puts the selected text on the clipboard, once a selection asked for is known (events are
    // handled meanwhile); false, leaving the clipboard as it was, when there is none or the
    // document does not allow copying.
    bool copy_selection();
    // Whether page `index`'s text is held for selecting (pages near the view only).
    bool text_read(int index) const;

    // For the tools that work over the pages (view/pdf_viewer_tools.cpp): the page under `point`
    // of the viewport and the place there in points from its top-left corner (-1 for none); the
    // viewport's point at page `index`'s top-left corner; and what is painted over each page after
    // its image, the selection and the highlights (`origin` is that corner, `zoom` pixels a point).
    int page_at_point(const QPoint& point, QPointF* place) const { return page_at(point, place); }
    QPoint page_origin(int index) const;
    using PagePainter = std::function<void(QPainter& painter, int page, QPoint origin, double zoom)>;
    void set_page_painter(PagePainter painter);

signals:
    // A document has been shown: a new one, or a new version of the one on show (`same` true).
    void document_shown(bool same);
    // A link leading out of the document was clicked; the view follows links to its own pages.
    void external_link_clicked(const engine::LinkTarget& target);
    // Measuring every page found fewer than the page tree claimed (a damaged file): page_count()
    // has changed.
    void page_count_changed();
    // A selection asked for is known now (selected_text(), selection_boxes()).
    void selection_changed();

public:
    // The zoom of a document shown for the first time.
    static constexpr double DEFAULT_ZOOM = 1.15;
    static constexpr double MIN_ZOOM = 0.35;
    static constexpr double MAX_ZOOM = 3.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // The keys of a reader, as other viewers have them (view/pdf_viewer_keys.cpp).
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A place in the column that survives a new layout: a page and how far down it.
    struct Place {
        int page = -1;
        double fraction = 0;
    };
    Place place_in_view() const;
    qint64 y_of(const Place& place) const;
    void open_document(const QString& path, const engine::Secret& password, bool keep_place);
    std::unique_ptr<RenderWorker> new_worker(const QString& path, const engine::Secret& password);
    // A new document's first page takes the place of what was shown while its tree is read, laid
    // out with the pages its root claims at the first page's size; put back if the reading fails.
    void show_first_page(const QString& path, const engine::Secret& password, const engine::FirstPage& first);
    void put_back_shown();
    struct Shown;
    std::unique_ptr<Shown> before_first_;
    bool first_only_ = false; // only the first page of the document being opened is known
    void complete_geometry();
    bool view_drawn() const;
    void build_column();
    void show_at(qint64 y, int x);
    void update_scroll_bars();
    void schedule_update();
    void update_pages();
    void accept(RenderedTile tile);
    int column_width() const;
    QRect label_rect_in_viewport(int index) const;

    void take_measured(quint64 serial, std::vector<QRectF> bounds);
    // Links (view/pdf_viewer_links.cpp): read for the pages holding a label, dropped with them.
    void start_link_reader(const QString& path, const engine::Secret& password);
    void update_links();
    void take_links(quint64 serial, int page, std::vector<engine::PageLink> links);
    bool link_event(QEvent* event);
    // The page under `point` of the viewport and the place there in its points; -1 for none.
    int page_at(const QPoint& point, QPointF* place) const;
    std::unique_ptr<view::PageLinkReader> link_reader_;
    std::map<int, std::vector<engine::PageLink>> links_;
    std::optional<engine::PageLink> pressed_link_;
    void start_text_selection(const QString& path, const engine::Secret& password);
    void update_selectable_text();
    bool selection_event(QEvent* event);
    void paint_selection(QPainter& painter, int page, QPoint origin) const;
    void ask_selection(const view::TextRequest& request);
    void take_selection(quint64 document, const view::TextRequest& request, engine::TextSelection selection);
    std::unique_ptr<view::TextSelector> text_;
    bool copy_allowed_ = true;
    quint64 selection_serial_ = 0;
    // The last selection asked for and not known yet (0 for none), and the oldest still wanted.
    quint64 pending_selection_ = 0;
    quint64 wanted_from_ = 0;
    int selection_page_ = -1;
    QPointF selection_from_;
    bool selecting_ = false; // a drag that selects is under way
    struct Selected {
        QList<QRectF> boxes;
        QString text;
    } selection_;

    bool open_ = false; // a document is on show; the view holds no MuPDF document itself
    std::shared_ptr<const std::vector<int>> page_numbers_;
    std::optional<bool> signed_;
    std::unique_ptr<RenderWorker> worker_;
    std::unique_ptr<PageMeasurer> measurer_;      // while a long document is measured
    std::optional<std::vector<QRectF>> measured_; // its bounds, once known (empty: unmeasurable)
    bool measure_now_ = false;                    // shown as soon as they are known
    bool loading_ = false;                        // another document is being opened
    quint64 document_serial_ = 0;                 // a new one for every document shown
    engine::WorkBudget page_budget_;
    double zoom_ = DEFAULT_ZOOM;
    double ratio_ = 1;     // the device pixel ratio of the tiles asked for in this layout
    double set_ratio_ = 0; // set_pixel_ratio's, 0 for the screen's
    QString current_path_;
    std::vector<QRectF> bounds_;
    PageColumn column_;
    std::map<int, PageLabel> labels_; // the pages near the viewport
    quint64 serial_ = 0;              // a new one for every layout: earlier results are ignored
    int unit_ = 1;                    // column pixels per step of the vertical scroll bar
    bool update_queued_ = false;
    bool geometry_pending_ = false; // pages beyond the first still take its size
    QTimer* geometry_timer_;
    PageHighlights highlights_;
    PagePainter page_painter_;
};
