#pragma once
// Choosing a face that can show a given text, among the standard Latin face and installed fonts.

#include <QString>
#include <QStringList>

// A face of an installed font file; `file` empty for the standard Latin face.
struct FontChoice {
    QString file;
    int index = 0; // the face within a collection (.ttc)
    bool operator==(const FontChoice&) const = default;
};

namespace ops {

// The standard Latin face (an empty choice) when it shows every character of `text`, so nothing is
// embedded; else the first face, in the order of preference of the system's font configuration
// for a sans-serif text, that has every character of `text`, collections included. Throws
// engine::Error naming a character that no face has.
FontChoice font_for_text(const QString& text);
// The same choice among the fonts in `folders` alone.
FontChoice font_for_text(const QString& text, const QStringList& folders);

} // namespace ops
