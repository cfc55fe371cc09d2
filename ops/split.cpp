#include "ops/split.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_writer.h"
#include "engine/work_progress.h"
#include "ops/kept_protection.h"
#include "ops/output_names.h"
#include "ops/page_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void extract_pages(const engine::Document& source, int first, int last, const QString& target,
                   const QString& password) {
    engine::PageWriter writer;
    writer.add_pages(source, first, last);
    writer.write(target, keeping_protection(source, password, PAGE_FILE_OPTIONS));
}

void split_pages(const engine::Document& source, int first, int last, const QString& folder,
                 const QString& password, const engine::WorkProgress& progress) {
    const engine::SaveOptions options = keeping_protection(source, password, PAGE_FILE_OPTIONS);
    // The whole range is checked before the first file is written.
    const int held = int(source.page_bounds().size());
    if (first < 0 || last < first || last >= held)
        throw engine::Error(QString("pagine %1-%2 non presenti: il documento ha %3 pagine")
                                .arg(first + 1)
                                .arg(last + 1)
                                .arg(held)
                                .toStdString());
    const QDir dir(folder);
    QStringList made;
    try {
        for (int page = first; page <= last; ++page) {
            progress.step(page - first + 1, last - first + 1);
            const QString file = dir.filePath(page_file_name(page + 1));
            const bool existed = QFileInfo::exists(file);
            engine::PageWriter writer;
            writer.add_pages(source, page, page);
            writer.write(file, options);
            if (!existed)
                made << file;
        }
    } catch (const engine::Cancelled&) {
        // Stopped by the user: the folder holds no new file of this run. A file it replaced
        // cannot be given back, so those stay as written.
        for (const QString& file : made)
            QFile::remove(file);
        throw;
    }
}
