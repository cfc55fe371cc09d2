/*
 * Reads the descriptive texts, dates and other facts of an open PDF, and writes changed texts back
 * both to the /Info dictionary and to the XMP packet. Reading goes from a dictionary entry through
 * its raw bytes to decoded text or a parsed date, and the writer uses the same path to see which
 * texts differ. Writing settles /Info first and then edits the XMP as text, by replacing spans of
 * the original packet so that the rest of it stays character for character. Two tables drive the
 * work: one ties /Info keys to the fields of DocumentInfo, the other gives the XMP properties a
 * fixed order that the element writer relies on. MuPDF calls that can fail run inside guarded(),
 * while Qt objects are mostly built outside it.
 */
#include "engine/document_info.h"

#include "engine/active_content.h"
#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/encryption_name.h"
#include "engine/signature_fields.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <vector>

namespace engine {

using detail::guarded;

namespace {

// The raw bytes of a string object; empty for anything else.
QByteArray string_bytes(fz_context* ctx, pdf_obj* value) {
    const char* bytes = nullptr;
    size_t length = 0;
    guarded(ctx, [&] {
        if (pdf_is_string(ctx, value)) {
            bytes = pdf_to_str_buf(ctx, value);
            length = pdf_to_str_len(ctx, value);
        }
    });
    // The pointer belongs to the PDF object, so the bytes are copied at once. The length comes
    // from MuPDF rather than from a terminator, because UTF-16 text holds zero bytes.
    return bytes ? QByteArray(bytes, qsizetype(length)) : QByteArray();
}

// Pairs an /Info key with the member it fills, so reading and writing share one list and cannot
// disagree about which texts are editable.
struct InfoKey {
    pdf_obj* key;
    QString DocumentInfo::*field;
};

const std::vector<InfoKey>& info_keys() {
    static const std::vector<InfoKey> keys = {{PDF_NAME(Title), &DocumentInfo::title},
                                              {PDF_NAME(Author), &DocumentInfo::author},
                                              {PDF_NAME(Subject), &DocumentInfo::subject},
                                              {PDF_NAME(Keywords), &DocumentInfo::keywords}};
    return keys;
}

// An absent entry or one that is not a string comes out as empty text, the same as "none" in
// DocumentInfo.
QString info_text(fz_context* ctx, pdf_obj* info, pdf_obj* key) {
    pdf_obj* value = nullptr;
    guarded(ctx, [&] { value = pdf_dict_get(ctx, info, key); });
    return detail::decoded_text_string(string_bytes(ctx, value));
}

// The HTML entities produced here (for <, >, & and the double quote) are also predefined in XML,
// so they are valid in the packet without a declaration.
QString xml_escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The time is first converted to a fixed offset because Qt::ISODate prints no offset for a plain
// local time. One hour ahead of UTC gives 2027-01-02T17:00:00+01:00.
QString iso_time(const QDateTime& time) {
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

const QString DC = "http://purl.org/dc/elements/1.1/";
const QString PDF_NS = "http://ns.adobe.com/pdf/1.3/";
const QString XMP = "http://ns.adobe.com/xap/1.0/";
const QString RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// The XMP properties written, by namespace and local name.
struct XmpProperty {
    QString ns;
    QString name;
    // Used only for writing. Matching goes by namespace and local name, so a packet that binds
    // another prefix to the same namespace is still recognised.
    QString prefix;
};

// The order matters: a position here is the case number in xmp_element() and the index into the
// `written` flags of updated_xmp(). An entry added without a case of its own would fall to the
// default and be written as a time.
const std::vector<XmpProperty>& xmp_properties() {
    static const std::vector<XmpProperty> properties = {{DC, "title", "dc"},
                                                        {DC, "creator", "dc"},
                                                        {DC, "description", "dc"},
                                                        {PDF_NS, "Keywords", "pdf"},
                                                        {XMP, "ModifyDate", "xmp"}};
    return properties;
}

// The element a property is written as; empty when it has no value.
QString xmp_element(size_t index, const DocumentInfo& info, const QDateTime& now) {
    const XmpProperty& p = xmp_properties()[index];
    // Left without its closing ">" so that the rdf namespace can still be declared in the same
    // tag. The cases that need no rdf container add the ">" themselves. Each element declares its
    // own prefixes and so does not depend on what the packet declares around it.
    const QString open = QString("<%1:%2 xmlns:%1=\"%3\"").arg(p.prefix, p.name, p.ns);
    const QString close = QString("</%1:%2>").arg(p.prefix, p.name);
    const QString rdf = QString(" xmlns:rdf=\"%1\">").arg(RDF);
    const auto alt = [&](const QString& text) {
        return open + rdf + "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escaped(text) +
               "</rdf:li></rdf:Alt>" + close;
    };
    switch (index) {
    case 0:
        return info.title.isEmpty() ? QString() : alt(info.title);
    case 1:
        // The author goes into an ordered rdf:Seq as a single entry, even when the text names
        // several people, whereas title and subject are language alternatives.
        return info.author.isEmpty() ? QString()
                                     : open + rdf + "<rdf:Seq><rdf:li>" + xml_escaped(info.author) +
                                           "</rdf:li></rdf:Seq>" + close;
    case 2:
        return info.subject.isEmpty() ? QString() : alt(info.subject);
    case 3:
        return info.keywords.isEmpty() ? QString() : open + ">" + xml_escaped(info.keywords) + close;
    default:
        // The modification time has no empty form, so this property is written on every update.
        return open + ">" + iso_time(now) + close;
    }
}

// Gives the position in xmp_properties(), or -1 for an element or attribute that is to be left
// alone.
int property_index(QStringView ns, QStringView name) {
    const std::vector<XmpProperty>& properties = xmp_properties();
    for (size_t i = 0; i < properties.size(); ++i)
        if (ns == properties[i].ns && name == properties[i].name)
            return int(i);
    return -1;
}

// A replacement of the characters from `from` up to but not including `to`, both counted in the
// original packet. Equal ends make an insertion, and an empty text makes a deletion.
struct Splice {
    qsizetype from;
    qsizetype to;
    QString text;
};

} // namespace

namespace detail {

// Byte-order marks are tested first, then the pattern of unmarked UTF-16BE, and PDFDocEncoding
// takes whatever is left. Empty input passes every test by and gives an empty text.
QString decoded_text_string(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && b[0] == 0xfe && b[1] == 0xff) {
        QString text;
        // Starts after the two-byte mark and takes whole pairs only, so an odd byte at the end is
        // dropped instead of being read past the buffer.
        for (qsizetype i = 2; i + 1 < n; i += 2)
            text += QChar(char16_t((b[i] << 8) | b[i + 1]));
        return text;
    }
    if (n >= 2 && b[0] == 0xff && b[1] == 0xfe) {
        QString text;
        for (qsizetype i = 2; i + 1 < n; i += 2)
            text += QChar(char16_t((b[i + 1] << 8) | b[i]));
        return text;
    }
    if (n >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf)
        return QString::fromUtf8(bytes.mid(3));
    // UTF-16BE without its mark: every character's high byte zero, as a Latin text has it.
    bool wide = n >= 2 && n % 2 == 0;
    // One pair that breaks the pattern ends the guess. The bytes 00 41 00 42 read as "AB", but 00
    // 41 03 A9 has a high byte of 03 and falls through to PDFDocEncoding.
    for (qsizetype i = 0; wide && i < n; i += 2)
        wide = b[i] == 0 && b[i + 1] != 0;
    if (wide) {
        QString text;
        for (qsizetype i = 0; i + 1 < n; i += 2)
            text += QChar(char16_t(b[i + 1]));
        return text;
    }
    QString text;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned short code = fz_unicode_from_pdf_doc_encoding[b[i]];
        // A byte for which the table holds zero becomes the replacement character U+FFFD, so no
        // null character enters the text.
        text += QChar(char16_t(code ? code : 0xfffd));
    }
    return text;
}

// It is all or nothing: the first character without a code discards the single-byte form and the
// whole text is written as UTF-16BE. An omega, U+03A9, becomes FE FF 03 A9.
QByteArray encoded_text_string(const QString& text) {
    QByteArray doc;
    bool fits = true;
    for (QChar c : text) {
        int code = -1;
        // Codes start at 1, so the single-byte form never holds a zero byte and
        // decoded_text_string() cannot take it for unmarked UTF-16BE.
        for (int k = 1; k < 256 && code < 0; ++k)
            if (fz_unicode_from_pdf_doc_encoding[k] == c.unicode())
                code = k;
        if (code < 0) {
            fits = false;
            break;
        }
        doc += char(code);
    }
    // A text that begins with what reads as a byte-order mark is written as UTF-16 too.
    if (fits && !(doc.startsWith("\xfe\xff") || doc.startsWith("\xff\xfe") || doc.startsWith("\xef\xbb\xbf")))
        return doc;
    QByteArray wide("\xfe\xff", 2);
    // Works on UTF-16 units, so a character outside the basic plane is written as its two
    // surrogates, four bytes in all.
    for (QChar c : text) {
        wide += char(c.unicode() >> 8);
        wide += char(c.unicode() & 0xff);
    }
    return wide;
}

// Every part after the year may be absent: "D:2027" reads as 1 January 2027, 00:00:00 UTC.
QDateTime pdf_date(const QByteArray& raw) {
    QByteArray text = raw.trimmed();
    if (text.startsWith("D:"))
        text = text.mid(2);
    // Tells a part that is absent from one that is unreadable. Text too short for it gives the
    // fallback, while characters that are no number give -1, which makes the date or time invalid
    // and the whole result with it.
    const auto number = [&](qsizetype at, qsizetype width, int fallback) {
        if (text.size() < at + width)
            return fallback;
        bool ok = false;
        const int value = text.mid(at, width).toInt(&ok);
        return ok ? value : -1;
    };
    const int year = number(0, 4, -1);
    if (year < 0)
        return {};
    const QDate date(year, number(4, 2, 1), number(6, 2, 1));
    const QTime time(number(8, 2, 0), number(10, 2, 0), number(12, 2, 0));
    if (!date.isValid() || !time.isValid())
        return {};
    int offset = 0;
    // With "D:" removed, the date and time fill positions 0 to 13, so the sign stands at 14. For
    // "-05'30'" the apostrophes go, leaving "0530", and the offset is -(5 * 60 + 30) * 60 = -19800
    // seconds. Without a sign, as with "Z", the time counts as UTC.
    if (text.size() > 14 && (text[14] == '+' || text[14] == '-')) {
        const QByteArray zone = QByteArray(text.mid(15)).replace('\'', "");
        const int hours = zone.left(2).toInt();
        const int minutes = zone.mid(2, 2).toInt();
        offset = (hours * 60 + minutes) * 60 * (text[14] == '-' ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offset));
}

QByteArray pdf_date_string(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const QDateTime local = time.toOffsetFromUtc(offset);
    QByteArray text = "D:" + local.toString("yyyyMMddHHmmss").toLatin1();
    if (offset == 0)
        return text + "Z";
    // The sign is written apart from the digits, so the division works on a positive number. An
    // offset of -12600 seconds is 210 minutes and gives -03'30'.
    const int minutes = std::abs(offset) / 60;
    return text + (offset < 0 ? "-" : "+") + QByteArray::number(minutes / 60).rightJustified(2, '0') + "'" +
           QByteArray::number(minutes % 60).rightJustified(2, '0') + "'";
}

// Makes one pass over the packet to collect splices, then applies them together. Nothing is
// changed during the pass, so the reader's offsets stay true to `xmp`. Besides malformed XML, a
// well-formed packet with nowhere to put a missing property also gives nothing.
std::optional<QString> updated_xmp(const QString& xmp, const DocumentInfo& info, const QDateTime& now) {
    QXmlStreamReader reader(xmp);
    std::vector<Splice> splices;
    std::vector<bool> written(xmp_properties().size(), false);
    // The first rdf:Description: where properties the packet lacks are put.
    qsizetype description_start = -1; // its start tag's span
    qsizetype description_end = -1;
    QString description_name;
    qsizetype rdf_close = -1; // the start of </rdf:RDF>
    struct Open {
        int property;
        qsizetype from;
    };
    // The elements not yet closed, foreign ones included with property -1, so that each end tag
    // pops the start tag it belongs to.
    std::vector<Open> open;
    // The offset where the current token starts, which is where the previous one ended. Together
    // with `after` it gives the token's span.
    qsizetype before = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        const qsizetype after = reader.characterOffset();
        if (reader.isStartElement()) {
            const int index = property_index(reader.namespaceUri(), reader.name());
            open.push_back({index, before});
            if (reader.namespaceUri() == RDF && reader.name() == QLatin1String("Description")) {
                // Properties written as attributes of the description are taken out of its tag.
                QString tag = xmp.mid(before, after - before);
                bool changed = false;
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    if (property_index(attribute.namespaceUri(), attribute.name()) < 0)
                        continue;
                    // The leading white space is part of the match, so a longer name that merely
                    // ends in this one is not hit, and no gap is left behind. The value may stand
                    // in either kind of quote.
                    const QRegularExpression pattern(
                        "\\s+" + QRegularExpression::escape(attribute.qualifiedName().toString()) +
                        "\\s*=\\s*(\"[^\"]*\"|'[^']*')");
                    tag.remove(pattern);
                    changed = true;
                }
                if (changed)
                    splices.push_back({before, after, tag});
                // Only the first description is remembered as the place for missing properties,
                // though attributes are taken out of every one.
                if (description_start < 0) {
                    description_start = before;
                    description_end = after;
                    description_name = reader.qualifiedName().toString();
                }
            }
        } else if (reader.isEndElement()) {
            if (!open.empty()) {
                const Open started = open.back();
                open.pop_back();
                if (started.property >= 0) {
                    const size_t p = size_t(started.property);
                    // The first element of a property gets the new value and later ones are
                    // deleted: of two dc:title elements, one remains. When the field is empty, the
                    // first goes as well, because xmp_element() then returns no text.
                    splices.push_back(
                        {started.from, after, written[p] ? QString() : xmp_element(p, info, now)});
                    written[p] = true;
                }
            }
            if (reader.namespaceUri() == RDF && reader.name() == QLatin1String("RDF"))
                rdf_close = before;
        }
        before = after;
    }
    // Checked before any splice is applied, so a packet that breaks off half-way is never partly
    // rewritten.
    if (reader.hasError())
        return std::nullopt;
    QString missing;
    // A property that stood only as an attribute counts as missing too, since just an element sets
    // its flag. It therefore moves from the tag into an element.
    for (size_t p = 0; p < written.size(); ++p)
        if (!written[p])
            missing += xmp_element(p, info, now);
    if (!missing.isEmpty()) {
        if (description_start >= 0) {
            const QString tag = xmp.mid(description_start, description_end - description_start);
            const bool empty_tag = tag.trimmed().endsWith("/>");
            // A description tag already spliced (attributes taken out) is spliced once, with both.
            QString base = tag;
            // Two splices over the same span would overwrite each other, so the earlier one is
            // withdrawn and its text becomes the base of the combined one.
            for (auto it = splices.begin(); it != splices.end(); ++it)
                if (it->from == description_start && it->to == description_end) {
                    base = it->text;
                    splices.erase(it);
                    break;
                }
            // A self-closing tag has no inside to hold the properties, so "<rdf:Description/>" is
            // opened up: the "/>" is cut off, then ">", the properties and a matching end tag
            // follow.
            if (empty_tag) {
                base = base.trimmed();
                base.chop(2);
                base += ">" + missing + "</" + description_name + ">";
            } else {
                base += missing;
            }
            splices.push_back({description_start, description_end, base});
        } else if (rdf_close >= 0) {
            splices.push_back({rdf_close, rdf_close,
                               QString("<rdf:Description xmlns:rdf=\"%1\" rdf:about=\"\">").arg(RDF) +
                                   missing + "</rdf:Description>"});
        } else {
            return std::nullopt;
        }
    }
    // Applied from the back of the packet to the front, since a replacement shifts whatever comes
    // after it. Replacing 10 to 14 before 50 to 60 would leave the second span pointing at the
    // wrong characters.
    std::sort(splices.begin(), splices.end(),
              [](const Splice& a, const Splice& b) { return a.from > b.from; });
    QString text = xmp;
    for (const Splice& s : splices)
        text.replace(s.from, s.to - s.from, s.text);
    return text;
}

} // namespace detail

