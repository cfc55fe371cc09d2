#include "ops/merge.h"

#include "engine/document.h"
#include "engine/page_writer.h"
#include "ops/page_files.h"

void merge_documents(const QList<const engine::Document*>& sources, const QString& target,
                     const std::optional<engine::Encryption>& protection) {
    engine::PageWriter writer;
    for (const engine::Document* source : sources)
        writer.add_all_pages(*source);
    engine::SaveOptions options = PAGE_FILE_OPTIONS;
    options.encryption = protection;
    writer.write(target, options);
}
