#include "ops/merge.h"

#include "engine/document.h"
#include "engine/page_writer.h"
#include "ops/page_files.h"

void merge_documents(const QList<const engine::Document*>& sources, const QString& target,
                     const engine::WorkProgress& progress) {
    engine::PageWriter writer;
    for (const engine::Document* source : sources) {
        progress.check();
        writer.add_all_pages(*source);
    }
    progress.check();
    writer.write(target, PAGE_FILE_OPTIONS);
}
