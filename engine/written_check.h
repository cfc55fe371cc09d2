#pragma once
// The one check every written PDF passes before it becomes a document anyone reads: opened again,
// unlocked with the password it was written with, and its pages read. A file that fails is never
// shown, adopted or reported as done.

#include "engine/secret.h"

#include <QString>

#include <functional>

namespace engine {

// Opens the PDF at `path` once, unlocked with `password` when it is protected, reads its page tree
// and gives its page count. Throws engine::Error with "il file scritto non si riapre correttamente:
// {why}" when it does not open, the password does not unlock it, or it holds no readable page.
int verify_written(const QString& path, const Secret& password);
class ReplacementFile;
// The same for the new file `out` beside its target, read through its own descriptor.
int verify_written(const ReplacementFile& out, const Secret& password);

// The check of a file written as an incremental update of a file already checked: opened through
// `out`'s descriptor and unlocked with `password`, its chain of trailers read (as MuPDF reads
// every cross-reference section when it opens a file), then the objects of its newest section
// loaded, each of their streams decoded, and the pages among them read with their content and
// annotations; the rest of the file is what was checked before. Every page is not read: that is
// what the update spares. Throws engine::Error as verify_written does, also when the file only
// opens repaired.
void verify_update(const ReplacementFile& out, const Secret& password);

// The check of the file at `path` before it becomes current, after `base` (the file on show,
// already checked): when the file holds every byte of `base` and more, it is an update of it and
// is checked as verify_update checks one; otherwise as verify_written checks a whole file.
// Throws engine::Error as verify_written does.
void verify_written_after(const QString& path, const QString& base, const Secret& password);

namespace testing {
// Called with every path verify_written is about to open, so a test can damage the file there and
// see the failed check handled. None by default; an empty function removes it.
void set_before_verify(std::function<void(const QString& path)> hook);
} // namespace testing

} // namespace engine
