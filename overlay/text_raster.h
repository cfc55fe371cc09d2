#pragma once
// Text drawn by the toolkit into a PNG picture whose size in points is what the user saw on the
// preview: the text boxes' and the written signature's stamps.

#include <QString>

class DraggableTextBox;
class QFont;

// Stamps carry three pixels per preview pixel, so they stay sharp when zoomed in and in print;
// their size and place in points do not depend on it.
inline constexpr double STAMP_PIXEL_RATIO = 3.0;

struct RasterText {
    QString png;  // a new file in the system temporary folder; the caller removes it
    double w = 0; // size in points
    double h = 0;
};

namespace overlay {

// The box as the preview shows it, without its dashed frame: the same size, padding, wrapping,
// font and colour, so every glyph keeps its place inside the box; opaque white behind it when the
// box has the white background, nothing otherwise. The file name ends in "_testo_zelkora.png".
// Throws std::runtime_error when the file cannot be written.
RasterText rasterise_text_box(const DraggableTextBox& box, double scale);

// A written signature: the text on one line in `font`, on nothing, with 8 more pixels of width
// to its right and 4 above and below (text_offset). The file name ends in "_firma_zelkora.png".
// Throws std::runtime_error when the file cannot be written.
RasterText rasterise_written_signature(const QString& text, const QFont& font, double scale);

} // namespace overlay

// Where the text starts inside a written signature's picture, in preview pixels.
inline constexpr int SIGNATURE_TEXT_LEFT = 0;
inline constexpr int SIGNATURE_TEXT_TOP = 4;
