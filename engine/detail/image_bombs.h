#pragma once
// Private to engine/: pictures refused by the size they declare, before anything decodes them.
//
// MuPDF hands JPEG 2000 pictures to OpenJPEG, which allocates with the system's allocator (past the
// program's memory budget) and decodes the whole picture when the page's contents load it, and
// JBIG2 pictures to jbig2dec, which sizes its page from the stream's own header and looks at no
// cookie while it decodes: a file of a few hundred bytes then takes gigabytes and minutes, and
// neither the work's budget nor "Annulla" reaches inside. So before such a page is drawn or read,
// the pictures it draws are measured from their headers.

#include "engine/detail/context.h"

#include <cstddef>
#include <string>

namespace engine::detail {

// What one picture may take once decoded: room for a JPEG 2000 scan of an A2 sheet at 600 dpi
// (OpenJPEG holds four bytes a sample), none for the gigabytes a few hundred bytes can declare.
constexpr std::size_t MOST_DECODED_PICTURE = std::size_t(2) << 30;

// Throws OverBudget, naming the picture's size, when a JPEG 2000 or JBIG2 picture that `page`
// draws (from its resources, through the forms it draws, each once; or a content stream of the
// page or of such a form under one of those filters) would take more than
// MOST_DECODED_PICTURE once decoded, by its dictionary's /Width and /Height or by its own header.
// Other pictures are bounded by MuPDF and the work's budget. Throws engine::Error when the
// page's objects cannot be read.
void refuse_picture_bombs(fz_context* ctx, fz_page* page);

// When decoding `stream` (a content stream, a form's or a picture's, or an array of them read as
// one) would take more than MOST_DECODED_PICTURE by what its JPEG 2000 or JBIG2 data declare, the
// picture's size in words ("un'immagine di W × H pixel"); empty otherwise. Work that decodes
// streams outside a drawing leaves such a one as it is, or refuses it. Throws engine::Error when
// the stream cannot be read.
std::string picture_bomb_in(fz_context* ctx, pdf_obj* stream);

} // namespace engine::detail