// Throws PasswordRequired for a locked document before anything is read. The dictionary pointers
// are borrowed from the document and are not released here.
DocumentFacts document_facts(const Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    DocumentFacts facts;
    pdf_obj* info = nullptr;
    pdf_obj* root = nullptr;
    int version = 0;
    guarded(ctx, [&] {
        info = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Info));
        root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
        version = pdf_version(ctx, pdf);
        facts.tagged = pdf_to_bool(ctx, pdf_dict_getp(ctx, root, "MarkInfo/Marked"));
        // A form counts only when its field list has at least one entry. A missing AcroForm has
        // length 0.
        facts.has_form = pdf_array_len(ctx, pdf_dict_getp(ctx, root, "AcroForm/Fields")) > 0;
        facts.has_xmp = pdf_is_stream(ctx, pdf_dict_get(ctx, root, PDF_NAME(Metadata)));
    });
    for (const InfoKey& key : info_keys())
        facts.info.*key.field = info_text(ctx, info, key.key);
    facts.producer = info_text(ctx, info, PDF_NAME(Producer));
    facts.creator = info_text(ctx, info, PDF_NAME(Creator));
    pdf_obj* created = nullptr;
    pdf_obj* modified = nullptr;
    guarded(ctx, [&] {
        created = pdf_dict_get(ctx, info, PDF_NAME(CreationDate));
        modified = pdf_dict_get(ctx, info, PDF_NAME(ModDate));
    });
    facts.created = detail::pdf_date(string_bytes(ctx, created));
    facts.modified = detail::pdf_date(string_bytes(ctx, modified));
    // MuPDF gives the version as one number, the major part times ten plus the minor: 17 becomes
    // "1.7" and 20 becomes "2.0".
    facts.version = QString("%1.%2").arg(version / 10).arg(version % 10);
    // This can read the page tree, so a document without a readable page, or cancelled work, makes
    // the whole call throw even though the texts were already read.
    const std::vector<QRectF> bounds = doc.page_bounds();
    if (!bounds.empty())
        facts.first_page = bounds.front().size();
    facts.encryption = encryption_name(doc);
    facts.is_signed = has_signed_signature(doc);
    const ActiveContent active = find_active_content(doc);
    facts.has_javascript = active.scripts > 0;
    facts.has_attachments = active.attachments > 0;
    return facts;
}

