/*
 * Times outside programs and reads this process's memory for the benchmarks, prints their figures,
 * and writes the long synthetic PDF they work on. The document is planned before it is written:
 * write_realistic_pdf first works out the number of every object, so that a page can point at a
 * parent or at another page not yet written, then hands the bodies one by one to ObjectWriter,
 * which notes their offsets for the cross-reference table. Text, link targets and pictures come
 * from generators with fixed seeds, so the order in which numbers are drawn is part of the
 * document. Failures of a tool or of a memory reading come back as -1 or false, while a document
 * that cannot be written throws.
 */
#include "bench/bench_support.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>

#include <hb-subset.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

constexpr int TOOL_LIMIT_MS = 600'000;

} // namespace

double elapsed_ms(const QElapsedTimer& clock) {
    // Taken from nanoseconds, so that runs shorter than a millisecond keep their fraction.
    return double(clock.nsecsElapsed()) / 1e6;
}

// The lookup on PATH is left out of the time, while starting the process is part of it. Output
// goes straight to the null device rather than through a pipe, so this process spends no time
// reading it.
double tool_ms(const QString& program, const QStringList& arguments, ToolErrors errors) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        std::fprintf(stderr, "%s not found (scripts/setup bench)\n", qPrintable(program));
        return -1;
    }
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    if (errors == ToolErrors::Discard)
        process.setStandardErrorFile(QProcess::nullDevice());
    else
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(path, arguments);
    // The exit code means something only after a normal exit, so the exit status is tested before
    // it. On a timeout the tool is still running at the return, and QProcess's destructor kills
    // it.
    if (!process.waitForStarted() || !process.waitForFinished(TOOL_LIMIT_MS) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(arguments.join(' ')));
        return -1;
    }
    return elapsed_ms(clock);
}

