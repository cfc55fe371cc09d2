/*
 * Builds an invisible text layer for a PDF page and attaches it. Placed words become a content
 * stream, and a generated TrueType program with empty glyphs becomes a font object; put_layer then
 * adds both to a page. LAYER_TAG ties the parts together: it is the marked-content tag, the font's
 * resource name and the mark by which an earlier layer is found again. The content opens with a
 * "Q", so it is balanced only behind the "q" stream that put_layer places first. The functions
 * that take an fz_context let MuPDF errors through, so they must run under the caller's fz_try.
 */
#include "engine/detail/invisible_text.h"

#include "engine/detail/page_resources.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace engine::detail {

namespace {

// Numbers in content streams are written with a point whatever the locale the program runs in.
void append_number(std::string& out, double value) {
    // to_chars would write "inf" or "nan", which no PDF reader takes as a number.
    if (!std::isfinite(value))
        value = 0;
    // Half of the last digit kept: a smaller negative value would otherwise come out as "-0".
    if (std::abs(value) < 5e-5)
        value = 0;
    // With a sign, the point and four decimals there is room for 26 digits before the point; a
    // longer number makes to_chars fail and is written as 0.
    std::array<char, 32> digits{};
    const auto [end, failed] =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, 4);
    std::string_view text(digits.data(), failed == std::errc() ? size_t(end - digits.data()) : 1);
    if (failed != std::errc())
        text = "0";
    // Trailing zeros say nothing and only lengthen a page of thousands of words.
    if (text.find('.') != std::string_view::npos) {
        // 12.5000 becomes 12.5, and 3.0000 becomes "3." and then 3. The point ends the loop, so
        // the zeros of 100 are kept and the text never runs empty.
        while (text.back() == '0')
            text.remove_suffix(1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    out += text;
    // The space parts this number from the next one or from the operator, so callers append
    // operators directly.
    out += ' ';
}

// The code points of a word's UTF-8, those past the Basic Multilingual Plane (and broken
// sequences) as U+FFFD: each character is one two-byte code of the layer's font.
std::vector<uint16_t> codes_of(const std::string& utf8) {
    std::vector<uint16_t> codes;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = 0xFFFD;
        size_t length = 1;
        // A byte that can begin no sequence, such as a stray continuation byte, matches no branch
        // and stays one U+FFFD of length 1.
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
        }
        if (length > 1) {
            // The text ends inside the sequence: only the lead byte is consumed, and the bytes
            // after it are judged on their own.
            if (i + length > utf8.size()) {
                length = 1;
            } else {
                // Keeps the payload bits of the lead byte. For E2 82 AC the length is 3, the mask
                // is 0x0F and cp starts as 2; the two continuation bytes make it 0x82 and then
                // 0x20AC.
                cp = lead & (0xFF >> (length + 1));
                for (size_t k = 1; k < length; ++k) {
                    const auto next = static_cast<unsigned char>(utf8[i + k]);
                    if ((next & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        // Resumes at the byte that broke the sequence, so a good character there
                        // is not lost: C3 41 gives U+FFFD and then "A".
                        length = k;
                        break;
                    }
                    cp = (cp << 6) | (next & 0x3F);
                }
            }
        }
        // Surrogates and control characters are replaced too; the ToUnicode map has no ranges for
        // the surrogates.
        if (cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0x20)
            cp = 0xFFFD;
        codes.push_back(uint16_t(cp));
        i += length;
    }
    return codes;
}

// Writes a hexadecimal string, four digits a code, so U+20AC becomes 20AC. Unlike a string in
// parentheses it needs no escapes, whatever the codes are.
void append_codes(std::string& out, const std::vector<uint16_t>& codes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    out += '<';
    for (const uint16_t code : codes) {
        out += HEX[(code >> 12) & 0xF];
        out += HEX[(code >> 8) & 0xF];
        out += HEX[(code >> 4) & 0xF];
        out += HEX[code & 0xF];
    }
    out += '>';
}

// Big-endian writing of a TrueType font's tables.
struct FontBytes {
    std::string bytes;
    void u16(unsigned value) {
        bytes += char((value >> 8) & 0xFF);
        bytes += char(value & 0xFF);
    }
    // The casts keep the two's complement bits: -200 is written as FF38.
    void s16(int value) { u16(unsigned(uint16_t(int16_t(value)))); }
    void u32(uint32_t value) {
        u16(value >> 16);
        u16(value & 0xFFFF);
    }
    void zeros(size_t count) { bytes.append(count, '\0'); }
};

// Sum of the big-endian 32-bit words, wrapping at 32 bits, as TrueType defines it. Bytes missing
// from the last word count as zero.
uint32_t table_checksum(const std::string& data, size_t offset, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < length ? static_cast<unsigned char>(data[offset + i + k]) : 0);
        sum += word;
    }
    return sum;
}

