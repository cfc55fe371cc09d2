#pragma once
// The annotations and form widgets of the pages near the view, read away from the user-interface
// thread, for the annotation tools to hit-test and the form editors to stand on.

#include "engine/annotations.h"
#include "engine/form_fields.h"
#include "engine/secret.h"
#include "engine/work_progress.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace view {

// What a page holds that the user can select or fill, in the page's order.
struct PageItems {
    std::vector<engine::AnnotationInfo> annotations;
    std::vector<engine::FieldWidget> widgets;
};

// Reads the items of the pages it is asked for, one page at a time, on a thread of its own with
// its own open copy of a PDF. Each document it is given to read has a serial: once its copy is
// open, `scripts` says whether its form carries scripts; each page's items then go to `deliver`.
// Both are called on the reader's thread, and never for a document after another was given. The
// copy of the document read before is dropped on the reader's thread, so a new version shown
// after an edit never waits for a long document to be taken down. Destroying the reader waits for
// the page being read (and that drop) and delivers nothing more.
class PageItemsReader {
public:
    using Deliver = std::function<void(quint64 serial, int page, PageItems items)>;
    using Scripts = std::function<void(quint64 serial, bool has_scripts)>;
    PageItemsReader(Deliver deliver, Scripts scripts);
    ~PageItemsReader();
    PageItemsReader(const PageItemsReader&) = delete;
    PageItemsReader& operator=(const PageItemsReader&) = delete;

    // Reads the PDF at `path` from now on, as document `serial`; an empty path reads none. The
    // password only unlocks the reader's copy.
    void open(const QString& path, engine::Secret password, quint64 serial);
    // The pages of the last document given that are wanted now, nearest first; replaces the pages
    // asked before that have not been read.
    void want(std::vector<int> pages);

private:
    void run();

    struct Request {
        QString path;
        engine::Secret password;
        quint64 serial = 0;
    };
    Deliver deliver_;
    Scripts scripts_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::optional<Request> next_;
    std::vector<int> wanted_;
    bool stop_ = false;
    // Stops the opening of the copy under way, so a document left for another never holds the
    // reader while a long page tree is read.
    std::shared_ptr<engine::CancelSwitch> opening_;
    std::thread thread_;
};

} // namespace view
