/*
 * Turns the bookmarks of one outline level into page ranges, each with its own file name. A first
 * pass over the outline keeps the usable bookmarks, with strictly rising pages; a second makes
 * each one a range that ends just before the next, so together the ranges cover the document once.
 * Titles are cleaned for use as file names before repeated names are told apart.
 */
#include "ops/bookmark_split.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/outline.h"

#include <QSet>

namespace ops {

QString file_name_of(const QString& title) {
    QString name;
    for (QChar c : title)
        name += (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) ? QChar('_') : c;
    // Dots inside the name stay: " .a/b. " becomes "a_b".
    while (!name.isEmpty() && (name.front() == ' ' || name.front() == '.'))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == ' ' || name.back() == '.'))
        name.chop(1);
    // Room for the suffixes within the 255 bytes a name may take.
    while (name.toUtf8().size() > 200)
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("segnalibro") : name;
}

std::vector<SplitPart> bookmark_parts(const engine::Document& doc, int level) {
    const int count = doc.page_count();
    const engine::Outline outline = engine::read_outline(doc);
    struct Mark {
        QString title;
        int page;
    };
    std::vector<Mark> marks;
    for (const engine::OutlineEntry& entry : outline.entries) {
        // Outline depth counts from 0 and `level` from 1, so level 1 takes the entries of depth 0.
        if (entry.depth != level - 1 || entry.target.kind != engine::LinkTarget::Kind::Page)
            continue;
        if (entry.target.page < 0 || entry.target.page >= count)
            continue;
        if (!marks.empty() && entry.target.page < marks.back().page)
            throw engine::Error(
                QString("i segnalibri di livello %1 non seguono l'ordine delle pagine: «%2» porta "
                        "a pagina %3, dopo «%4» a pagina %5")
                    .arg(level)
                    .arg(entry.title)
                    .arg(entry.target.page + 1)
                    .arg(marks.back().title)
                    .arg(marks.back().page + 1)
                    .toStdString());
        // Kept, the earlier mark would give a range ending before it starts: two marks on page 4
        // would make 4 to 3.
        if (!marks.empty() && entry.target.page == marks.back().page)
            marks.pop_back();
        marks.push_back({entry.title, entry.target.page});
    }
    if (marks.empty())
        throw engine::Error(QString("nessun segnalibro di livello %1 porta a una pagina del documento")
                                .arg(level)
                                .toStdString());
    std::vector<SplitPart> parts;
    QSet<QString> taken; // compared without case, as some file systems do
    for (size_t i = 0; i < marks.size(); ++i) {
        const QString base = file_name_of(marks[i].title);
        QString name = base + ".pdf";
        // Numbered names are looked up too: with "a.pdf" and "a (2).pdf" taken, another "A"
        // becomes "A (3).pdf".
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = QString("%1 (%2).pdf").arg(base).arg(n);
        taken.insert(name.toLower());
        // With 10 pages and marks on pages 2 and 5 (from 0), the parts are 0 to 4 and 5 to 9.
        const int first = i == 0 ? 0 : marks[i].page;
        const int last = i + 1 < marks.size() ? marks[i + 1].page - 1 : count - 1;
        parts.push_back({name, first, last});
    }
    return parts;
}

} // namespace ops