// The one source for the font's tables, its PDF descriptor and the stretching of words. The PDF
// entries count in thousandths of the em, so these values can be used there unscaled only while EM
// is 1000.
constexpr int EM = 1000, ADVANCE = 500, ASCENT = 800, DESCENT = -200;

} // namespace

// Each word sets its own font size, stretch and matrix, so none depends on the word before it and
// a skipped word shifts nothing.
std::string invisible_text_content(const std::vector<PlacedWord>& words) {
    std::string out;
    out.reserve(64 + words.size() * 96);
    // The "Q" closes the fence around the page's own content, so the layer starts from the page's
    // initial graphics state whatever that content left behind.
    out += "Q\n/";
    out += LAYER_TAG;
    // Rendering mode 3 neither fills nor strokes, yet the text can still be searched and selected.
    // The inner "q" keeps the mode from outliving the layer.
    out += " BMC\nq\nBT\n3 Tr\n";
    for (const PlacedWord& word : words) {
        std::vector<uint16_t> codes = codes_of(word.text);
        // Written as negated comparisons so that NaN is skipped as well; zero sizes would divide
        // by zero below.
        if (codes.empty() || !(word.size > 0) || !(word.width > 0))
            continue;
        const double glyphs = double(codes.size());
        // Percentage that stretches the fixed-width glyphs to the word's width. Four codes at size
        // 10 are naturally 4 × 10 × 0.5 = 20 wide, so a width of 30 gives 150. The product is a
        // double before the division by EM; ADVANCE / EM by itself would be the integer 0.
        const double scale = 100.0 * word.width / (glyphs * word.size * ADVANCE / EM);
        out += '/';
        out += LAYER_TAG;
        out += ' ';
        append_number(out, word.size);
        out += "Tf\n";
        append_number(out, scale);
        out += "Tz\n";
        // Operand order of Tm: the two direction vectors, then the origin. Tm replaces the matrix
        // instead of adding to it.
        for (const double value : {word.ux, word.uy, word.vx, word.vy, word.x, word.y})
            append_number(out, value);
        out += "Tm\n";
        // A space lets text extraction part this word from the next. It is added after the scale
        // is computed, so it does not narrow the word itself.
        if (!word.line_end)
            codes.push_back(0x20);
        append_codes(out, codes);
        out += " Tj\n";
    }
    out += "ET\nQ\nEMC\n";
    return out;
}

