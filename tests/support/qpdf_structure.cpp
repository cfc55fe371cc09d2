/*
 * Fills a QpdfStructure from one qpdf run and, separately, takes page widths from pdfinfo.
 * qpdf_structure() lists the page objects first, because a link's target is found by its position
 * in that list. It then walks the pages, following references with resolved(), and adds one entry
 * per page to widths, link_targets and annotations_point_home, so an index means the same page in
 * all three. Bookmarks and form fields come from qpdf's own summaries.
 */
#include "tests/support/qpdf_structure.h"

#include "tests/support/tool_run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The value of object `ref` ("7 0 R"), or of `value` itself when it is a direct object.
QJsonValue resolved(const QJsonObject& objects, const QJsonValue& value) {
    if (value.isString() && value.toString().endsWith(" R"))
        return objects.value("obj:" + value.toString()).toObject().value("value");
    return value;
}

// The object a destination's first entry names, or empty.
QString destination_object(const QJsonObject& objects, const QJsonObject& annot) {
    QJsonValue dest = annot.value("/Dest");
    // Actions other than /GoTo, such as a web link's, leave the destination undefined, which ends
    // as an empty name.
    if (dest.isUndefined()) {
        const QJsonObject action = resolved(objects, annot.value("/A")).toObject();
        if (action.value("/S").toString() == "/GoTo")
            dest = action.value("/D");
    }
    const QJsonArray array = resolved(objects, dest).toArray();
    return array.isEmpty() ? QString() : array.first().toString();
}

// Adds a title and its page together before going down into the children, so outline and
// outline_pages keep the same length and order. A bookmark at depth 2 gets four spaces.
void read_outline(const QJsonArray& items, int depth, QpdfStructure& out) {
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        out.outline << QString(depth * 2, ' ') + item.value("title").toString();
        out.outline_pages << item.value("destpageposfrom1").toInt(0);
        read_outline(item.value("kids").toArray(), depth + 1, out);
    }
}

} // namespace

QpdfStructure qpdf_structure(const QString& path, const QString& password) {
    QStringList arguments{"--json", "--json-key=pages", "--json-key=outlines", "--json-key=acroform",
                          "--json-key=qpdf"};
    if (!password.isEmpty())
        arguments << "--password=" + password;
    arguments << path;
    const ToolRun run = run_tool("qpdf", arguments);
    QpdfStructure out;
    const QJsonObject json = QJsonDocument::fromJson(run.standard_output).object();
    // qpdf exits with 3 when it read the file but had warnings; other failures leave `read` false.
    if (run.exit_code != 0 && run.exit_code != 3)
        return out;
    out.read = true;
    const QJsonObject objects = json.value("qpdf").toArray().at(1).toObject();
    for (const QJsonValue& value : json.value("pages").toArray())
        out.page_objects << value.toObject().value("object").toString();
    for (const QString& page_ref : out.page_objects) {
        const QJsonObject page = resolved(objects, page_ref).toObject();
        const QJsonArray box = resolved(objects, page.value("/MediaBox")).toArray();
        // The box is left, bottom, right, top: [10 0 211 300] gives 201.
        out.widths << qRound(box.at(2).toDouble() - box.at(0).toDouble());
        QList<int> targets;
        QList<bool> home;
        for (const QJsonValue& entry : resolved(objects, page.value("/Annots")).toArray()) {
            const QJsonObject annot = resolved(objects, entry).toObject();
            // One entry for each annotation, while `targets` grows for links alone, so the two
            // lists need not line up.
            home << (annot.value("/P").toString() == page_ref);
            // A target that is not a page has index -1 and is stored as 0.
            if (annot.value("/Subtype").toString() == "/Link")
                targets << int(out.page_objects.indexOf(destination_object(objects, annot))) + 1;
        }
        out.link_targets << targets;
        out.annotations_point_home << home;
    }
    read_outline(json.value("outlines").toArray(), 0, out);
    for (const QJsonValue& value : json.value("acroform").toObject().value("fields").toArray()) {
        const QJsonObject field = value.toObject();
        out.fields << qMakePair(field.value("fullname").toString(), field.value("pageposfrom1").toInt());
    }
    return out;
}

QList<int> poppler_widths(const QString& path, const QString& password) {
    QStringList arguments;
    if (!password.isEmpty())
        arguments << "-upw" << password;
    // pdfinfo prints a size line for each page only when given a range; the high end covers long
    // files.
    arguments << "-f"
              << "1"
              << "-l"
              << "100000" << path;
    const QString info = QString::fromUtf8(run_tool("pdfinfo", arguments).standard_output);
    // The page number is required, so "Page 1 size: 201 x 300 pts" yields 201 while a plain "Page
    // size:" line does not match.
    static const QRegularExpression size(R"(^Page\s+\d+\s+size:\s+([\d.]+)\s+x)",
                                         QRegularExpression::MultilineOption);
    QList<int> widths;
    for (auto it = size.globalMatch(info); it.hasNext();)
        widths << qRound(it.next().captured(1).toDouble());
    return widths;
}
