#pragma once
// Writing one line of text onto pages, above what they already show.

#include <QByteArray>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

struct pdf_obj;

namespace engine {

class Document;

struct TextLine {
    QString text;
    double size = 12;                    // points
    double red = 0, green = 0, blue = 0; // fill colour, components 0 to 1
    double opacity = 1;                  // fill opacity, 0 to 1
    // A TrueType or OpenType file (or collection) to embed; empty for the standard Latin face
    // (Helvetica in the WinAnsi encoding), which every reader has, so nothing is embedded. Text in
    // an embedded face is shaped, so every script reads as it should.
    QString font_file;
    int font_index = 0; // the face within a collection
};

// The distinct characters of `text`, in order of first appearance, that face `font_index` of
// `font_file` (empty: the standard Latin face) cannot show. Throws engine::Error when the file is
// no font.
std::vector<char32_t> missing_characters(const QString& font_file, const QString& text, int font_index = 0);

// Stamps one TextLine on pages of one document. The face and the fill opacity are added to the
// document once and shared by every page stamped. Must not outlive the document.
class TextStamper {
public:
    // Throws engine::Error, also when the face lacks a character of the text: nothing is dropped.
    TextStamper(Document& doc, const TextLine& line);
    ~TextStamper();
    TextStamper(const TextStamper&) = delete;
    TextStamper& operator=(const TextStamper&) = delete;

    // Writes the line on page `index` with its baseline starting at `origin` and turned `angle`
    // degrees counter-clockwise about it. `origin` and the direction are those of the page as it
    // is shown: points from its top-left corner, y downwards, its rotation applied; so the text
    // looks the same on pages of any /Rotate. What the page drew before is closed off as a whole,
    // so a graphics state it leaves unbalanced cannot reach the text. Throws engine::Error.
    void stamp(int index, QPointF origin, double angle);
    // The line's advance along its baseline, in points.
    double width() const { return width_; }

private:
    Document& doc_;
    QByteArray shown_; // the operators that show the text, each glyph in its place
    QByteArray style_; // size and colour operators
    double width_ = 0;
    struct DropObject {
        void operator()(pdf_obj* obj) const noexcept;
    };
    std::unique_ptr<pdf_obj, DropObject> font_;
    std::unique_ptr<pdf_obj, DropObject> state_;
};

} // namespace engine
