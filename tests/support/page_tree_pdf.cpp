#include "tests/support/page_tree_pdf.h"

#include <QFile>

#include <stdexcept>

QByteArray page_tree_pdf(const QList<TreePage>& pages, std::optional<int> tree_rotate) {
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    auto object = [&](const QByteArray& body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int first_page = 3; // objects 1-2: catalog, page tree
    QByteArray kids;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(first_page + 2 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray tree = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size());
    if (tree_rotate)
        tree += " /Rotate " + QByteArray::number(*tree_rotate);
    object(tree + " >>");
    for (int i = 0; i < pages.size(); ++i) {
        const TreePage& p = pages[i];
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(p.width) + " " +
                          QByteArray::number(p.height) + "] /Resources << >> /Contents " +
                          QByteArray::number(first_page + 2 * i + 1) + " 0 R";
        if (p.rotate)
            page += " /Rotate " + QByteArray::number(*p.rotate);
        if (!p.crop_box.isEmpty())
            page += " /CropBox [" + p.crop_box + "]";
        object(page + " >>");
        object("<< /Length " + QByteArray::number(p.content.size()) + " >>\nstream\n" + p.content +
               "\nendstream");
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

void write_page_tree_pdf(const QString& path, const QList<TreePage>& pages, std::optional<int> tree_rotate) {
    QFile file(path);
    const QByteArray bytes = page_tree_pdf(pages, tree_rotate);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error(("cannot write fixture " + path).toStdString());
}
