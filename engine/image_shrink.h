#pragma once
// Pictures of a document brought down to a resolution and written as JPEG, in memory.

#include "engine/work_progress.h"

#include <QString>

namespace engine {

class Document;

// How far pictures are brought down: to `dpi` samples an inch where they are drawn largest, in
// JPEG of `quality` (1–100) at most: each picture takes the lowest quality from `least_quality`
// up whose loss stays within `most_visible` (engine/detail/jpeg_fidelity.h), so grain and edges
// that hide the loss are not paid for. `least_quality` at `quality` or above writes `quality`.
struct PictureLevel {
    int dpi = 150;
    int quality = 80;
    int least_quality = 80;
    double most_visible = 1;
};

struct ShrinkOutcome {
    int pictures = 0;        // pictures drawn above the level's resolution
    int replaced = 0;        // those written anew, smaller than they were
    int bilevel = 0;         // 1-bit pictures written anew in G4 or Flate, losslessly
    int inline_pictures = 0; // large inline pictures taken out into objects of their own first
};

// Takes the pages' large inline pictures out into picture objects (engine/detail/inline_pictures.h),
// then replaces in `doc` (opened from the file `source`) every picture whose largest use on the pages
// is above `level.dpi` with a baseline JPEG of that resolution and the level's quality, where the new
// stream is smaller than the old one (engine/detail/image_uses.h says which pictures may change,
// engine/detail/shrunk_picture.h how). A picture that cannot be read, or whose use is not
// known, stays as it was; text, vector art and fonts are not touched, nor are masks but for 1-bit
// ones, which, as every 1-bit picture, are only written anew losslessly where that is smaller
// (engine/detail/bilevel_pictures.h), never resampled. The pictures are
// decoded and written on as many threads as the machine has cores, each with a context and an open
// copy of `source` of its own; `doc` itself changes only on the calling thread. Calls
// progress.step first for each page walked, then for each picture, and throws Cancelled when
// "Annulla" is pressed; `doc` is then part-way and should be dropped. Save `doc` afterwards.
ShrinkOutcome shrink_pictures(Document& doc, const QString& source, const PictureLevel& level,
                              const WorkProgress& progress = {});

} // namespace engine
