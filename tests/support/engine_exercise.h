#pragma once
// Opens a file through the engine the way the page view uses it: page count, page bounds, and the
// first pages drawn at a low zoom. Shared by the fuzz target and the replay of what it found.

#include <QString>

// Returns normally when the file opens or is refused with engine::Error, as every damaged file
// must be. Throws std::logic_error when the page count and the bounds disagree; any other
// exception escapes as the fault it is.
void exercise_engine(const QString& path);