// `field` must include its colon: strtol starts right after the prefix, skips the blanks and stops
// at the unit, so "VmHWM:" on a line "VmHWM:   20480 kB" gives 20480. Without the colon it would
// stop at once and give 0.
long status_kib(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0) {
            value = std::strtol(line + n, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

// Linux resets the peak resident size of a process when "5" is written to its clear_refs.
bool reset_peak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool written = std::fputs("5", f) >= 0;
    // The write is buffered, so a refusal by the kernel may show only when fclose flushes it.
    // fclose stands first in the condition so that the file is closed even when fputs failed.
    return std::fclose(f) == 0 && written;
}

double mib(long kib) {
    return double(kib) / 1024.0;
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB.
    return double(usage.ru_maxrss) / 1024.0;
}

QList<PageSpec> mixed_pages(int count) {
    const PageSpec sizes[] = {
        {595, 842, 0, {}, {}}, {842, 595, 0, {}, {}}, {300, 400, 0, {}, {}}, {612, 792, 0, {}, {}}};
    QList<PageSpec> pages;
    pages.reserve(count);
    for (int i = 0; i < count; ++i)
        pages.append(sizes[i % 4]);
    return pages;
}

QList<PageSpec> letter_with_landscape(int count) {
    QList<PageSpec> pages = pages_of(count);
    // Indices 0, 3, 6 and so on, which are pages 1, 4, 7.
    for (int i = 0; i < count; i += 3)
        pages[i] = PageSpec{842, 595};
    return pages;
}

void use_offscreen_without_display() {
    // A platform chosen by the user wins, and either an X11 or a Wayland display is enough to
    // leave Qt's own choice alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void note(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

QString reference_tool(const QString& program, const QString& package) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        note(qPrintable(QString("%1 not found (Debian package %2, scripts/setup bench): printing the "
                                "program's own figures only")
                            .arg(program, package)));
    return path;
}

void figure(const char* name, double value) {
    std::printf("%s: %.1f\n", name, value);
    // Standard output is buffered in blocks when it goes to a file or a pipe. Flushing shows each
    // figure as soon as it is measured and keeps it if a later step crashes.
    std::fflush(stdout);
}

void count_figure(const char* name, long long value) {
    std::printf("%s: %lld\n", name, value);
    std::fflush(stdout);
}

namespace {

// The face a realistic document's text is set in, as word processors embed it.
constexpr const char* REALISTIC_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int KIDS_A_NODE = 8;
constexpr int LINES_A_PAGE = 40;
constexpr int PICTURE_EVERY = 20;
constexpr int WEB_LINK_EVERY = 5;
constexpr int WORD_EVERY = 100;
// Eight variants, 45 degrees of hue apart, go once round the colour circle.
constexpr int PICTURE_VARIANTS = 8;
constexpr double PAGE_WIDTH = 595;
constexpr double PAGE_HEIGHT = 842;

// Office prose: the same few hundred words as any such document repeats, accents included.
const char* const WORDS[] = {
    "il",         "documento", "della",     "società",   "è",        "stato",     "approvato",  "dal",
    "consiglio",  "di",        "nella",     "seduta",    "del",      "mese",      "scorso",     "con",
    "voto",       "unanime",   "dei",       "presenti",  "le",       "modifiche", "allo",       "statuto",
    "riguardano", "la",        "sede",      "legale",    "e",        "capitale",  "sociale",    "che",
    "viene",      "aumentato", "fino",      "a",         "euro",     "per",       "ogni",       "azione",
    "emessa",     "secondo",   "quanto",    "previsto",  "dalla",    "legge",     "vigente",    "in",
    "materia",    "bilancio",  "esercizio", "relazione", "revisore", "conti",     "pagamento",  "fattura",
    "scadenza",   "fornitore", "cliente",   "ordine",    "consegna", "merce",     "prezzo",     "quantità",
    "città",      "perché",    "però",      "più",       "già",      "verbale",   "assemblea",  "soci",
    "delibera",   "articolo",  "comma",     "entro",     "giorni",   "dalla",     "data",       "ricevimento",
    "richiesta",  "ufficio",   "personale", "progetto",  "attività", "risultati", "previsioni", "costi"};

// A small generator of its own, so every run writes the same document.
struct Random {
    // Must not start at zero: shifts and exclusive ors of zero stay zero, and every number drawn
    // would be 0.
    quint64 state;
    // A 64-bit xorshift step. The lowest 11 bits of the state are dropped and the next 32
    // returned.
    quint32 next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return quint32(state >> 11);
    }
    // From 0 to n - 1; `n` must be positive, since it is the divisor.
    int below(int n) { return int(next() % quint32(n)); }
};

// A Flate stream's data: qCompress puts the length before zlib's own stream.
QByteArray deflated(const QByteArray& data) {
    return qCompress(data, 6).mid(4);
}

// One page's running text, escaped for a PDF string in WinAnsi (Latin-1 for these letters).
QByteArray text_line(Random& random, int most, bool with_word) {
    // The word searched for comes second, so it is never capitalised.
    QString line = QString::fromUtf8(WORDS[random.below(int(std::size(WORDS)))]);
    if (with_word)
        line += QString(" ") + REALISTIC_WORD;
    // Stops at the first word that does not fit instead of trying a shorter one. With `most` 44
    // and a line of 38 characters, "consiglio" would make 38 + 1 + 9 = 48, so the line ends there.
    // The full stop comes on top of `most`.
    while (true) {
        const QString word = QString::fromUtf8(WORDS[random.below(int(std::size(WORDS)))]);
        if (line.size() + 1 + word.size() > most)
            break;
        line += " " + word;
    }
    line[0] = line[0].toUpper();
    // No word in the list holds a parenthesis or a backslash, so nothing needs escaping here; a
    // new word with one would break the PDF string it is put in. New words must also stay within
    // Latin-1.
    return line.toLatin1() + ".";
}

// Photographs of a few kinds, as JPEG bytes; each placed picture gets a comment of its own, so no
// two are the same bytes.
QList<QByteArray> picture_variants() {
    QList<QByteArray> variants;
    Random random{0x9e3779b97f4a7c15ull};
    for (int v = 0; v < PICTURE_VARIANTS; ++v) {
        QImage picture(400, 300, QImage::Format_RGB32);
        QLinearGradient sky(0, 0, 0, 300);
        sky.setColorAt(0, QColor::fromHsv((v * 45) % 360, 90, 240));
        sky.setColorAt(1, QColor::fromHsv((v * 45 + 120) % 360, 160, 120));
        QPainter painter(&picture);
        // Covers the whole image, whose pixels are uninitialised until then.
        painter.fillRect(picture.rect(), sky);
        for (int i = 0; i < 12; ++i) {
            painter.setBrush(QColor::fromHsv(random.below(360), 150, 200));
            painter.drawEllipse(random.below(360), random.below(260), 20 + random.below(90),
                                20 + random.below(70));
        }
        // Painting has to be over before the pixels are changed directly below.
        painter.end();
        // A camera's grain, which is what makes a photograph's JPEG its size.
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                // From -12 to 12, the same for the three channels, so the grain changes brightness
                // rather than hue. The clamp matters because qRgb keeps only the low eight bits:
                // 250 + 12 = 262 would wrap round to 6, a dark speck in a bright area.
                const int d = random.below(25) - 12;
                const QRgb c = row[x];
                row[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                              std::clamp(qBlue(c) + d, 0, 255));
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 80);
        variants << bytes;
    }
    return variants;
}

