#pragma once
// A document's own description: the four texts a user edits (kept in /Info and in the XMP
// metadata stream alike) and the facts about the file shown beside them.

#include <QDateTime>
#include <QSizeF>
#include <QString>

#include <optional>

namespace engine {

class Document;

// The texts of the document information a user can change. An empty text means "none".
struct DocumentInfo {
    QString title;
    QString author;
    QString subject;
    QString keywords;

    bool operator==(const DocumentInfo&) const = default;
};

// What the file says about itself, read only.
struct DocumentFacts {
    DocumentInfo info;
    QString producer;  // /Producer
    QString creator;   // /Creator: the program the document was made with
    QDateTime created; // invalid when the file has no readable date
    QDateTime modified;
    QString version;     // "1.7"
    QSizeF first_page;   // points, as shown (rotation applied)
    QString encryption;  // empty when not encrypted
    bool tagged = false; // /MarkInfo /Marked true
    bool is_signed = false;
    bool has_form = false;
    bool has_javascript = false;
    bool has_attachments = false;
    bool has_xmp = false;
};

// Reads the document information and the facts. Texts are read in any of the encodings files use
// (PDFDocEncoding, UTF-16BE or UTF-16LE with a byte-order mark, UTF-16BE without one, UTF-8 with
// its mark). Throws engine::Error.
DocumentFacts document_facts(const Document& doc);

// Writes `info` into the document in memory: /Info's /Title, /Author, /Subject and /Keywords
// (each as PDFDocEncoding when it can be, else UTF-16BE with its mark; an empty text removes the
// entry) and /ModDate as `now`; and, when the catalog holds an XMP metadata stream that reads as
// XML, its dc:title, dc:creator, dc:description, pdf:Keywords and xmp:ModifyDate to match. An
// XMP stream that is not well-formed XML is left as it was. Texts that did not change are left
// as the file had them. Throws engine::Error.
void set_document_info(Document& doc, const DocumentInfo& info,
                       const QDateTime& now = QDateTime::currentDateTime());

namespace detail {
// The text of a PDF string's bytes, in whichever of the encodings above they are.
QString decoded_text_string(const QByteArray& bytes);
// A text as the bytes of a PDF text string: PDFDocEncoding when every character has a code
// there, else UTF-16BE after its byte-order mark.
QByteArray encoded_text_string(const QString& text);
// The date of a PDF date string ("D:20270102170000+01'00'"); invalid when it reads as none.
QDateTime pdf_date(const QByteArray& text);
// `time` as a PDF date string, with its offset from UTC.
QByteArray pdf_date_string(const QDateTime& time);
// `xmp` with the metadata of `info` and the time `now`; nothing when it is not well-formed XML.
std::optional<QString> updated_xmp(const QString& xmp, const DocumentInfo& info, const QDateTime& now);
} // namespace detail

} // namespace engine
