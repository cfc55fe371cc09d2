#include "engine/text_shaping.h"

#include "engine/detail/context.h"
#include "engine/error.h"

#include <QFile>
#include <QtEndian>

#include <hb.h>

#include <algorithm>
#include <memory>

namespace engine {

namespace {

// A run of text at one embedding level, in logical order: [start, start + length) of the line.
struct Run {
    size_t start = 0;
    size_t length = 0;
    int level = 0;
};

struct RunCollector {
    const uint32_t* text = nullptr;
    std::vector<Run>* runs = nullptr;
};

void collect_run(const uint32_t* fragment, size_t length, int level, int, void* arg) {
    auto* collector = static_cast<RunCollector*>(arg);
    collector->runs->push_back(Run{size_t(fragment - collector->text), length, level});
}

// The runs of `text` in logical order, each with its bidirectional level; the paragraph's own
// direction comes from its first strong character.
std::vector<Run> bidi_runs(const std::vector<uint32_t>& text) {
    std::vector<Run> runs;
    if (text.empty())
        return runs;
    fz_context* ctx = detail::context();
    RunCollector collector{text.data(), &runs};
    const uint32_t* data = text.data();
    const size_t size = text.size();
    detail::guarded(ctx, [&] {
        fz_bidi_direction base = FZ_BIDI_NEUTRAL;
        fz_bidi_fragment_text(ctx, data, size, &base, collect_run, &collector, 0);
    });
    return runs;
}

// Rule L2 of the bidirectional algorithm over whole runs: from the highest level down to the
// lowest odd one, every maximal sequence of runs at that level or above is reversed.
void to_visual_order(std::vector<Run>& runs) {
    if (runs.empty())
        return;
    int highest = 0, lowest_odd = 1000;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
        if (run.level % 2)
            lowest_odd = std::min(lowest_odd, run.level);
    }
    for (int level = highest; level >= lowest_odd; --level) {
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < runs.size() && runs[end].level >= level)
                ++end;
            std::reverse(runs.begin() + std::ptrdiff_t(i), runs.begin() + std::ptrdiff_t(end));
            i = end;
        }
    }
}

struct DropBlob {
    void operator()(hb_blob_t* blob) const noexcept { hb_blob_destroy(blob); }
};
struct DropFace {
    void operator()(hb_face_t* face) const noexcept { hb_face_destroy(face); }
};
struct DropFont {
    void operator()(hb_font_t* font) const noexcept { hb_font_destroy(font); }
};
struct DropBuffer {
    void operator()(hb_buffer_t* buffer) const noexcept { hb_buffer_destroy(buffer); }
};

[[noreturn]] void no_face() {
    throw Error("il file del font non contiene un carattere leggibile");
}

quint32 read32(const QByteArray& bytes, qint64 at) {
    if (at < 0 || at + 4 > bytes.size())
        no_face();
    return qFromBigEndian<quint32>(bytes.constData() + at);
}
quint16 read16(const QByteArray& bytes, qint64 at) {
    if (at < 0 || at + 2 > bytes.size())
        no_face();
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

// A face of a collection as a file of its own: its table directory with the tables copied after
// it, each on a four-byte boundary, their checksums unchanged.
QByteArray face_of_collection(const QByteArray& file, int index) {
    const quint32 faces = read32(file, 8);
    if (index < 0 || quint32(index) >= faces)
        no_face();
    const qint64 directory = read32(file, 12 + 4 * qint64(index));
    const quint16 tables = read16(file, directory + 4);
    const qint64 header = 12 + 16 * qint64(tables);
    QByteArray face(header, '\0');
    std::copy_n(file.constData() + directory, 12, face.data());
    QByteArray body;
    for (quint16 t = 0; t < tables; ++t) {
        const qint64 record = directory + 12 + 16 * qint64(t);
        const quint32 offset = read32(file, record + 8);
        const quint32 length = read32(file, record + 12);
        if (qint64(offset) + qint64(length) > file.size())
            no_face();
        const qint64 placed = header + body.size();
        std::copy_n(file.constData() + record, 8, face.data() + 12 + 16 * t);
        qToBigEndian<quint32>(quint32(placed), face.data() + 12 + 16 * t + 8);
        qToBigEndian<quint32>(length, face.data() + 12 + 16 * t + 12);
        body.append(file.constData() + offset, length);
        body.append(QByteArray((4 - length % 4) % 4, '\0'));
    }
    return face + body;
}

// Gives the glyphs of one cluster the characters they stand for: a glyph that is a character's own
// (a base letter, a mark placed on it, a vowel sign drawn before its consonant) reads back as that
// character; the others (joined forms, ligatures) take what is left in logical order, the last of
// them all that remains. Every character is read back once, so a reader that knows nothing of the
// shaping still gets the text as typed.
void name_cluster(hb_font_t* font, const std::vector<size_t>& cluster, std::vector<uint32_t>& pool,
                  std::vector<ShapedGlyph>& glyphs) {
    std::vector<size_t> unnamed;
    for (size_t at : cluster) {
        auto own = std::find_if(pool.begin(), pool.end(), [&](uint32_t c) {
            hb_codepoint_t nominal = 0;
            return hb_font_get_nominal_glyph(font, c, &nominal) && int(nominal) == glyphs[at].glyph;
        });
        if (own == pool.end()) {
            unnamed.push_back(at);
            continue;
        }
        glyphs[at].text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&*own), 1);
        pool.erase(own);
    }
    for (size_t i = 0; i < unnamed.size() && !pool.empty(); ++i) {
        const size_t take = i + 1 == unnamed.size() ? pool.size() : 1;
        glyphs[unnamed[i]].text =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(pool.data()), qsizetype(take));
        pool.erase(pool.begin(), pool.begin() + std::ptrdiff_t(take));
    }
    // Characters no glyph stands for (a joiner the face draws as nothing) ride on the first glyph.
    if (!pool.empty() && !cluster.empty())
        glyphs[cluster.front()].text +=
            QString::fromUcs4(reinterpret_cast<const char32_t*>(pool.data()), qsizetype(pool.size()));
}

} // namespace