// Puts a comment segment into a JPEG without decoding it, so the picture itself is unchanged. `at`
// starts at 2, past the start-of-image marker.
QByteArray with_comment(const QByteArray& jpeg, const QByteArray& comment) {
    // After the JFIF segment, which must come first.
    int at = 2;
    // The segment's length counts its own two bytes but not the marker before them, so the segment
    // ends at 4 + length: the usual JFIF length of 16 puts the comment at byte 20.
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        at = 4 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5]));
    QByteArray segment("\xFF\xFE", 2);
    // The length includes its own two bytes: "Foto 11" has 7, so 9 is written, high byte first.
    // Two bytes hold at most 65,535, which limits the comment to 65,533 bytes.
    const int length = int(comment.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += comment;
    return jpeg.left(at) + segment + jpeg.mid(at);
}

// The face as word processors embed it: only the letters of WinAnsi's Latin-1 half, which is all
// the text uses (a few tens of KiB, not the whole face's 740 KiB in every file a split writes).
// The whole face when HarfBuzz cannot subset it.
QByteArray face_subset(const QByteArray& face) {
    // The blob reads the bytes of `face` in place, without a copy, so `face` must outlive both the
    // blob and the HarfBuzz face made from it. Both are released before the return.
    hb_blob_t* blob =
        hb_blob_create(face.constData(), unsigned(face.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* whole = hb_face_create(blob, 0);
    QByteArray subset;
    if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
        hb_set_t* codes = hb_subset_input_unicode_set(input);
        // In 32..126 and 160..255 a WinAnsi code equals its Unicode number, so the codes can be
        // added as they are. Those between differ and are left out.
        for (hb_codepoint_t code = 32; code < 256; ++code)
            if (code < 127 || code >= 160)
                hb_set_add(codes, code);
        if (hb_face_t* made = hb_subset_or_fail(whole, input)) {
            hb_blob_t* bytes = hb_face_reference_blob(made);
            unsigned length = 0;
            const char* data = hb_blob_get_data(bytes, &length);
            // `data` belongs to the blob, so it is copied before the blob is released.
            subset = QByteArray(data, qsizetype(length));
            hb_blob_destroy(bytes);
            hb_face_destroy(made);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(whole);
    hb_blob_destroy(blob);
    return subset.isEmpty() ? face : subset;
}

// The face's advance widths for WinAnsi codes 32..255 in thousandths of an em (0 for codes it
// does not use here).
QByteArray face_widths(const QByteArray& face) {
    // At a size of 1000 pixels an em is 1000 units, so an advance in pixels is already the width
    // in the unit that /Widths wants.
    const QRawFont raw(face, 1000);
    QByteArray widths;
    // Gives 224 numbers, one for each code from /FirstChar 32 to /LastChar 255 of the font object.
    // Codes 127..159 get a 0 rather than being skipped, as a missing entry would shift all the
    // widths after it.
    for (int code = 32; code <= 255; ++code) {
        int width = 0;
        if (raw.isValid() && (code < 127 || code >= 160)) {
            const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(code)));
            if (!glyphs.isEmpty()) {
                const QList<QPointF> advances =
                    raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
                width = advances.isEmpty() ? 0 : qRound(advances.first().x());
            }
        } else if (!raw.isValid() && (code < 127 || code >= 160)) {
            // Qt could not load the face: every letter gets the same plausible width, and the
            // document is still written.
            width = 600;
        }
        widths += QByteArray::number(width) + (code % 16 == 15 ? "\n" : " ");
    }
    return widths;
}

// Writes objects in any order, keeping where each starts, and the cross-reference table after.
class ObjectWriter {
public:
    // `objects` is the highest object number. One more slot is made for number 0, the head of the
    // free list, and -1 marks an object not yet written.
    ObjectWriter(const QString& path, int objects) : file_(path), offsets_(size_t(objects) + 1, -1) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(("cannot write " + path).toStdString());
        put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    }
    // `number` must lie between 1 and the count given to the constructor, since the index is not
    // checked.
    void object(int number, const QByteArray& body) {
        // Part of the file may still wait in the buffer, so an object's offset is what is on disk
        // plus what is buffered, taken before its own bytes are added.
        offsets_[size_t(number)] = written_ + buffer_.size();
        put(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
    }
    void stream(int number, const QByteArray& keys, const QByteArray& data) {
        // /Length counts the data alone, not the line break before "endstream".
        object(number, "<< " + keys + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
                           "\nendstream");
    }
    // Must be the last call: the buffer's remainder and the table reach the file only here, and no
    // destructor does it instead.
    void finish(const QByteArray& trailer_keys) {
        const qint64 xref = written_ + buffer_.size();
        put("xref\n0 " + QByteArray::number(qsizetype(offsets_.size())) + "\n0000000000 65535 f \n");
        for (size_t n = 1; n < offsets_.size(); ++n) {
            // A gap in the numbering means that the plan and the writing disagree, so it stops
            // here rather than leave a broken table.
            if (offsets_[n] < 0)
                throw std::logic_error("an object of the realistic document was not written");
            // Readers find an entry by multiplication, so each must take exactly 20 bytes: ten
            // digits, a space, five digits, a space, the letter, a space and the line feed.
            put(QByteArray::number(offsets_[n]).rightJustified(10, '0') + " 00000 n \n");
        }
        put("trailer\n<< /Size " + QByteArray::number(qsizetype(offsets_.size())) + " " + trailer_keys +
            " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
        flush();
        // QFile has a buffer of its own, and close() returns nothing, so a full disk has to be
        // noticed at this flush.
        if (!file_.flush())
            throw std::runtime_error("cannot write the realistic document");
        file_.close();
    }

private:
    void put(const QByteArray& bytes) {
        buffer_ += bytes;
        // Written out in pieces of about 1 MiB, which keeps memory low however long the document
        // is.
        if (buffer_.size() > (1 << 20))
            flush();
    }
    void flush() {
        if (file_.write(buffer_) != buffer_.size())
            throw std::runtime_error("cannot write the realistic document");
        written_ += buffer_.size();
        buffer_.clear();
    }
    QFile file_;
    std::vector<qint64> offsets_;
    QByteArray buffer_;
    qint64 written_ = 0;
};

} // namespace

void write_realistic_pdf(const QString& path, int pages) {
    if (pages < 1)
        throw std::invalid_argument("a document has at least one page");
    // The face is read before the output is opened, so a missing font leaves an existing file at
    // `path` untouched.
    QFile face_file(REALISTIC_FACE);
    if (!face_file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("cannot read ") + REALISTIC_FACE + " (fonts-dejavu-core)");
    const QByteArray face = face_subset(face_file.readAll());
    const QList<QByteArray> pictures = picture_variants();

    // Objects 1-5: catalog, information, font, its descriptor, its file; then the tree's nodes,
    // from the pages' parents up to the root; then each page's objects.
    constexpr int FIRST_NODE = 6;
    // Each level has an eighth of the nodes below it, rounded up, until one is left: 100 pages
    // give 13, 2 and 1.
    std::vector<int> level_sizes{(pages + KIDS_A_NODE - 1) / KIDS_A_NODE};
    while (level_sizes.back() > 1)
        level_sizes.push_back((level_sizes.back() + KIDS_A_NODE - 1) / KIDS_A_NODE);
    // Levels are numbered one after the other from 6. For 100 pages they start at 6, 19 and 21, so
    // the root is object 21 and the first page object 22.
    std::vector<int> level_first{FIRST_NODE};
    for (size_t l = 1; l < level_sizes.size(); ++l)
        level_first.push_back(level_first.back() + level_sizes[l - 1]);
    const int root = level_first.back();
    const int first_page_object = root + 1;
    // Page i's objects: the page, its content, its link to another page, then its web link and
    // its picture when it has them.
    const auto has_web_link = [](int i) { return i % WEB_LINK_EVERY == 0; };
    // Pages 11, 31, 51 and so on. Each of them also has a web link, as its index is a multiple of
    // 5.
    const auto has_picture = [](int i) { return i % PICTURE_EVERY == PICTURE_EVERY / 2; };
    // One entry more than there are pages: the last is the number after the final object, from
    // which the total comes. The first page has a web link and takes 4 objects, so with 100 pages
    // the second starts at 22 + 4 = 26.
    std::vector<int> page_object(size_t(pages) + 1);
    page_object[0] = first_page_object;
    for (int i = 0; i < pages; ++i)
        page_object[size_t(i) + 1] = page_object[size_t(i)] + 3 + int(has_web_link(i)) + int(has_picture(i));
    const int objects = page_object[size_t(pages)] - 1;

    ObjectWriter out(path, objects);
    out.object(1, "<< /Type /Catalog /Pages " + QByteArray::number(root) + " 0 R /Lang (it-IT) >>");
    out.object(2, "<< /Title (Relazione annuale) /Author (Ufficio amministrazione) /Producer (Writer) "
                  "/CreationDate (D:20260301120000+01'00') >>");
    // Six capitals and a plus sign before the name mark an embedded subset. The name must be the
    // same here and in the descriptor's /FontName.
    out.object(3,
               "<< /Type /Font /Subtype /TrueType /BaseFont /ZKBNCH+DejaVuSans /FirstChar 32 /LastChar 255 "
               "/Encoding /WinAnsiEncoding /FontDescriptor 4 0 R /Widths [" +
                   face_widths(face) + "] >>");
    out.object(
        4, "<< /Type /FontDescriptor /FontName /ZKBNCH+DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
           "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 5 0 R >>");
    // /Length1 is the size of the face before compression, unlike the /Length that stream() adds.
    out.stream(5, "/Filter /FlateDecode /Length1 " + QByteArray::number(face.size()), deflated(face));

    // The tree: node j of level 0 holds pages 8j.., node j of level l nodes 8j.. of level l-1.
    std::vector<int> counts(size_t(pages), 1);
    // Goes from the pages up, as a node's /Count is the number of pages under it, not of its kids.
    // `counts` holds the totals of the level below, starting with 1 for each page.
    for (size_t l = 0; l < level_sizes.size(); ++l) {
        std::vector<int> next(size_t(level_sizes[l]), 0);
        for (int j = 0; j < level_sizes[l]; ++j) {
            QByteArray kids;
            const int below = int(counts.size());
            // The last node of a level may have fewer kids: with 100 pages, node 12 holds only
            // pages 96 to 99, counted from 0.
            for (int k = j * KIDS_A_NODE; k < std::min(below, (j + 1) * KIDS_A_NODE); ++k) {
                const int kid = l == 0 ? page_object[size_t(k)] : level_first[l - 1] + k;
                kids += QByteArray::number(kid) + " 0 R ";
                next[size_t(j)] += counts[size_t(k)];
            }
            const int number = level_first[l] + j;
            QByteArray body =
                "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(next[size_t(j)]);
            // The root has no /Parent, and is the only node without a level above it to index.
            // With 100 pages node 12 is object 18, and its parent is 19 + 12 / 8 = 20.
            if (number != root)
                body += " /Parent " + QByteArray::number(level_first[l + 1] + j / KIDS_A_NODE) + " 0 R";
            out.object(number, body + " >>");
        }
        counts = std::move(next);
    }

    Random random{0x2545f4914f6cdd1dull};
    const QByteArray all = QByteArray::number(pages);
    for (int i = 0; i < pages; ++i) {
        const int number = page_object[size_t(i)];
        const QByteArray n = QByteArray::number(i + 1);
        // Drawn before the page's text; moving this draw would change the text of the whole
        // document. A page may link to itself.
        const int other = random.below(pages);
        const bool picture = has_picture(i);
        QByteArray content = "BT /F1 14 Tf 56 800 Td (Capitolo " + QByteArray::number(i / 10 + 1) +
                             " - sezione " + QByteArray::number(i % 10 + 1) + ") Tj ET\n";
        // Lines are 17 points apart from 775 down, so the last of the 40 sits at 775 - 39 * 17 =
        // 112, inside the web link's rectangle, which runs from 108 to 121. Changing the spacing
        // or the number of lines means moving that rectangle.
        content += "BT /F1 9.5 Tf 17 TL 56 775 Td\n";
        for (int line = 0; line < LINES_A_PAGE; ++line) {
            // Beside the picture the lines are half as long.
            const bool beside = picture && line >= 4 && line <= 16;
            // The searched word goes on the eighth line, which the web address on the last line
            // can never replace.
            const QByteArray text =
                line == LINES_A_PAGE - 1 && has_web_link(i)
                    ? "Dettagli: www.example.org/pratica/" + n
                    : text_line(random, beside ? 44 : 86, line == 7 && i % WORD_EVERY == 0);
            content += "(" + text + ") Tj T*\n";
        }
        content += "ET\nBT /F1 9 Tf 56 40 Td (Pagina " + n + " di " + all + " - vedi pagina " +
                   QByteArray::number(other + 1) + ") Tj ET\n";
        if (picture)
            content += "q 240 0 0 180 300 520 cm /Im1 Do Q\n";

        // The page is `number` and its content `number` + 1. From here numbers must be taken in
        // the order and under the conditions used for page_object, or they would run into the next
        // page's.
        int next_object = number + 2;
        QByteArray annots = QByteArray::number(next_object) + " 0 R";
        const int page_link = next_object++;
        // 0 stands for none, as no real object has that number.
        const int web_link = has_web_link(i) ? next_object++ : 0;
        if (web_link)
            annots += " " + QByteArray::number(web_link) + " 0 R";
        const int image = picture ? next_object++ : 0;

        int parent = level_first[0] + i / KIDS_A_NODE;
        QByteArray resources = "<< /Font << /F1 3 0 R >>";
        if (image)
            resources += " /XObject << /Im1 " + QByteArray::number(image) + " 0 R >>";
        resources += " >>";
        out.object(number, "<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R /MediaBox [0 0 " +
                               QByteArray::number(PAGE_WIDTH) + " " + QByteArray::number(PAGE_HEIGHT) +
                               "] /Resources " + resources + " /Contents " + QByteArray::number(number + 1) +
                               " 0 R /Annots [" + annots + "] >>");
        out.stream(number + 1, "/Filter /FlateDecode", deflated(content));
        // The destination is the top of the other page, 842 being its height; null leaves the
        // reader's zoom as it is.
        out.object(page_link, "<< /Type /Annot /Subtype /Link /Rect [56 36 300 50] /Border [0 0 0] /Dest [" +
                                  QByteArray::number(page_object[size_t(other)]) +
                                  " 0 R /XYZ 0 842 null] >>");
        if (web_link)
            out.object(web_link, "<< /Type /Annot /Subtype /Link /Rect [56 108 300 121] /Border [0 0 0] "
                                 "/A << /S /URI /URI (https://www.example.org/pratica/" +
                                     n + ") >> >>");
        // The JPEG bytes go in as they are, without Flate. Width and height must match the size
        // drawn in picture_variants. Pages 11 and 171 share a variant, as (170 / 20) % 8 is 0
        // again, and differ only in the comment.
        if (image)
            out.stream(image,
                       "/Type /XObject /Subtype /Image /Width 400 /Height 300 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /Filter /DCTDecode",
                       with_comment(pictures[(i / PICTURE_EVERY) % PICTURE_VARIANTS], "Foto " + n));
    }
    // A fixed identifier, like the fixed creation date in object 2, keeps the file from changing
    // between runs.
    out.finish("/Root 1 0 R /Info 2 0 R /ID [<7a656c6b6f7261626e6368> <7a656c6b6f7261626e6368>]");
}

} // namespace bench
