#pragma once
// Joining whole documents into one new file.

#include "engine/save.h"
#include "engine/work_progress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace engine {
class Document;
}

namespace ops {

// Writes every page of every source, sources in the order given and each one's pages first to last,
// to `target` (through a file beside it, so `target` may be one of the sources' files), with their
// annotations, form fields and bookmarks, and the first source's document information. The
// sources are open and unlocked already, so a source that cannot be read has stopped the merge
// before this. The result is encrypted with `protection` when given, and not otherwise. Throws
// engine::Error; `target` is then untouched. `progress` counts the pages, a source at a time, and
// can stop the work between sources (engine::Cancelled).
void merge_documents(const QList<const engine::Document*>& sources, const QString& target,
                     const std::optional<engine::Encryption>& protection = std::nullopt,
                     const engine::WorkProgress& progress = {});
// The same with a bookmark per source, titled with `titles`' entry for it (the source's own
// bookmarks nested below it); without titles, as above.
void merge_documents(const QList<const engine::Document*>& sources, const QStringList& titles,
                     const QString& target,
                     const std::optional<engine::Encryption>& protection = std::nullopt,
                     const engine::WorkProgress& progress = {});

} // namespace ops
