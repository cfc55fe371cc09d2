/*
 * Supplies the function with which a PageReader reads annotations and widgets. Each call reads on
 * the spot and returns a closure that hands the result over later. A failed read becomes an empty
 * result instead of an error, so the page is still delivered.
 */
#include "view/page_items_reader.h"

#include "engine/document.h"
#include "engine/error.h"

namespace view {

namespace {

PageReader::Read items_of(PageItemsReader::Deliver deliver, PageItemsReader::Scripts scripts) {
    return [deliver = std::move(deliver), scripts = std::move(scripts)](const engine::Document* doc,
                                                                        int page) -> PageReader::Handover {
        // A negative page stands for the form as a whole; without a document the answer is false.
        if (page < 0) {
            bool found = false;
            try {
                found = doc && engine::form_has_scripts(*doc);
            } catch (const std::exception&) {
                // A form that cannot be read has no scripts to tell of.
            }
            return [&scripts, found] { scripts(found); };
        }
        PageItems items;
        if (doc) {
            try {
                items.annotations = engine::page_annotations(*doc, page);
            } catch (const std::exception&) {
                // A page whose annotations cannot be read has none to select.
            }
            // A try of its own, so annotations that fail to read don't cost the page its widgets.
            try {
                items.widgets = engine::page_widgets(*doc, page);
            } catch (const std::exception&) {
            }
        }
        // The closure refers to the `deliver` held by the enclosing function object, which must
        // outlive it; the items are moved out, so it can run once.
        return [&deliver, page, items = std::move(items)]() mutable { deliver(page, std::move(items)); };
    };
}

} // namespace

PageItemsReader::PageItemsReader(const QString& path, engine::Secret password, Deliver deliver,
                                 Scripts scripts, std::shared_ptr<const std::vector<int>> numbers)
    : reader_(path, std::move(password), items_of(std::move(deliver), std::move(scripts)),
              std::move(numbers)) {}

} // namespace view
