#pragma once
// Private to engine/: the invisible text layer laid over a scanned page, word by word over the
// words in its picture, so that selection, search and copying find what the picture shows.

#include "engine/detail/context.h"

#include <string>
#include <vector>

namespace engine::detail {

// The tag of the layer: the name of its font in the page's resources, the marked content its
// stream opens with and the start of the font's name, so a later reading of the page can tell
// the layer from text of the page's own and replace it.
inline constexpr const char* LAYER_TAG = "ZelkoraOCR";
inline constexpr const char* LAYER_FONT_NAME = "ZelkoraOCR-Glyphless";

// One word, in the page's own user space: its baseline starts at (x, y) and runs `width` points
// along the unit vector (ux, uy); (vx, vy) is the unit vector towards the tops of its letters
// and `size` the font size that spans the line's height.
struct PlacedWord {
    double x = 0, y = 0;
    double ux = 1, uy = 0;
    double vx = 0, vy = 1;
    double width = 0;
    double size = 0;
    std::string text; // UTF-8
    bool line_end = false;
};

// The layer's content stream: each word in text render mode 3 (neither filled nor stroked),
// horizontally scaled so its letters span its width, a space after each word but a line's last.
// Opens with the layer's marked content and closes the "q" that fences the page's own content.
std::string invisible_text_content(const std::vector<PlacedWord>& words);

// The glyphless TrueType font the layer is set in: two empty glyphs half an em wide.
std::string glyphless_truetype();

// Plain C under the caller's fz_try. A Type0 font (Identity-H) over a CIDFontType2 whose every
// character is the glyphless glyph and whose ToUnicode maps each code to the character of the
// same number, made once per document: a new reference the caller drops.
pdf_obj* add_layer_font(fz_context* ctx, pdf_document* doc, const std::string& font_program);

// Plain C under the caller's fz_try. Whether `stream` is a layer this engine wrote.
bool is_layer_stream(fz_context* ctx, pdf_obj* stream);

// Plain C under the caller's fz_try. Gives `page` the layer `content` set in `font`: the page's
// own content streams are fenced by a new "q" stream before them and followed by the layer's
// stream; none of them is changed. With `replace`, a layer written earlier is taken out first
// (with the "q" stream that fenced the content then). The page gets resources of its own (a
// copy of what it shared), with the font under LAYER_TAG.
void put_layer(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* font, const std::string& content,
               bool replace);

} // namespace engine::detail
