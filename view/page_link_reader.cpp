/*
 * Supplies the function with which a PageReader reads a page's links, and finds the link under a
 * point. Links are read when the function is called and moved into a closure that delivers them
 * later; a page that fails to read delivers an empty list.
 */
#include "view/page_link_reader.h"

#include "engine/document.h"
#include "engine/error.h"

namespace view {

namespace {

PageReader::Read links_of(PageLinkReader::Deliver deliver) {
    return [deliver = std::move(deliver)](const engine::Document* doc, int page) -> PageReader::Handover {
        // Links belong to pages, so the call for the whole document has nothing to hand over.
        if (page < 0)
            return {};
        std::vector<engine::PageLink> links;
        if (doc) {
            try {
                links = engine::page_links(*doc, page);
            } catch (const std::exception&) {
                // A page whose annotations cannot be read has no links to follow.
            }
        }
        // Refers to the `deliver` held by the enclosing function object, which must outlive this
        // closure.
        return [&deliver, page, links = std::move(links)]() mutable { deliver(page, std::move(links)); };
    };
}

} // namespace

PageLinkReader::PageLinkReader(const QString& path, engine::Secret password, Deliver deliver,
                               std::shared_ptr<const std::vector<int>> numbers)
    : reader_(path, std::move(password), links_of(std::move(deliver)), std::move(numbers)) {}

// The result points into `links`, so it holds only while that vector is alive and unchanged.
const engine::PageLink* link_at(const std::vector<engine::PageLink>& links, const QPointF& point) {
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        if (it->area.normalized().contains(point))
            return &*it;
    return nullptr;
}

} // namespace view
