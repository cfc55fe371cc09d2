/*
 * Assembles a PDF from chosen page properties, leaving each content stream exactly as given. The
 * catalog and page tree come first, then a page and its contents in turn, and the references rely
 * on that order. write_page_tree_pdf stores the same bytes in a file.
 */
#include "tests/support/page_tree_pdf.h"

#include "tests/support/raw_pdf.h"

#include <QFile>

#include <stdexcept>

QByteArray page_tree_pdf(const QList<TreePage>& pages, std::optional<int> tree_rotate) {
    QList<QByteArray> objects;
    const int first_page = 3; // objects 1-2: catalog, page tree
    QByteArray kids;
    // Three pages become objects 3, 5 and 7, with their contents in 4, 6 and 8.
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(first_page + 2 * i) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray tree = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size());
    if (tree_rotate)
        tree += " /Rotate " + QByteArray::number(*tree_rotate);
    objects.append(tree + " >>");
    for (int i = 0; i < pages.size(); ++i) {
        const TreePage& p = pages[i];
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(p.width) + " " +
                          QByteArray::number(p.height) + "] /Resources << >> /Contents " +
                          QByteArray::number(first_page + 2 * i + 1) + " 0 R";
        // This tests whether a value is present, not whether it is nonzero: an explicit 0 is
        // written and overrides the rotation inherited from the tree.
        if (p.rotate)
            page += " /Rotate " + QByteArray::number(*p.rotate);
        if (!p.crop_box.isEmpty())
            page += " /CropBox [" + p.crop_box + "]";
        objects.append(page + " >>");
        objects.append("<< /Length " + QByteArray::number(p.content.size()) + " >>\nstream\n" + p.content +
                       "\nendstream");
    }
    return pdf_from_objects(objects);
}

void write_page_tree_pdf(const QString& path, const QList<TreePage>& pages, std::optional<int> tree_rotate) {
    QFile file(path);
    const QByteArray bytes = page_tree_pdf(pages, tree_rotate);
    // write may only fill a buffer, so flush is needed to notice a disk error here.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error(("cannot write fixture " + path).toStdString());
}