QByteArray face_bytes(const QString& font_file, int index) {
    QFile file(font_file);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QString("impossibile leggere il font %1: %2").arg(font_file, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("ttcf"))
        return face_of_collection(bytes, index);
    if (index != 0)
        no_face();
    return bytes;
}

std::vector<ShapedGlyph> shape_line(const QByteArray& font_bytes, const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    const std::vector<uint32_t> code_points(ucs4.begin(), ucs4.end());
    std::vector<Run> runs = bidi_runs(code_points);
    to_visual_order(runs);

    const std::unique_ptr<hb_blob_t, DropBlob> blob(hb_blob_create(
        font_bytes.constData(), unsigned(font_bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    const std::unique_ptr<hb_face_t, DropFace> face(hb_face_create(blob.get(), 0));
    const unsigned units = hb_face_get_upem(face.get());
    if (hb_face_get_glyph_count(face.get()) == 0 || units == 0)
        no_face();
    const std::unique_ptr<hb_font_t, DropFont> font(hb_font_create(face.get()));
    hb_font_set_scale(font.get(), int(units), int(units));
    const double em = units;

    std::vector<ShapedGlyph> glyphs;
    for (const Run& run : runs) {
        const std::unique_ptr<hb_buffer_t, DropBuffer> buffer(hb_buffer_create());
        // The whole line goes in as context, so letters join across the run's edges as they should.
        hb_buffer_add_utf32(buffer.get(), code_points.data(), int(code_points.size()), unsigned(run.start),
                            int(run.length));
        hb_buffer_set_direction(buffer.get(), run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer.get());
        hb_shape(font.get(), buffer.get(), nullptr, 0);

        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer.get(), &count);
        // A cluster is named by the index of its first character; it reaches up to the next
        // cluster's first character in logical order, or the run's end.
        std::vector<unsigned> starts;
        for (unsigned i = 0; i < count; ++i)
            starts.push_back(info[i].cluster);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        const size_t first = glyphs.size();
        std::vector<std::vector<size_t>> members(starts.size());
        for (unsigned i = 0; i < count; ++i) {
            ShapedGlyph g;
            g.glyph = int(info[i].codepoint);
            g.x_advance = position[i].x_advance / em;
            g.y_advance = position[i].y_advance / em;
            g.x_offset = position[i].x_offset / em;
            g.y_offset = position[i].y_offset / em;
            const size_t k =
                size_t(std::lower_bound(starts.begin(), starts.end(), info[i].cluster) - starts.begin());
            members[k].push_back(first + i);
            glyphs.push_back(g);
        }
        for (size_t k = 0; k < starts.size(); ++k) {
            const size_t end = k + 1 < starts.size() ? starts[k + 1] : run.start + run.length;
            std::vector<uint32_t> pool(code_points.begin() + std::ptrdiff_t(starts[k]),
                                       code_points.begin() + std::ptrdiff_t(end));
            std::vector<size_t>& cluster = members[k];
            // Right-to-left glyphs come out in visual order: reversed, they follow the characters.
            if (run.level % 2)
                std::reverse(cluster.begin(), cluster.end());
            name_cluster(font.get(), cluster, pool, glyphs);
        }
    }
    return glyphs;
}

} // namespace engine
