#pragma once
// Private to engine/: one page of a document loaded for its annotations and widgets.

#include "engine/detail/context.h"

namespace engine {
class Document;
}

namespace engine::detail {

// Page `index` of `doc` loaded (the index checked first), owned until the holder goes.
class AnnotatedPage {
public:
    AnnotatedPage(const Document& doc, int index);
    pdf_page* get() const { return reinterpret_cast<pdf_page*>(page_.get()); }

private:
    PageOwner page_;
};

// The annotation `number` of `page` in MuPDF's order (links, pop-ups and widgets are not among
// them), borrowed from the page; throws engine::Error (Italian) for one the page lacks.
pdf_annot* annotation_at(const AnnotatedPage& page, int index, int number);

} // namespace engine::detail
