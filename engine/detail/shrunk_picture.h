#pragma once
// Private to engine/: one picture decoded, brought to a smaller size and written as JPEG.

#include "engine/detail/context.h"
#include "engine/detail/jpeg_fidelity.h"

#include <QByteArray>

namespace engine::detail {

// A picture to make smaller: its object, the size its dictionary declares (checked again on the
// copy of the document that decodes it) and the size to bring it to.
struct PictureJob {
    int number = 0;
    int width = 0;
    int height = 0;
    int to_width = 0;
    int to_height = 0;
    // A 1-bit picture, written anew losslessly at its own size (engine/detail/bilevel_pictures.h).
    bool bilevel = false;
    // Only the document in memory holds it (an inline picture taken out into an object), not the
    // file it was opened from.
    bool in_memory = false;
};

// How a new picture's stream is encoded.
enum class PictureEncoding { Jpeg, CcittG4, Flate };

// The new picture: a baseline JPEG, grey or RGB, or a 1-bit picture's same samples in G4 or
// Flate. `stream` is empty when the picture is kept as it was.
struct ShrunkPicture {
    QByteArray stream;
    PictureEncoding encoding = PictureEncoding::Jpeg;
    int width = 0;
    int height = 0;
    bool grey = false;
};

// Picture `job.number` of `pdf` decoded by MuPDF (its /Decode array and colour space applied; a
// picture larger than it needs is decoded at a power-of-two fraction of its size where its
// format allows), resampled to `job.to_width` × `job.to_height` and written as JPEG of a quality
// in `quality` (jpeg_of_fidelity):
// grey pictures grey, every other colour space (CMYK, ICC, indexed, Lab) brought to RGB through
// MuPDF's colour management. A picture that cannot be decoded, declares more than it may take,
// draws in separations or carries its own alpha is kept (an empty result); nothing throws but a
// shortage of memory outside MuPDF.
ShrunkPicture shrink_picture(fz_context* ctx, pdf_document* pdf, const PictureJob& job,
                             const QualityRange& quality);

} // namespace engine::detail
