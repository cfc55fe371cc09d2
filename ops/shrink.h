#pragma once
// A smaller copy of a document: its pictures brought down to a level, then compacted.

#include "engine/work_progress.h"

#include <QString>

#include <array>

namespace engine {
class Document;
struct PictureLevel;
} // namespace engine

namespace ops {

enum class ShrinkLevel { High, Medium, Low };

struct ShrinkOptions {
    ShrinkLevel level = ShrinkLevel::Medium;

    // The levels in order, as the window offers them and as the command line names them.
    static constexpr std::array<ShrinkLevel, 3> LEVELS{ShrinkLevel::High, ShrinkLevel::Medium,
                                                       ShrinkLevel::Low};
    static constexpr std::array<const char*, 3> LEVEL_LABELS{"Alta qualità", "Media", "Bassa"};
    static constexpr std::array<const char*, 3> LEVEL_NAMES{"alta", "media", "bassa"};
};

// The resolution and JPEG quality of a level: 300 dpi at 90; 150 at 80 at most, down to 60 where
// the picture's grain and edges hide the loss; 72 at 60 at most, down to 40.
engine::PictureLevel picture_level(ShrinkLevel level);

// Proposed for a reduced copy of the document at `path`: its stem with "_ridotto.pdf".
QString reduced_name(const QString& path);

// The sizes before and after in the user's words: "Da 10,1 MB a 0,7 MB (−93%)".
QString size_change_text(qint64 before, qint64 after);

// Writes `doc`, opened from the file `source`, to `target` with its pictures brought down to
// `level` (engine::shrink_pictures), then compacted as compress_document does: never bigger than
// `source`, a protected document keeps its password, `target` may be `source`. Text, vector art and
// fonts are kept as they are. Throws engine::Error (engine::Cancelled after "Annulla"); `target`
// is then untouched.
void shrink_document(engine::Document& doc, const QString& source, const QString& target, ShrinkLevel level,
                     const engine::WorkProgress& progress = {});

} // namespace ops
