#include "ops/font_choice.h"

#include "engine/error.h"
#include "engine/text_stamp.h"

#include <QFile>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct DropConfig {
    void operator()(FcConfig* config) const noexcept { FcConfigDestroy(config); }
};
struct DropPattern {
    void operator()(FcPattern* pattern) const noexcept { FcPatternDestroy(pattern); }
};
struct DropFontSet {
    void operator()(FcFontSet* set) const noexcept { FcFontSetDestroy(set); }
};
using ConfigOwner = std::unique_ptr<FcConfig, DropConfig>;

QString described(char32_t c) {
    return QString("«%1» (U+%2)")
        .arg(QString::fromUcs4(&c, 1), QString::number(uint(c), 16).toUpper().rightJustified(4, '0'));
}

// Only outline faces can be embedded: TrueType, or OpenType with either kind of outline.
bool embeddable(FcPattern* font) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch)
        return false;
    const QByteArray kind(reinterpret_cast<const char*>(format));
    FcBool outline = FcFalse;
    FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
    return outline && (kind == "TrueType" || kind == "CFF");
}

// The first face of `config`'s sans-serif order that has every character of `text`. Characters
// none of them has go to `unshown`, which starts as what the standard face lacks.
std::optional<FontChoice> first_covering(FcConfig* config, const QList<uint>& text,
                                         std::vector<char32_t>& unshown) {
    const std::unique_ptr<FcPattern, DropPattern> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    if (!pattern)
        return std::nullopt;
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcFontSet, DropFontSet> sorted(
        FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted)
        return std::nullopt;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* characters = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch || !embeddable(font))
            continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        const bool covers =
            std::all_of(text.begin(), text.end(), [&](uint c) { return FcCharSetHasChar(characters, c); });
        if (covers)
            return FontChoice{QFile::decodeName(reinterpret_cast<const char*>(file)), index};
        // What no face tried so far can show: that is what the user is told about.
        std::erase_if(unshown, [&](char32_t c) { return FcCharSetHasChar(characters, c); });
    }
    return std::nullopt;
}

FontChoice choose(FcConfig* config, const QString& text, std::vector<char32_t> unshown) {
    if (config) {
        if (std::optional<FontChoice> found = first_covering(config, text.toUcs4(), unshown))
            return *found;
    }
    if (unshown.empty())
        throw engine::Error("nessun font installato contiene insieme tutti i caratteri del testo");
    throw engine::Error(QString("il carattere %1 non è presente in nessun font installato")
                            .arg(described(unshown.front()))
                            .toStdString());
}

} // namespace

namespace ops {

FontChoice font_for_text(const QString& text) {
    std::vector<char32_t> unshown = engine::missing_characters({}, text);
    if (unshown.empty())
        return {};
    // The system's configuration, with the user's own preferences; the toolkit has usually loaded
    // it already, and the reference keeps it alive while it is read.
    const ConfigOwner system(FcConfigReference(nullptr));
    return choose(system.get(), text, std::move(unshown));
}

FontChoice font_for_text(const QString& text, const QStringList& folders) {
    std::vector<char32_t> unshown = engine::missing_characters({}, text);
    if (unshown.empty())
        return {};
    const ConfigOwner config(FcConfigCreate());
    if (config) {
        for (const QString& folder : folders)
            FcConfigAppFontAddDir(config.get(),
                                  reinterpret_cast<const FcChar8*>(QFile::encodeName(folder).constData()));
    }
    return choose(config.get(), text, std::move(unshown));
}

} // namespace ops
