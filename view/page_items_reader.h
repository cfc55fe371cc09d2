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
#include <thread>
#include <vector>

namespace view {

// What a page holds that the user can select or fill, in the page's order.
struct PageItems {
    std::vector<engine::AnnotationInfo> annotations;
    std::vector<engine::FieldWidget> widgets;
};

// Reads the items of the pages it is asked for, one page at a time, on a thread of its own with
// its own open copy of the PDF at a path. Once the copy is open, `scripts` says whether its form
// carries scripts; each page's items then go to `deliver`. Both are called on the reader's
// thread. Destroying the reader delivers nothing more and never waits: the thread is let go to
// end on its own, since its copy of a long document may still be opening or going (a new version
// is shown after every edit).
class PageItemsReader {
public:
    using Deliver = std::function<void(int page, PageItems items)>;
    using Scripts = std::function<void(bool has_scripts)>;
    // The password only unlocks the reader's copy.
    // `numbers`, when given, are the pages as the view's copy read them.
    PageItemsReader(const QString& path, engine::Secret password, Deliver deliver, Scripts scripts,
                    std::shared_ptr<const std::vector<int>> numbers = nullptr);
    ~PageItemsReader();
    PageItemsReader(const PageItemsReader&) = delete;
    PageItemsReader& operator=(const PageItemsReader&) = delete;

    // The pages wanted now, nearest first; replaces the pages asked before that have not been read.
    void want(std::vector<int> pages);

private:
    // What the reader's thread shares with the reader, kept alive by the thread after the reader.
    struct Shared {
        Deliver deliver;
        Scripts scripts;
        std::mutex lock;
        std::condition_variable wake;
        std::vector<int> wanted;
        bool stop = false;
        // Stops the opening of the reader's copy of a document left for another.
        engine::CancelSwitch opening;
    };
    static void run(const std::shared_ptr<Shared>& shared, QString path, engine::Secret password,
                    std::shared_ptr<const std::vector<int>> numbers);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace view