std::string glyphless_truetype() {
    struct Table {
        const char* tag;
        std::string data;
    };
    // Tables are added in ascending byte order of their tags, as the font directory requires;
    // "OS/2" comes first because capitals sort before small letters.
    std::vector<Table> tables;
    FontBytes os2;
    os2.u16(1);                                                    // version
    os2.s16(ADVANCE);                                              // xAvgCharWidth
    os2.u16(400);                                                  // usWeightClass
    os2.u16(5);                                                    // usWidthClass
    os2.u16(0);                                                    // fsType: installable
    for (int value : {650, 600, 0, 75, 650, 600, 0, 350, 50, 250}) // sub- and superscripts, strikeout
        os2.s16(value);
    os2.s16(0);    // sFamilyClass
    os2.zeros(10); // panose
    os2.zeros(16); // ulUnicodeRange1-4
    // Must stay exactly four bytes, since the fields behind it are found by fixed offsets.
    os2.bytes += "ZLKR";
    os2.u16(0x40);   // fsSelection: regular
    os2.u16(0x20);   // usFirstCharIndex
    os2.u16(0xFFFF); // usLastCharIndex
    os2.s16(ASCENT);
    os2.s16(DESCENT);
    os2.s16(0);
    os2.u16(ASCENT);
    os2.u16(-DESCENT);
    os2.u32(1); // ulCodePageRange1: Latin 1
    os2.u32(0);
    tables.push_back({"OS/2", os2.bytes});

    // A cmap that maps nothing: the PDF font reaches its glyph through CIDToGIDMap.
    FontBytes cmap;
    cmap.u16(0);
    cmap.u16(1);
    cmap.u16(3);
    cmap.u16(1);
    // The subtable begins after the 4-byte header and one 8-byte record.
    cmap.u32(12);
    // A format 4 subtable of twelve values, hence the length 24. Its single segment is the closing
    // one every such table needs: 0xFFFF plus the delta 1 wraps to glyph 0.
    for (unsigned value : {4u, 24u, 0u, 2u, 2u, 0u, 0u, 0xFFFFu, 0u, 0xFFFFu, 1u, 0u})
        cmap.u16(value);
    tables.push_back({"cmap", cmap.bytes});
    tables.push_back({"glyf", std::string()}); // both glyphs are empty

    FontBytes head;
    head.u32(0x00010000);
    head.u32(0x00010000);
    head.u32(0); // checkSumAdjustment, set below
    head.u32(0x5F0F3CF5);
    head.u16(0x000B);
    head.u16(EM);
    head.zeros(16); // created, modified
    head.s16(0);
    head.s16(DESCENT);
    head.s16(ADVANCE);
    head.s16(ASCENT);
    head.u16(0); // macStyle
    head.u16(8); // lowestRecPPEM
    head.s16(2); // fontDirectionHint
    head.s16(0); // indexToLocFormat: short offsets
    head.s16(0);
    tables.push_back({"head", head.bytes});

    FontBytes hhea;
    hhea.u32(0x00010000);
    hhea.s16(ASCENT);
    hhea.s16(DESCENT);
    hhea.s16(0);
    hhea.u16(ADVANCE);
    hhea.s16(0);
    hhea.s16(0);
    hhea.s16(ADVANCE);
    hhea.s16(1);
    hhea.s16(0);
    hhea.s16(0);
    hhea.zeros(8);
    hhea.s16(0);
    hhea.u16(2); // numberOfHMetrics
    tables.push_back({"hhea", hhea.bytes});

    FontBytes hmtx;
    // One advance and side bearing for each glyph; the advance has to match the DW of the PDF
    // font.
    for (int glyph = 0; glyph < 2; ++glyph) {
        hmtx.u16(ADVANCE);
        hmtx.s16(0);
    }
    tables.push_back({"hmtx", hmtx.bytes});
    FontBytes loca;
    // Three short offsets, one more than there are glyphs. All are zero, so each glyph has length
    // zero and draws nothing.
    loca.zeros(6);
    tables.push_back({"loca", loca.bytes});

    FontBytes maxp;
    maxp.u32(0x00010000);
    maxp.u16(2); // numGlyphs
    // The thirteen fields that a version 1.0 table has after the glyph count.
    for (int field = 0; field < 13; ++field)
        maxp.u16(field == 4 ? 2 : 0); // maxZones is 2
    tables.push_back({"maxp", maxp.bytes});

    FontBytes name;
    name.u16(0);
    name.u16(0);
    // No name records, so the string storage would start right after this 6-byte header.
    name.u16(6);
    tables.push_back({"name", name.bytes});

    FontBytes post;
    // Version 3 of the table carries no glyph names.
    post.u32(0x00030000);
    post.u32(0);
    post.s16(-100);
    post.s16(50);
    post.u32(1);
    post.zeros(16);
    tables.push_back({"post", post.bytes});

    FontBytes font;
    const unsigned count = unsigned(tables.size());
    font.u32(0x00010000);
    font.u16(count);
    // The largest power of two within the table count, times 16; the next two values are its
    // logarithm and the remainder. For ten tables that is 8, giving 128, 3 and 32. The first two
    // hold for 8 to 15 tables and must be changed outside that range.
    font.u16(128); // searchRange: 8 tables × 16
    font.u16(3);
    font.u16(count * 16 - 128);
    // The data begin behind the 12-byte header and one 16-byte record per table, here at 172. That
    // is a multiple of four, so padded tables all start on four-byte boundaries.
    size_t offset = 12 + 16 * tables.size();
    std::string body;
    size_t head_offset = 0;
    for (const Table& table : tables) {
        std::string padded = table.data;
        // The outer remainder keeps a table whose length is already a multiple of four from
        // gaining four more bytes. The directory records the length without padding.
        padded.append((4 - padded.size() % 4) % 4, '\0');
        font.bytes.append(table.tag, 4);
        font.u32(table_checksum(padded, 0, padded.size()));
        font.u32(uint32_t(offset + body.size()));
        font.u32(uint32_t(table.data.size()));
        if (std::strcmp(table.tag, "head") == 0)
            head_offset = offset + body.size();
        body += padded;
    }
    std::string bytes = font.bytes + body;
    // The format wants the whole file to sum to 0xB1B0AFBA; unsigned arithmetic wraps as the sum
    // does.
    const uint32_t adjustment = 0xB1B0AFBAu - table_checksum(bytes, 0, bytes.size());
    // Bytes 8 to 11 of "head" take the adjustment. This comes last because both the table's own
    // checksum and the file's are defined with this field at zero.
    for (int k = 0; k < 4; ++k)
        bytes[head_offset + 8 + size_t(k)] = char((adjustment >> (24 - 8 * k)) & 0xFF);
    return bytes;
}