namespace {

// Plain C under the caller's fz_try.
void put_info_string(fz_context* ctx, pdf_obj* info, pdf_obj* key, const QByteArray& bytes) {
    // Empty bytes stand for "none" and remove the entry. The new string is handed over to the
    // dictionary call, which drops this reference, so nothing is left to release.
    if (bytes.isEmpty())
        pdf_dict_del(ctx, info, key);
    else
        pdf_dict_put_drop(ctx, info, key, pdf_new_string(ctx, bytes.constData(), size_t(bytes.size())));
}

} // namespace

// /Info is finished before the XMP is looked at, so it keeps its changes when the packet is absent
// or cannot be updated. /ModDate is set even when none of the four texts differs.
void set_document_info(Document& doc, const DocumentInfo& wanted, const QDateTime& now) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    pdf_obj* trailer = nullptr;
    pdf_obj* info = nullptr;
    // The information as an object of its own, changed through its number: the first change may
    // start a section of the cross-reference table with a trailer of its own, the one MuPDF
    // writes from, and a dictionary held directly in the old trailer would be left behind.
    guarded(ctx, [&] {
        trailer = pdf_trailer(ctx, pdf);
        info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
        if (pdf_is_indirect(ctx, info) && pdf_is_dict(ctx, info)) {
            // The lookup only borrows the object. Taking a reference here means both branches
            // leave `info` owned, as info_owner below requires.
            info = pdf_keep_obj(ctx, info);
        } else {
            // Copying the direct dictionary carries over entries this code does not edit, such as
            // the producer and the creation date.
            pdf_obj* fresh = pdf_is_dict(ctx, info) ? pdf_copy_dict(ctx, info) : pdf_new_dict(ctx, pdf, 4);
            fz_try(ctx) {
                info = pdf_add_object(ctx, pdf, fresh);
            }
            fz_always(ctx) {
                pdf_drop_obj(ctx, fresh);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        }
    });
    // Releases the reference on every way out, including the early returns and exceptions from the
    // guarded calls below.
    const std::unique_ptr<pdf_obj, void (*)(pdf_obj*)> info_owner(
        info, [](pdf_obj* held) { pdf_drop_obj(detail::context(), held); });
    for (const InfoKey& key : info_keys()) {
        const QString& text = wanted.*key.field;
        // A text as the file had it stays in the file's own bytes (and encoding).
        if (info_text(ctx, info, key.key) == text)
            continue;
        // Encoded outside the guarded call because a MuPDF error leaves by longjmp, which would
        // skip the destructor of a QByteArray created inside.
        const QByteArray bytes = detail::encoded_text_string(text);
        pdf_obj* name = key.key;
        guarded(ctx, [&] { put_info_string(ctx, info, name, bytes); });
    }
    const QByteArray date = detail::pdf_date_string(now);
    guarded(ctx, [&] {
        put_info_string(ctx, info, PDF_NAME(ModDate), date);
        // Fetched again because the writes above may have put a new trailer in place. The
        // dictionary takes its own reference to `info`, so info_owner still drops ours.
        trailer = pdf_trailer(ctx, pdf);
        pdf_dict_put(ctx, trailer, PDF_NAME(Info), info);
    });

    pdf_obj* metadata = nullptr;
    guarded(ctx, [&] {
        metadata = pdf_dict_getp(ctx, trailer, "Root/Metadata");
        if (!pdf_is_stream(ctx, metadata))
            metadata = nullptr;
    });
    if (!metadata)
        return;
    fz_buffer* buffer = nullptr;
    guarded(ctx, [&] { buffer = pdf_load_stream(ctx, metadata); });
    unsigned char* data = nullptr;
    const size_t length = fz_buffer_storage(ctx, buffer, &data);
    // The storage belongs to the buffer, so the text is copied out of it before the buffer is
    // dropped.
    const QString xmp = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(length));
    fz_drop_buffer(ctx, buffer);
    const std::optional<QString> updated = detail::updated_xmp(xmp, wanted, now);
    if (!updated)
        return; // not XML: left as the file has it
    const QByteArray bytes = updated->toUtf8();
    fz_buffer* fresh = nullptr;
    guarded(ctx, [&] {
        // Keeps the value of `fresh` reliable after a longjmp, so the always block drops the right
        // buffer, or null when creating it failed.
        fz_var(fresh);
        fz_try(ctx) {
            fresh = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
            // The final 0 says the data is not compressed: pdf_load_stream() had decoded the
            // packet, and it goes back as plain text.
            pdf_update_stream(ctx, pdf, metadata, fresh, 0);
        }
        fz_always(ctx) {
            fz_drop_buffer(ctx, fresh);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
}

} // namespace engine
