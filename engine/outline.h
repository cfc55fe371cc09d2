#pragma once
// A document's outline (its bookmarks), read for showing.

#include "engine/link_target.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <vector>

namespace engine {

class Document;

struct OutlineEntry {
    QString title;     // one line, cut short when very long
    int depth = 0;     // 0 for the outline's top level
    bool open = false; // the file shows the entry's children at first
    LinkTarget target;
};

struct Outline {
    // In reading order, each entry's children right after it, one level deeper.
    std::vector<OutlineEntry> entries;
    // The document asks to be shown with its outline (/PageMode /UseOutlines).
    bool shown_at_open = false;
    // Reading stopped at a bound (entries or time) with entries left unread.
    bool cut = false;
};

struct OutlineLimits {
    int entries = 100000;
    std::chrono::milliseconds time{3000};
    // Raised from another thread, it stops the reading at the next item (the outline is then cut).
    const std::atomic<bool>* stop = nullptr;
};

// Reads the outline of `doc`. A damaged outline gives what can be read: an item reached a second
// time (a cycle, or an item shared by two parents) ends its list there, /Count is not trusted,
// titles in any of the file's encodings are read as text, and reading stops at `limits`. Throws
// engine::Error only when the document itself cannot be read.
Outline read_outline(const Document& doc, const OutlineLimits& limits = {});

} // namespace engine
