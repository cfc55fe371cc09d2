#pragma once
// Private to engine/: MuPDF's writers aimed at a ReplacementFile's descriptor. MuPDF's own
// path-based writers remove a file by name and create it again, which would give up the file the
// ReplacementFile made (its privacy, its checked identity) to whoever can write in the folder.

#include "engine/detail/context.h"

#include <functional>

namespace engine {

class ReplacementFile;

namespace detail {

// Runs `write` with an fz_output on `out`'s descriptor, then flushes and closes that output.
// `write` runs under fz_try, as a guarded call does: plain MuPDF calls only, nothing that throws
// or owns. Throws engine::Error; a file-system failure as engine::FileError naming out.target();
// engine::Cancelled once the work of the calling thread (WorkScope) is cancelled, between two
// buffers of the write or after it.
void write_through(fz_context* ctx, ReplacementFile& out, const std::function<void(fz_output*)>& write);

} // namespace detail
} // namespace engine
