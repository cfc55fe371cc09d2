/*
 * Copies the pages of open documents into one engine::PageWriter, source after source, and saves
 * the result in a single write at the end. The overload without titles passes an empty list to the
 * other, which does the work.
 */
#include "ops/merge.h"

#include "engine/document.h"
#include "engine/page_writer.h"
#include "ops/page_files.h"

namespace ops {

void merge_documents(const QList<const engine::Document*>& sources, const QString& target,
                     const std::optional<engine::Encryption>& protection,
                     const engine::WorkProgress& progress) {
    merge_documents(sources, QStringList(), target, protection, progress);
}

void merge_documents(const QList<const engine::Document*>& sources, const QStringList& titles,
                     const QString& target, const std::optional<engine::Encryption>& protection,
                     const engine::WorkProgress& progress) {
    engine::PageWriter writer;
    int total = 0;
    for (const engine::Document* source : sources)
        total += int(source->page_bounds().size());
    int done = 0;
    for (qsizetype k = 0; k < sources.size(); ++k) {
        const engine::Document* source = sources[k];
        // Each source's pages are copied in one go: the count moves on by a source at a time.
        if (done < total)
            progress.step(done + 1, total);
        // A title list shorter than the sources leaves the later ones without a bookmark of their
        // own.
        if (k < titles.size())
            writer.add_all_pages_under(*source, titles[k]);
        else
            writer.add_all_pages(*source);
        // For sources of 3 and 5 pages the steps reported are 1 of 8, then 4 of 8.
        done = writer.page_count();
    }
    // The last point at which a stop still prevents the write.
    progress.check();
    engine::SaveOptions options = PAGE_FILE_OPTIONS;
    options.encryption = protection;
    writer.write(target, options);
}

} // namespace ops
