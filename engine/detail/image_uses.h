#pragma once
// Private to engine/: where a document's pictures are drawn, and how large.

#include "engine/detail/context.h"
#include "engine/work_progress.h"

#include <map>

namespace engine {
class Document;
}

namespace engine::detail {

// The largest size a picture is drawn at on the pages, in points along each of its axes (the
// picture's width and its height on the page, whatever its rotation).
struct PictureUse {
    int width = 0; // the picture's own /Width and /Height, in samples
    int height = 0;
    float drawn_width = 0;
    float drawn_height = 0;
    // A page that draws it could not be walked to its end: its largest use is not known.
    bool unknown = false;
};

// Every picture of `doc` that could be written smaller (an image XObject of eight bits or more a
// sample, neither a stencil mask nor another picture's mask, without a colour-key mask), by object
// number, with its largest use: each page is run through a device that notes the transformation
// of every picture it draws (its contents, annotations and form fields, the forms and patterns
// they draw), within page_work_budget() a page. A picture on a page that fails or passes the
// budget is marked unknown. Calls progress.step(page, pages) between pages, which throws Cancelled.
std::map<int, PictureUse> picture_uses(Document& doc, const WorkProgress& progress);

} // namespace engine::detail
