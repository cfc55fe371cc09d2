/*
 * Runs qpdf once, in the constructor, and answers later questions from the parts of its JSON kept
 * in the members. Page order comes from pages_, and object lookups go through objects_, whose keys
 * are "obj:" followed by the reference. annotations() ties the two together: it follows references
 * with resolve() and turns a link's target object into a page number. outline() and fields() read
 * qpdf's own summaries, which already carry page numbers.
 */
#include "tests/support/qpdf_json.h"

#include "tests/support/tool_run.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Strips qpdf's "u:" mark from text and decodes "b:" hex as Latin-1, so "b:4142" gives "AB"; a
// string with neither mark passes unchanged.
QString text_of(const QJsonValue& value) {
    QString text = value.toString();
    if (text.startsWith("u:"))
        return text.mid(2);
    if (text.startsWith("b:"))
        return QString::fromLatin1(QByteArray::fromHex(text.mid(2).toLatin1()));
    return text;
}

bool is_reference(const QJsonValue& value) {
    return value.isString() && value.toString().endsWith(" R");
}

QString outline_words(const QJsonArray& entries) {
    QStringList words;
    for (const QJsonValue& entry : entries) {
        const QJsonObject item = entry.toObject();
        const QJsonValue page = item.value("destpageposfrom1");
        // A null page becomes "-". Both values go in at one pass, so a title holding "%2" is kept
        // as it is.
        words << QString("%1>%2").arg(item.value("title").toString(),
                                      page.isNull() ? QString("-") : QString::number(page.toInt()));
        const QJsonArray kids = item.value("kids").toArray();
        if (!kids.isEmpty())
            words << "(" + outline_words(kids) + ")";
    }
    return words.join(' ');
}

} // namespace

QpdfJson::QpdfJson(const QString& path, const QString& password) {
    QStringList arguments{"--json=2", "--json-stream-data=none", path};
    if (!password.isEmpty())
        arguments.prepend("--password=" + password);
    // Output that does not parse gives an empty object, which leaves the members empty.
    const QJsonObject json = QJsonDocument::fromJson(tool_output("qpdf", arguments)).object();
    for (const QJsonValue& page : json.value("pages").toArray())
        pages_ << page.toObject().value("object").toString();
    outlines_ = json.value("outlines").toArray();
    acroform_ = json.value("acroform").toObject();
    const QJsonArray qpdf = json.value("qpdf").toArray();
    // The array's second entry maps object keys to their contents, the trailer among them.
    objects_ = qpdf.size() > 1 ? qpdf.at(1).toObject() : QJsonObject();
    root_ = objects_.value("trailer").toObject().value("value").toObject();
}

QJsonObject QpdfJson::object(const QString& ref) const {
    // A stream keeps its dictionary under "stream" and "dict", other objects their value under
    // "value".
    const QJsonObject entry = objects_.value("obj:" + ref).toObject();
    if (entry.contains("stream"))
        return entry.value("stream").toObject().value("dict").toObject();
    return entry.value("value").toObject();
}

// Follows a single reference, not a chain; an object the file lacks gives an undefined value.
QJsonValue QpdfJson::resolve(const QJsonValue& value) const {
    if (!is_reference(value))
        return value;
    const QJsonObject entry = objects_.value("obj:" + value.toString()).toObject();
    if (entry.contains("stream"))
        return entry.value("stream").toObject().value("dict");
    return entry.value("value");
}

int QpdfJson::page_number(const QString& ref) const {
    // indexOf gives -1 for an unknown page, which becomes 0.
    return int(pages_.indexOf(ref)) + 1;
}

QStringList QpdfJson::annotations(int index) const {
    const QString page = pages_.value(index);
    const QJsonArray annots = resolve(object(page).value("/Annots")).toArray();
    // Collected before the words are made, so a popup listed ahead of its note still finds it.
    QStringList refs;
    for (const QJsonValue& annot : annots)
        refs << annot.toString();
    QStringList words;
    for (const QJsonValue& annot : annots) {
        const QJsonObject dict = resolve(annot).toObject();
        QString word = dict.value("/Subtype").toString().mid(1);
        if (word == "Link") {
            QJsonValue dest = dict.value("/Dest");
            const QJsonObject action = resolve(dict.value("/A")).toObject();
            if (action.value("/S").toString() == "/URI")
                word += ">uri";
            else {
                // /Dest wins; the action's /D is used only when the link has none.
                if (dest.isUndefined())
                    dest = action.value("/D");
                // An empty or absent array gives an empty name, hence page 0 and ">?".
                const int target = page_number(resolve(dest).toArray().at(0).toString());
                word += target > 0 ? ">" + QString::number(target) : QString(">?");
            }
        }
        if (dict.value("/P").toString() != page)
            word += "P!";
        if (word == "Popup" && !refs.contains(dict.value("/Parent").toString()))
            word += "!";
        words << word;
    }
    return words;
}

QString QpdfJson::outline() const {
    return outline_words(outlines_);
}

QStringList QpdfJson::fields() const {
    QStringList fields;
    for (const QJsonValue& field : acroform_.value("fields").toArray()) {
        const QJsonObject f = field.toObject();
        fields << QString("%1=%2@%3")
                      .arg(f.value("fullname").toString(), text_of(f.value("value")))
                      .arg(f.value("pageposfrom1").toInt());
    }
    return fields;
}

QString QpdfJson::info(const QString& key) const {
    return text_of(resolve(root_.value("/Info")).toObject().value(key));
}

bool QpdfJson::has_metadata() const {
    const QJsonObject catalog = resolve(root_.value("/Root")).toObject();
    return resolve(catalog.value("/Metadata")).toObject().value("/Type").toString() == "/Metadata";
}
