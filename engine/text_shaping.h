#pragma once
// Turning one line of text into the glyphs of one face, placed as a reader sees them: HarfBuzz
// shapes each run (contextual forms, ligatures, marks), and runs of right-to-left text stand in
// their visual order under the bidirectional algorithm.

#include <QByteArray>
#include <QString>

#include <vector>

namespace engine {

// One glyph of a shaped line. Lengths are in ems (font units over units per em), x along the
// baseline to the right, y upwards.
struct ShapedGlyph {
    int glyph = 0;
    double x_advance = 0, y_advance = 0;
    double x_offset = 0, y_offset = 0;
    // The characters this glyph stands for when the text is read back: the whole cluster it
    // begins (a ligature gives two or more), empty for a further glyph of the same cluster.
    QString text;
};

// The glyphs of `text` in the face `font` (the bytes of one TrueType or OpenType face, not a
// collection), left to right as they are drawn. Throws engine::Error when the bytes are no face.
std::vector<ShapedGlyph> shape_line(const QByteArray& font, const QString& text);

// The bytes of face `index` of a font file as a file of its own: the face itself for a plain
// TrueType or OpenType file (index 0), the face's tables copied out for a collection (.ttc).
// Throws engine::Error when the file cannot be read or holds no such face.
QByteArray face_bytes(const QString& font_file, int index);

} // namespace engine
