#include "ops/split.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_writer.h"
#include "engine/work_progress.h"
#include "ops/kept_protection.h"
#include "ops/output_names.h"
#include "ops/page_files.h"

#include "engine/replace_file.h"
#include "ops/staged_files.h"

#include <QDir>

#include <algorithm>

#include <memory>
#include <vector>

namespace ops {

void extract_pages(const engine::Document& source, int first, int last, const QString& target,
                   const engine::Secret& password) {
    engine::PageWriter writer;
    writer.add_pages(source, first, last);
    writer.write(target, keeping_protection(source, password, PAGE_FILE_OPTIONS));
}

void split_pages(const engine::Document& source, int first, int last, const QString& folder,
                 const engine::Secret& password, const engine::WorkProgress& progress) {
    // The whole range is checked before the first file is written.
    const int held = int(source.page_bounds().size());
    if (first < 0 || last < first || last >= held)
        throw engine::Error(QString("pagine %1-%2 non presenti: il documento ha %3 pagine")
                                .arg(first + 1)
                                .arg(last + 1)
                                .arg(held)
                                .toStdString());
    std::vector<int> pages;
    pages.reserve(size_t(last - first + 1));
    for (int page = first; page <= last; ++page)
        pages.push_back(page);
    split_pages(source, pages, folder, password, progress);
}

void split_pages(const engine::Document& source, const std::vector<int>& pages, const QString& folder,
                 const engine::Secret& password, const engine::WorkProgress& progress) {
    const int held = int(source.page_bounds().size());
    // Each page once: two files renamed onto one name would leave the first's file nowhere.
    std::vector<bool> listed(size_t(std::max(held, 0)), false);
    for (int page : pages) {
        if (page < 0 || page >= held)
            throw engine::Error(QString("pagina %1 non presente: il documento ha %2 pagine")
                                    .arg(page + 1)
                                    .arg(held)
                                    .toStdString());
        if (listed[size_t(page)])
            throw engine::Error(QString("pagina %1 indicata due volte").arg(page + 1).toStdString());
        listed[size_t(page)] = true;
    }
    std::vector<SplitPart> parts;
    parts.reserve(pages.size());
    for (int page : pages)
        parts.push_back({page_file_name(page + 1), page, page});
    write_parts(source, parts, folder, password, progress);
}

// Every file is written in a staging folder beside its name first and all take their names only
// at the end, so a failure part-way (a full disk) leaves any file of the same name that was there
// before as it was.
void write_parts(const engine::Document& source, const std::vector<SplitPart>& parts, const QString& folder,
                 const engine::Secret& password, const engine::WorkProgress& progress) {
    const QDir dir(folder);
    const engine::HeldUmask umask;
    with_staged_files(folder, [&](StagedFiles& written) {
        // Read once: each file takes the bookmarks that lead to its pages.
        const engine::SourceBookmarks bookmarks(source);
        const int total = int(parts.size());
        written.files.reserve(parts.size());
        for (int i = 0; i < total; ++i) {
            progress.step(i + 1, total);
            const SplitPart& part = parts[size_t(i)];
            const QString target = dir.filePath(part.name);
            written.files.push_back(written.make(target));
            engine::PageWriter writer;
            writer.add_pages(source, part.first, part.last, &bookmarks);
            try {
                // Each file a new owner password of its own.
                writer.write(*written.files.back(), keeping_protection(source, password, PAGE_FILE_OPTIONS));
                written.files.back()->set_aside();
            } catch (engine::Error& failure) {
                // The file the user will look for, not the one beside it.
                if (engine::is_file_system_failure(failure.kind()))
                    failure.set_file(target.toStdString());
                throw;
            }
        }
        engine::ReplacementFile::commit_together(written.files);
    });
}

} // namespace ops
