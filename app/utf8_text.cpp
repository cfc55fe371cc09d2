#include "app/utf8_text.h"

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

void append(QString& out, char32_t code) {
    if (code > 0xFFFF) {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
    } else {
        out += QChar(char16_t(code));
    }
}

} // namespace

QString decode_utf8_lossy(const QByteArray& bytes) {
    // Qt's own decoder replaces every byte of a sequence cut short, so one broken character would
    // show as several replacement marks; this follows the standard's "maximal subpart" rule.
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out += QChar(char16_t(lead));
            ++i;
            continue;
        }
        int needed = 0;
        char32_t code = 0;
        unsigned char lower = 0x80, upper = 0xBF; // the range allowed for the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            code = lead & 0x0F;
            if (lead == 0xE0)
                lower = 0xA0; // no overlong forms
            if (lead == 0xED)
                upper = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            code = lead & 0x07;
            if (lead == 0xF0)
                lower = 0x90;
            if (lead == 0xF4)
                upper = 0x8F; // nothing past U+10FFFF
        } else {
            append(out, REPLACEMENT);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool complete = true;
        for (int k = 0; k < needed; ++k, ++j) {
            const unsigned char lo = k == 0 ? lower : 0x80;
            const unsigned char hi = k == 0 ? upper : 0xBF;
            if (j >= n || p[j] < lo || p[j] > hi) {
                complete = false;
                break;
            }
            code = (code << 6) | (p[j] & 0x3F);
        }
        // A broken sequence is replaced once, and the byte that broke it is read afresh.
        append(out, complete ? code : REPLACEMENT);
        i = j;
    }
    return out;
}
