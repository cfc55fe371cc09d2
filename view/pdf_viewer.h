#pragma once

#include <QList>
#include <QRectF>
#include <QScrollArea>
#include <QString>

#include <memory>
#include <vector>

class PageLabel;
namespace engine {
class Document;
}

// The page view: every page of its own open copy of the current document in one column, each in a
// PageLabel sized from the page bounds at the current zoom and centred. Only the labels in or near
// the viewport are shown and hold an image; the others keep their place and size, and are drawn
// when they come near the viewport and emptied again when they are far from it, so memory and
// work stay bounded whatever the page count and the zoom.
class PDFViewer : public QScrollArea {
    Q_OBJECT
public:
    explicit PDFViewer(QWidget* parent = nullptr);
    ~PDFViewer() override;

    // Opens `path` and shows it at the current zoom, unlocked with `password` when it is protected
    // (the password is not kept). Throws engine::Error (PasswordRequired for a protected file that
    // `password` does not open) when it cannot be opened; the document on show then stays as it was.
    void load_pdf(const QString& path, const QString& password = {});
    // Closes the document and removes every page; the view shows only its background.
    void close_document();

    // Rebuilds every page label at the current zoom and draws the pages in view.
    void render_pages();
    // Draws one page at the current zoom into its label. Throws engine::Error.
    void render_one(int index);
    // Takes every label out of the view; they are deleted when control returns to the event loop.
    void clear_pages();

    // Sets the zoom, limited to 0.35 .. 3.0, and renders the pages again.
    void set_zoom(double z);
    // Scrolls so that the top edge of page `index` is at the top of the view; ignores other indexes.
    void goto_page(int index);

    int page_count() const;
    // The rectangle of page `index` in points, its rotation applied.
    QRectF page_bounds(int index) const { return bounds_.at(size_t(index)); }
    double zoom() const { return zoom_; }
    const QString& current_path() const { return current_path_; }
    // One label per page, in page order; label i shows page i.
    const QList<PageLabel*>& page_labels() const { return page_labels_; }
    QWidget* container() const { return container_; }
    // The document on show, or nullptr; owned by the view.
    engine::Document* doc() const { return doc_.get(); }

    static constexpr double MIN_ZOOM = 0.35;
    static constexpr double MAX_ZOOM = 3.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place_pages();
    void center_pages();
    void schedule_visible_pages();
    void render_visible_pages();
    void draw_page(int index);
    int first_page_below(int y) const;

    QWidget* container_;
    std::unique_ptr<engine::Document> doc_;
    double zoom_ = 1.15;
    QString current_path_;
    QList<PageLabel*> page_labels_;
    std::vector<QRectF> bounds_;
    std::vector<int> bottoms_; // the bottom edge of each label in the column, for bisection
    int placed_width_ = -1;    // the container width the labels were centred for
    QList<int> shown_;         // pages whose label is shown
    QList<int> drawn_;         // pages whose label holds an image
    std::vector<char> failed_; // pages that could not be drawn: not tried again at this zoom
    bool update_queued_ = false;
};
