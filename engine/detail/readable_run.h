#pragma once
// Private to engine/: running a page into a device with what of it can be read.

#include "engine/detail/context.h"

namespace engine::detail {

// Plain C under the caller's fz_try: what fz_run_page does (the page's contents, then its
// annotations and its form fields), `contents_only` leaving out the last two, except that an error
// in the file's own data (a picture that cannot be decoded, Type 3 glyphs drawing each other for
// ever) ends that part where it happened, with a warning, and keeps what was drawn before it and
// the parts after: one bad picture costs neither the page nor the whole command. Running out of
// memory, a stop through `cookie` and anything else MuPDF throws still end the call.
void run_readable_page(fz_context* ctx, fz_page* page, fz_device* device, fz_matrix ctm, fz_cookie* cookie,
                       bool contents_only = false);

} // namespace engine::detail