namespace {

// Plain C under the caller's fz_try: a stream object of `length` bytes, a new reference.
pdf_obj* add_bytes_stream(fz_context* ctx, pdf_document* doc, const char* data, size_t length,
                          pdf_obj* dict) {
    // The bytes are copied, so the caller's data need not outlive the call.
    fz_buffer* buffer =
        fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data), length);
    pdf_obj* stream = nullptr;
    fz_try(ctx) {
        // The last argument says that the bytes are not compressed.
        stream = pdf_add_stream(ctx, doc, buffer, dict, 0);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return stream;
}

// The ToUnicode of the layer's font: each two-byte code is the character of the same number.
void append_identity_unicode(fz_context* ctx, fz_buffer* out) {
    fz_append_string(ctx, out,
                     "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    // One range per high byte, because only the last byte of a code may vary within a range.
    // Without the eight surrogate rows 248 remain.
    std::array<int, 256> highs{};
    int count = 0;
    for (int high = 0; high < 256; ++high)
        if (high < 0xD8 || high > 0xDF) // surrogates are no characters
            highs[size_t(count++)] = high;
    // A CMap block may hold at most 100 ranges, so the 248 are written as 100, 100 and 48.
    for (int start = 0; start < count; start += 100) {
        const int block = count - start < 100 ? count - start : 100;
        fz_append_printf(ctx, out, "%d beginbfrange\n", block);
        for (int k = start; k < start + block; ++k) {
            const int high = highs[size_t(k)];
            // MuPDF's own formatting knows no upper-case hexadecimal.
            char range[32];
            // For 0x20 this gives "<2000> <20FF> <2000>". With its newline and terminator a line
            // takes 22 of the 32 bytes.
            std::snprintf(range, sizeof range, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
            fz_append_string(ctx, out, range);
        }
        fz_append_string(ctx, out, "endbfrange\n");
    }
    fz_append_string(ctx, out, "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
}

// Plain C under the caller's fz_try: whether the decoded stream's first bytes satisfy `test`.
template <typename Test> bool stream_starts(fz_context* ctx, pdf_obj* stream, Test&& test) {
    if (!pdf_is_stream(ctx, stream))
        return false;
    // The whole stream is decoded, not only its start. An error here needs no clean-up, as no
    // buffer exists yet.
    fz_buffer* buffer = pdf_load_stream(ctx, stream);
    bool result = false;
    fz_try(ctx) {
        unsigned char* data = nullptr;
        const size_t length = fz_buffer_storage(ctx, buffer, &data);
        result = test(reinterpret_cast<const char*>(data), length);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return result;
}

// True only for a single "q" among white space: "q\n" passes, "q 1 w" does not. strchr also finds
// its terminator, so a zero byte counts as white space, as it does in PDF.
bool is_fence_stream(fz_context* ctx, pdf_obj* stream) {
    return stream_starts(ctx, stream, [](const char* data, size_t length) {
        size_t i = 0;
        while (i < length && std::strchr(" \t\r\n", data[i]))
            ++i;
        if (i >= length || data[i] != 'q')
            return false;
        for (++i; i < length; ++i)
            if (!std::strchr(" \t\r\n", data[i]))
                return false;
        return true;
    });
}

} // namespace

// Wraps the font program as a Type0 font over one CIDFontType2. A code of the content passes
// unchanged through Identity-H as the CID; CIDToGIDMap then leads it to an empty glyph and
// ToUnicode to its character. The caller owns the returned reference.
pdf_obj* add_layer_font(fz_context* ctx, pdf_document* doc, const std::string& font_program) {
    pdf_obj* file = nullptr;
    pdf_obj* descriptor = nullptr;
    pdf_obj* map = nullptr;
    pdf_obj* cid_font = nullptr;
    pdf_obj* unicode = nullptr;
    pdf_obj* font = nullptr;
    fz_buffer* buffer = nullptr;
    // MuPDF reports errors by longjmp; without fz_var the clean-up could see stale values of the
    // locals changed inside fz_try.
    fz_var(file);
    fz_var(descriptor);
    fz_var(map);
    fz_var(cid_font);
    fz_var(unicode);
    fz_var(font);
    fz_var(buffer);
    fz_try(ctx) {
        file = add_bytes_stream(ctx, doc, font_program.data(), font_program.size(), nullptr);
        pdf_dict_put_int(ctx, file, PDF_NAME(Length1), int64_t(font_program.size()));

        descriptor = pdf_add_new_dict(ctx, doc, 10);
        pdf_dict_put(ctx, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
        pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), LAYER_FONT_NAME);
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(Flags), 4); // symbolic
        pdf_dict_put_rect(ctx, descriptor, PDF_NAME(FontBBox), fz_make_rect(0, DESCENT, ADVANCE, ASCENT));
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(ItalicAngle), 0);
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(Ascent), ASCENT);
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(Descent), DESCENT);
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(CapHeight), 700);
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(StemV), 80);
        pdf_dict_put(ctx, descriptor, PDF_NAME(FontFile2), file);

        // Every code leads to glyph 1.
        std::array<unsigned char, 512> ones{};
        // Map entries are big-endian 16-bit glyph numbers, so setting the odd bytes makes each one
        // 0x0001.
        for (size_t i = 1; i < ones.size(); i += 2)
            ones[i] = 1;
        // Two bytes for each of the 65536 codes, filled by 256 copies of the 512-byte block.
        buffer = fz_new_buffer(ctx, 65536 * 2);
        for (int k = 0; k < 256; ++k)
            fz_append_data(ctx, buffer, ones.data(), ones.size());
        map = pdf_add_stream(ctx, doc, buffer, nullptr, 0);
        fz_drop_buffer(ctx, buffer);
        // Cleared because the variable is used again: if the next allocation failed, fz_always
        // would drop the old buffer a second time.
        buffer = nullptr;

        cid_font = pdf_add_new_dict(ctx, doc, 8);
        pdf_dict_put(ctx, cid_font, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(ctx, cid_font, PDF_NAME(Subtype), PDF_NAME(CIDFontType2));
        pdf_dict_put_name(ctx, cid_font, PDF_NAME(BaseFont), LAYER_FONT_NAME);
        // A borrowed reference owned by cid_font, so it is not dropped; the same goes for the
        // descendants array below.
        pdf_obj* system = pdf_dict_put_dict(ctx, cid_font, PDF_NAME(CIDSystemInfo), 3);
        pdf_dict_put_string(ctx, system, PDF_NAME(Registry), "Adobe", 5);
        pdf_dict_put_string(ctx, system, PDF_NAME(Ordering), "Identity", 8);
        pdf_dict_put_int(ctx, system, PDF_NAME(Supplement), 0);
        pdf_dict_put(ctx, cid_font, PDF_NAME(FontDescriptor), descriptor);
        // One default width serves all codes. It must agree with the width that
        // invisible_text_content reckons with, or words would not fill their boxes.
        pdf_dict_put_int(ctx, cid_font, PDF_NAME(DW), ADVANCE);
        pdf_dict_put(ctx, cid_font, PDF_NAME(CIDToGIDMap), map);

        buffer = fz_new_buffer(ctx, 8192);
        append_identity_unicode(ctx, buffer);
        unicode = pdf_add_stream(ctx, doc, buffer, nullptr, 0);

        font = pdf_add_new_dict(ctx, doc, 6);
        pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type0));
        pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), LAYER_FONT_NAME);
        pdf_dict_put(ctx, font, PDF_NAME(Encoding), PDF_NAME(Identity_H));
        pdf_obj* descendants = pdf_dict_put_array(ctx, font, PDF_NAME(DescendantFonts), 1);
        pdf_array_push(ctx, descendants, cid_font);
        pdf_dict_put(ctx, font, PDF_NAME(ToUnicode), unicode);
    }
    // The dictionaries hold references of their own, so the local ones are dropped on success and
    // failure alike; only the font survives, and only on success.
    fz_always(ctx) {
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, file);
        pdf_drop_obj(ctx, descriptor);
        pdf_drop_obj(ctx, map);
        pdf_drop_obj(ctx, cid_font);
        pdf_drop_obj(ctx, unicode);
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, font);
        fz_rethrow(ctx);
    }
    return font;
}

