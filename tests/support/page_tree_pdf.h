#pragma once
// Writes small PDF files whose page tree and page contents a test chooses: a /Rotate on the page
// tree's root that pages inherit, a /Rotate of any stored value on a page, and raw content streams
// (say, one that leaves its graphics state unbalanced).

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct TreePage {
    double width = 612;
    double height = 792;
    std::optional<int> rotate; // none: the page inherits whatever the tree says
    QByteArray content;        // the content stream as written; empty draws nothing
    QByteArray crop_box;       // the /CropBox array's numbers, such as "50 100 545 742"; none when empty
};

// `tree_rotate`: a /Rotate on the root /Pages node, when given.
QByteArray page_tree_pdf(const QList<TreePage>& pages, std::optional<int> tree_rotate = std::nullopt);
// Writes page_tree_pdf(…) to `path`; throws std::runtime_error when it cannot.
void write_page_tree_pdf(const QString& path, const QList<TreePage>& pages,
                         std::optional<int> tree_rotate = std::nullopt);
