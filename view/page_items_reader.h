#pragma once
// The annotations and form widgets of the pages near the view, read away from the user-interface
// thread, for the annotation tools to hit-test and the form editors to stand on.

#include "engine/annotations.h"
#include "engine/form_fields.h"
#include "engine/secret.h"
#include "view/page_reader.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace view {

// What a page holds that the user can select or fill, in the page's order.
struct PageItems {
    std::vector<engine::AnnotationInfo> annotations;
    std::vector<engine::FieldWidget> widgets;
};

// Reads the items of the pages it is asked for, one page at a time, on a thread of its own with
// its own open copy of the PDF at a path (a PageReader). Once the copy is open, `scripts` says
// whether its form carries scripts; each page's items then go to `deliver`. Both are called on the
// reader's thread. Destroying the reader delivers nothing more and never waits (a new version is
// shown after every edit).
class PageItemsReader {
public:
    using Deliver = std::function<void(int page, PageItems items)>;
    using Scripts = std::function<void(bool has_scripts)>;
    // The password only unlocks the reader's copy. `numbers`, when given, are the pages as the
    // view's copy read them.
    PageItemsReader(const QString& path, engine::Secret password, Deliver deliver, Scripts scripts,
                    std::shared_ptr<const std::vector<int>> numbers = nullptr);

    // The pages wanted now, nearest first; replaces the pages asked before that have not been read.
    void want(std::vector<int> pages) { reader_.want(std::move(pages)); }

private:
    PageReader reader_;
};

} // namespace view
