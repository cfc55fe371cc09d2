#pragma once
// The tool's own standard error, kept apart from what libraries print there.

#include <cstdio>

// Once called, the C library's `stderr` stream leads nowhere, so that what libraries print on it
// (libpng's "libpng error: …" while the toolkit reads a damaged picture) never reaches the user,
// who reads only Italian there; the tool's own lines go to the stream this gives, on the same
// standard error. The descriptor itself stays as it was, so the sanitizers' reports, written to
// it directly, still show.
std::FILE* own_errors();
