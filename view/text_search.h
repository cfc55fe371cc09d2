#pragma once
// The search of a document's pages for a text.

#include "engine/work_progress.h"

#include <QList>
#include <QString>

namespace engine {
class Document;
}

// The 1-based numbers of the pages of `doc` that hold `text`, in ascending order, each page once
// however many times the text occurs on it. The text is searched exactly as given; every page is
// searched. Throws engine::Error when a page cannot be searched: no partial list is given then.
// `progress` counts the pages and can stop the search between them (engine::Cancelled).
QList<int> find_text_pages(const engine::Document& doc, const QString& text,
                           const engine::WorkProgress& progress = {});
