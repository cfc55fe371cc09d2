#pragma once
// Where a link or a bookmark of a document leads, as the reader follows it.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <limits>
#include <vector>

namespace engine {

struct LinkTarget {
    enum class Kind {
        None,  // nowhere the reader can go: a page the document lacks, a script, nothing at all
        Page,  // a page of this document
        Web,   // an http, https or ftp address
        Mail,  // a mailto address
        File,  // a file: a file: address, a launch, another document's page; never opened
        Other, // an address of another scheme; never opened
    };
    Kind kind = Kind::None;
    // Page: the page index, and the place on it in points from its top-left corner as the page
    // view shows it (its rotation and crop box applied); a coordinate the destination leaves as
    // it was is NaN.
    int page = -1;
    QPointF place{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    // The others: the address as the file gives it.
    QString address;
};

// One link of a page: its active area, in points from the page's top-left corner as the page
// view shows it, and where it leads.
struct PageLink {
    QRectF area;
    LinkTarget target;
};

class Document;

// The links of page `index` (link annotations with a place to lead to; a JavaScript action is
// none), read from the page's annotations without loading its contents. Throws engine::Error for
// a page the document does not hold or cannot read.
std::vector<PageLink> page_links(const Document& doc, int index);

} // namespace engine
