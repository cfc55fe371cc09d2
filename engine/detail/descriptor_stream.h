#pragma once
// Private to engine/: MuPDF's reader aimed at a file descriptor, so a file just written is read
// back through the descriptor that wrote it, never by a name someone could swap, and a document
// opened for the user is read without a system call for every object.

#include "engine/detail/context.h"

namespace engine::detail {

// A stream over the open file `fd`, read from its start with positioned reads (the descriptor's
// own offset is left alone) into a buffer of its own; a seek back inside what the buffer holds
// reads nothing again, so a small file is read once whatever MuPDF's parser asks. `fd` is borrowed:
// it must stay open until the stream is dropped, and is not closed by it. Throws a MuPDF error
// (call inside fz_try); a failed read throws "read error: {system's reason}".
fz_stream* open_descriptor_stream(fz_context* ctx, int fd);
// The same over a descriptor the stream takes over: closed when the stream is dropped, or at once
// when the stream cannot be made.
fz_stream* adopt_descriptor_stream(fz_context* ctx, int fd);

// The descriptor a stream of this file reads, borrowed; -1 for any other stream.
int descriptor_of(fz_stream* stream);

// Opens the PDF `stream` holds and drops the caller's reference to the stream, whether or not it
// opens (the document keeps its own). Throws a MuPDF error (call inside fz_try).
pdf_document* open_pdf_taking(fz_context* ctx, fz_stream* stream);

} // namespace engine::detail
