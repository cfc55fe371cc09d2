#include "ops/split.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_writer.h"
#include "ops/kept_protection.h"
#include "ops/output_names.h"
#include "ops/page_files.h"

#include <QDir>

void extract_pages(const engine::Document& source, int first, int last, const QString& target,
                   const QString& password) {
    engine::PageWriter writer;
    writer.add_pages(source, first, last);
    writer.write(target, keeping_protection(source, password, PAGE_FILE_OPTIONS));
}

void split_pages(const engine::Document& source, int first, int last, const QString& folder,
                 const QString& password) {
    // The whole range is checked before the first file is written.
    const int held = int(source.page_bounds().size());
    if (first < 0 || last < first || last >= held)
        throw engine::Error(QString("pagine %1-%2 non presenti: il documento ha %3 pagine")
                                .arg(first + 1)
                                .arg(last + 1)
                                .arg(held)
                                .toStdString());
    const QDir dir(folder);
    // Read once: each file takes the bookmarks that lead to its page.
    const engine::SourceBookmarks bookmarks(source);
    for (int page = first; page <= last; ++page) {
        engine::PageWriter writer;
        writer.add_pages(source, page, page, &bookmarks);
        // Each file a new owner password of its own.
        writer.write(dir.filePath(page_file_name(page + 1)),
                     keeping_protection(source, password, PAGE_FILE_OPTIONS));
    }
}
