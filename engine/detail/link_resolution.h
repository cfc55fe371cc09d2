#pragma once
// Private to engine/: what a link annotation or an outline item leads to, through MuPDF's own
// reading of destinations and actions (named destinations included).

#include "engine/detail/context.h"
#include "engine/detail/page_tree.h"
#include "engine/link_target.h"

namespace engine::detail {

// MuPDF's table of page numbers while destinations are read (destinations name their pages by
// object: found through the table, not by a walk of the tree for each), dropped afterwards
// unless someone else had put it in place.
class PageNumbersWhileReading {
public:
    PageNumbersWhileReading(fz_context* ctx, pdf_document* doc, const KeptObjects& pages);
    ~PageNumbersWhileReading();
    PageNumbersWhileReading(const PageNumbersWhileReading&) = delete;
    PageNumbersWhileReading& operator=(const PageNumbersWhileReading&) = delete;

private:
    fz_context* ctx_;
    pdf_document* doc_;
    bool own_ = false;
};

// What resolve_item finds; `uri` is MuPDF's (fz_free it whatever happened after it was set).
struct RawTarget {
    char* uri = nullptr;
    bool launch = false;  // a /Launch action, whatever its file specification reads as
    bool no_page = false; // an internal destination whose page the document does not hold
    int page = -1;
    float x = 0, y = 0; // in the page's space as MuPDF bounds it
    fz_rect page_box{}; // that page's bounds
};

// Plain C calls under the caller's fz_try. `page_index` is the page holding a link (-1 for an
// outline item), for the Named actions that go to the next or previous page; `pages` are the
// document's kept page objects (`count` of them), through which the destination's page is
// reached: MuPDF's own lookup through the page table takes a reference it never gives back.
void resolve_item(fz_context* ctx, pdf_document* doc, pdf_obj* item, int page_index, pdf_obj* const* pages,
                  int count, RawTarget* out);

// After the block: the target `raw` describes (its uri is left to the caller to free).
LinkTarget target_of(const RawTarget& raw);

} // namespace engine::detail
