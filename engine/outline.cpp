#include "engine/outline.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/detail/link_resolution.h"
#include "engine/detail/page_tree.h"

#include <algorithm>
#include <unordered_set>

namespace engine {

using detail::context;
using detail::guarded;

namespace {

// Titles longer than this are cut: the panel shows one line.
constexpr int MAX_TITLE_BYTES = 2048;
constexpr int MAX_TITLE_CHARS = 300;

QString one_line(const char* text, size_t length) {
    QString title = QString::fromUtf8(text, qsizetype(std::min<size_t>(length, MAX_TITLE_BYTES)));
    for (QChar& c : title)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = ' ';
    title = title.simplified();
    if (title.size() > MAX_TITLE_CHARS)
        title = title.left(MAX_TITLE_CHARS) + "…";
    return title;
}

// One outline item as read under one fz_try; its fields stay valid while the document is open.
struct ItemRead {
    pdf_obj* resolved = nullptr;
    pdf_obj* child = nullptr;
    pdf_obj* next = nullptr;
    const char* title = nullptr;
    int count = 0;
    bool item_read = false;
    detail::RawTarget raw;
};

// Reads `item` into `read`; true when MuPDF failed part-way (what was read before stays). Kept out
// of the walk's loop, so no variable of the loop lives across the setjmp.
bool read_item(fz_context* ctx, pdf_document* pdf, pdf_obj* item, pdf_obj* const* pages, int page_count,
               ItemRead& read) {
    fz_try(ctx) {
        read.resolved = pdf_resolve_indirect(ctx, item);
        if (pdf_is_dict(ctx, read.resolved)) {
            read.child = pdf_dict_get(ctx, read.resolved, PDF_NAME(First));
            read.next = pdf_dict_get(ctx, read.resolved, PDF_NAME(Next));
            read.count = pdf_dict_get_int(ctx, read.resolved, PDF_NAME(Count));
            read.title = pdf_dict_get_text_string(ctx, read.resolved, PDF_NAME(Title));
            read.item_read = true;
            detail::resolve_item(ctx, pdf, read.resolved, -1, pages, page_count, &read.raw);
        }
    }
    fz_catch(ctx) {
        return true;
    }
    return false;
}

} // namespace

Outline read_outline(const Document& doc, const OutlineLimits& limits) {
    fz_context* ctx = context();
    pdf_document* pdf = detail::pdf_of(doc);
    Outline outline;
    const detail::KeptObjects& kept = detail::kept_pages(doc);
    const detail::PageNumbersWhileReading numbers(ctx, pdf, kept);
    pdf_obj* const* pages = kept.data();
    const int page_count = int(kept.size());
    pdf_obj* first = nullptr;
    guarded(ctx, [&] {
        pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
        first = pdf_dict_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(Outlines)), PDF_NAME(First));
        outline.shown_at_open =
            pdf_name_eq(ctx, pdf_dict_get(ctx, root, PDF_NAME(PageMode)), PDF_NAME(UseOutlines));
    });

    // MuPDF's fz_load_outline drops the whole outline at a cycle and recurses once per level;
    // this walk keeps what it reached, holds the items still to come in a list of its own, and
    // stops at its bounds.
    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    std::unordered_set<pdf_obj*> seen;
    std::vector<pdf_obj*> later; // for each level entered, the item after the one entered
    pdf_obj* item = first;
    int depth = 0;
    while (true) {
        if (!item) {
            if (later.empty())
                break;
            item = later.back();
            later.pop_back();
            --depth;
            continue;
        }
        if (int(outline.entries.size()) >= limits.entries || (limits.stop && limits.stop->load()) ||
            ((outline.entries.size() & 255) == 0 && std::chrono::steady_clock::now() > deadline)) {
            outline.cut = true;
            break;
        }
        ItemRead read;
        const bool failed = read_item(ctx, pdf, item, pages, page_count, read);
        pdf_obj* resolved = read.resolved;
        pdf_obj* child = read.child;
        pdf_obj* next = read.next;
        const char* title = read.title;
        const int count = read.count;
        const bool item_read = read.item_read;
        detail::RawTarget& raw = read.raw;
        // A damaged item ends its list; one whose destination alone cannot be read is still shown.
        if (!item_read || !seen.insert(resolved).second) {
            fz_free(ctx, raw.uri);
            item = nullptr;
            continue;
        }
        OutlineEntry entry;
        entry.title = title ? one_line(title, strlen(title)) : QString();
        entry.depth = depth;
        entry.open = count > 0;
        if (!failed)
            entry.target = detail::target_of(raw);
        fz_free(ctx, raw.uri);
        outline.entries.push_back(std::move(entry));
        if (child) {
            later.push_back(next);
            ++depth;
            item = child;
        } else {
            item = next;
        }
    }
    return outline;
}

} // namespace engine
