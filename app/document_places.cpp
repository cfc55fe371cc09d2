#include "app/document_places.h"

#include "app/app_settings.h"

#include <QFileInfo>
#include <QStringList>

namespace {

const QString KEY = QStringLiteral("document_places");

// The name a document is known by: the file a path leads to, whatever link or relative name
// reached it; a path that leads nowhere (yet) stands for itself.
QString document_key(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// One entry: "page zoom path", the path last so that it may hold spaces.
struct Entry {
    QString path;
    DocumentPlace place;
};

std::optional<Entry> parse(const QString& line) {
    const qsizetype first = line.indexOf(' ');
    const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    if (second < 0)
        return std::nullopt;
    bool page_ok = false, zoom_ok = false;
    const int page = line.left(first).toInt(&page_ok);
    const double zoom = line.mid(first + 1, second - first - 1).toDouble(&zoom_ok);
    const QString path = line.mid(second + 1);
    if (!page_ok || !zoom_ok || page < 0 || !(zoom > 0) || path.isEmpty())
        return std::nullopt;
    return Entry{path, DocumentPlace{page, zoom}};
}

QString line_of(const Entry& entry) {
    return QString("%1 %2 %3").arg(entry.place.page).arg(entry.place.zoom, 0, 'g', 6).arg(entry.path);
}

QList<Entry> entries() {
    QList<Entry> kept;
    for (const QString& line : AppSettings().value(KEY).toStringList())
        if (const std::optional<Entry> entry = parse(line))
            kept.append(*entry);
    return kept;
}

} // namespace

std::optional<DocumentPlace> remembered_place(const QString& path) {
    const QString key = document_key(path);
    for (const Entry& entry : entries())
        if (entry.path == key)
            return entry.place;
    return std::nullopt;
}

void remember_place(const QString& path, const DocumentPlace& place) {
    const QString key = document_key(path);
    QStringList lines{line_of(Entry{key, place})};
    for (const Entry& entry : entries())
        if (entry.path != key && lines.size() < DOCUMENT_PLACES_KEPT)
            lines.append(line_of(entry));
    AppSettings().setValue(KEY, lines);
}
