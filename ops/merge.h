#pragma once
// Joining whole documents into one new file.

#include "engine/work_progress.h"

#include <QList>
#include <QString>

namespace engine {
class Document;
}

// Writes every page of every source, sources in the order given and each one's pages first to last,
// to `target` (through a file beside it, so `target` may be one of the sources' files). The sources
// are open and unlocked already, so a source that cannot be read has stopped the merge before this.
// The result is not encrypted. Throws engine::Error; `target` is then untouched.
// `progress` counts the pages, a source at a time, and can stop the work between sources
// (engine::Cancelled).
void merge_documents(const QList<const engine::Document*>& sources, const QString& target,
                     const engine::WorkProgress& progress = {});