// Looks for the tag that invisible_text_content writes right after its "Q". That opening must stay
// within the first 64 bytes, or an earlier layer is no longer recognised and replaced.
bool is_layer_stream(fz_context* ctx, pdf_obj* stream) {
    return stream_starts(ctx, stream, [](const char* data, size_t length) {
        const std::string_view start(data, length < 64 ? length : 64);
        return start.find(std::string("/") + LAYER_TAG + " BMC") != std::string_view::npos;
    });
}

// Leaves Contents as an array: the "q" fence, the page's own streams, then the layer, whose
// leading "Q" closes the fence. With `replace`, earlier layers are left out; without it they stay
// and the new one gets a further fence around them all.
void put_layer(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* font, const std::string& content,
               bool replace) {
    pdf_obj* contents = nullptr;
    pdf_obj* kept = nullptr;
    pdf_obj* layer = nullptr;
    pdf_obj* copy = nullptr;
    fz_var(contents);
    fz_var(kept);
    fz_var(layer);
    fz_var(copy);
    fz_try(ctx) {
        // The page's own streams, in order; a content entry the file does not hold draws nothing
        // and is left out rather than written as null, which readers refuse in an array.
        kept = pdf_new_array(ctx, doc, 4);
        bool removed = false;
        pdf_obj* old = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        // Contents may be an array, one stream or absent. An absent one is tried as a single
        // entry, fails the stream test and leaves the list empty.
        const int n = pdf_is_array(ctx, old) ? pdf_array_len(ctx, old) : 1;
        for (int i = 0; i < n; ++i) {
            pdf_obj* stream = pdf_is_array(ctx, old) ? pdf_array_get(ctx, old, i) : old;
            if (!pdf_is_stream(ctx, stream))
                continue;
            if (replace && is_layer_stream(ctx, stream)) {
                removed = true;
                continue;
            }
            pdf_array_push(ctx, kept, stream);
        }
        // The fence an earlier layer put before the page's content still stands for the new one.
        const bool fenced =
            removed && pdf_array_len(ctx, kept) > 0 && is_fence_stream(ctx, pdf_array_get(ctx, kept, 0));
        contents = pdf_new_array(ctx, doc, pdf_array_len(ctx, kept) + 2);
        if (!fenced)
            pdf_array_push_drop(ctx, contents, add_bytes_stream(ctx, doc, "q\n", 2, nullptr));
        const int count = pdf_array_len(ctx, kept);
        for (int i = 0; i < count; ++i)
            pdf_array_push(ctx, contents, pdf_array_get(ctx, kept, i));
        layer = add_bytes_stream(ctx, doc, content.data(), content.size(), nullptr);
        pdf_array_push(ctx, contents, layer);

        // Resources of the page's own, so the pages that shared them keep theirs as they are.
        pdf_obj* resources = own_page_resources(ctx, doc, page);
        // An indirect dictionary may be referred to from elsewhere, so the page gets a direct
        // copy. The copy is shallow; its entries still point to the shared objects.
        if (pdf_is_indirect(ctx, resources)) {
            copy = pdf_copy_dict(ctx, resources);
            pdf_dict_put(ctx, page, PDF_NAME(Resources), copy);
            pdf_drop_obj(ctx, copy);
            // Cleared because the reference is already dropped and fz_always drops `copy` again;
            // the page now keeps the dictionary alive.
            copy = nullptr;
            resources = pdf_dict_get(ctx, page, PDF_NAME(Resources));
        }
        // The font dictionary can be shared even when the resources are not, so it is copied
        // before the entry is added. An entry of the same name from an earlier layer is
        // overwritten in the copy.
        pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
        copy = pdf_is_dict(ctx, fonts) ? pdf_copy_dict(ctx, fonts) : pdf_new_dict(ctx, doc, 1);
        pdf_dict_puts(ctx, copy, LAYER_TAG, font);
        pdf_dict_put(ctx, resources, PDF_NAME(Font), copy);
        // Set last, so an error in any step above leaves the page's Contents as they were.
        pdf_dict_put(ctx, page, PDF_NAME(Contents), contents);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, contents);
        pdf_drop_obj(ctx, kept);
        pdf_drop_obj(ctx, layer);
        pdf_drop_obj(ctx, copy);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace engine::detail
