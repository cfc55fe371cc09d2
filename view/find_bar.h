#pragma once
// The find bar: a text searched as it is typed, its places marked on the pages and stepped through.

#include "view/text_finder.h"

#include <QFrame>
#include <QList>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class PDFViewer;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

// A bar with the text to find, "n di m", previous and next, and a close button. A short pause in
// the typing starts a search of the document on show, on a thread of its own, page by page from
// the page in view onwards, then from the first page up to it: the count grows as pages are
// searched, every place is marked on its page in the view, and the first found, the first at or
// after the page in view, becomes current and comes into view. Invio and F3 step to the next place,
// Maiusc+Invio and Maiusc+F3 to the previous one, wrapping at the ends; Esc closes the bar and the marks go.
// A change of the text or of the document cancels the search under way.
class FindBar : public QFrame {
    Q_OBJECT
public:
    // Starts a search of the document on show for a text from page `first_page`, its results going
    // to the deliverer; null when no document is on show. May throw engine::Error.
    using Start = std::function<std::unique_ptr<TextFinder>(const QString& needle, int first_page,
                                                            TextFinder::Deliver)>;

    // Typing waits this long for the next key before the search starts.
    static constexpr int PAUSE_MS = 300;
    // The search stops once it has found this many places, which keeps a one-letter text in a
    // long document within memory; the count then reads "… di 100000+".
    static constexpr int MOST_PLACES = 100000;
    int most_places = MOST_PLACES; // tests lower it

    FindBar(PDFViewer* viewer, Start start, QWidget* parent = nullptr);
    ~FindBar() override;

    // Shows the bar with its text selected, searching again when it holds one.
    void open_bar();
    // Hides the bar, cancels the search and removes the marks.
    void close_bar();
    // The current place moves to the next / previous one and comes into view.
    void next();
    void previous();
    // Stops the search under way, if any; what it found stays.
    void cancel();
    // The document on show has changed: the search under way is cancelled, and an open bar
    // searches the new one.
    void document_changed();

    struct Hit {
        int page = 0;
        QList<QRectF> boxes; // points from the page's top-left corner
    };
    // The places found so far in the order searched: from the page in view when the search
    // started to the last page, then from the first page (the document's order, begun there, so
    // stepping past the end comes round to the start), each page's in MuPDF's order.
    const std::vector<Hit>& hits() const { return hits_; }
    // The index of the current place in hits(), -1 for none.
    int current() const { return current_; }
    // Whether a search is under way.
    bool searching() const { return finder_ != nullptr; }

    QLineEdit* field;
    QLabel* counter;
    QToolButton* previous_button;
    QToolButton* next_button;
    QToolButton* close_button;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Stops the search under way and drops what it found, marks included.
    void forget_hits();
    void text_edited();
    void search_now();
    void accept(quint64 search, TextFinder::PageResult result);
    void show_current();
    void update_counter();

    PDFViewer* viewer_;
    Start start_;
    QTimer* pause_;
    std::unique_ptr<TextFinder> finder_;
    quint64 search_ = 0; // a new one for every search: results of earlier ones are ignored
    std::vector<Hit> hits_;
    int current_ = -1;
    bool cut_short_ = false; // MOST_PLACES were found and the search stopped there
    QString failure_;
};
