#pragma once
// `compress --level`: the command line's way to the window's "Riduci dimensione…".

#include <QString>

namespace engine {
class Document;
}

// Writes `doc`, opened from `source`, to `target` with its pictures brought down to the level
// `word` names ("alta", "media", "bassa"), showing its progress on a terminal. Throws UsageError
// for any other word, before anything is read.
void compress_at_level(engine::Document& doc, const QString& source, const QString& target,
                       const QString& word);

// Throws UsageError unless `word` names a level.
void check_level_word(const QString& word);
