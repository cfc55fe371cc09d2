/*
 * Sorts a drop in one pass that ends with an empty result at the first unusable entry, then picks
 * the action from two counters.
 */
#include "app/dropped_files.h"

#include <QFileInfo>

namespace {

const QStringList PICTURE_ENDINGS{"png", "jpg", "jpeg", "bmp", "tif", "tiff"};

} // namespace

Dropped dropped_files(const QList<QUrl>& urls) {
    QStringList files;
    int pdfs = 0, pictures = 0;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (!info.isFile())
            return {};
        // Only the text after the last dot counts: "a.b.PDF" gives "pdf".
        const QString ending = info.suffix().toLower();
        if (ending == "pdf")
            ++pdfs;
        else if (PICTURE_ENDINGS.contains(ending))
            ++pictures;
        else
            return {};
        files << path;
    }
    // An empty list skips the loop, so it is refused here.
    if (files.isEmpty() || (pdfs && pictures))
        return {};
    if (pictures)
        return {DropAction::Images, files};
    return {files.size() == 1 ? DropAction::Open : DropAction::Merge, files};
}
