/*
 * Turns a grey page raster into words with pixel positions, using two Tesseract instances that are
 * set up once and kept from page to page. A reading first asks the orientation instance how the
 * page lies, then gives the text instance an upright copy when a turn is needed. Word boxes and
 * baselines are worked out in that upright raster and mapped back to the raster passed in. The
 * cancel flag is polled between stages and, through a callback, during recognition.
 */
#include "engine/ocr_reader.h"

#include "engine/error.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// Below this confidence Tesseract's guess of a page's orientation is noise (a page of a few
// words, a drawing): the page is read as it stands, which is how nearly every page is scanned.
constexpr float ORIENTATION_CONFIDENCE = 2.0f;

// The folder Tesseract reads its languages from: the one TESSDATA_PREFIX names, else Debian's.
QString language_folder() {
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    // An empty variable counts as unset and falls through to the fixed path.
    if (!prefix.isEmpty())
        return QFile::decodeName(prefix);
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

QString language_name(const QString& code) {
    if (code == "ita")
        return QStringLiteral("italiana");
    if (code == "eng")
        return QStringLiteral("inglese");
    if (code == "osd")
        return QStringLiteral("dell'orientamento delle pagine");
    return "«" + code + "»";
}

// Tesseract calls this during recognition with the pointer stored in the monitor's cancel_this;
// returning true asks it to stop. The word count it also passes is not needed.
bool cancelled_reading(void* flag, int) {
    return static_cast<const CancelFlag*>(flag)->load(std::memory_order_relaxed) != 0;
}

// A Tesseract that prints nothing: its warnings would land on the command line's output.
void quiet(tesseract::TessBaseAPI& api) {
    api.SetVariable("debug_file", "/dev/null");
}

// The raster turned clockwise by `degrees` (90, 180 or 270), rows packed.
std::vector<unsigned char> turned(const unsigned char* grey, int width, int height, int stride, int degrees,
                                  int& turned_width, int& turned_height) {
    turned_width = degrees == 180 ? width : height;
    turned_height = degrees == 180 ? height : width;
    std::vector<unsigned char> out(size_t(turned_width) * size_t(turned_height));
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = grey + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            // (nx, ny) is where pixel (x, y) lands. In a 3 × 2 raster turned by 90, the output is
            // 2 × 3 and the top left pixel (0, 0) goes to (1, 0), the top right corner.
            int nx = 0, ny = 0;
            if (degrees == 90) {
                nx = height - 1 - y;
                ny = x;
            } else if (degrees == 180) {
                nx = width - 1 - x;
                ny = height - 1 - y;
            } else {
                nx = y;
                ny = width - 1 - x;
            }
            out[size_t(ny) * size_t(turned_width) + size_t(nx)] = row[x];
        }
    }
    return out;
}

// A point of the raster turned clockwise by `degrees` back in the raster as given.
void unturn(double& x, double& y, int degrees, int width, int height) {
    // Both inputs are saved first because x and y are overwritten in turn. These are positions on
    // pixel edges, not pixel indexes, so the mirror is height - tx without the -1 that turned()
    // needs: with a height of 3508 and 90 degrees, (100, 200) goes back to (200, 3408).
    const double tx = x, ty = y;
    if (degrees == 90) {
        x = ty;
        y = height - tx;
    } else if (degrees == 180) {
        x = width - tx;
        y = height - ty;
    } else if (degrees == 270) {
        x = width - ty;
        y = tx;
    }
}

// Half the raster's size, each pixel the mean of four: orientation needs no more, and is read
// in a quarter of the time.
std::vector<unsigned char> halved(const unsigned char* grey, int width, int height, int stride) {
    // An odd last column or row is left out, so 2 * x + 1 and the row at b stay inside the raster.
    // The + 2 before the division rounds to nearest: 10, 11, 11 and 11 give 45 / 4 = 11.
    const int w = width / 2, h = height / 2;
    std::vector<unsigned char> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const unsigned char* a = grey + size_t(2 * y) * size_t(stride);
        const unsigned char* b = a + stride;
        for (int x = 0; x < w; ++x)
            out[size_t(y) * size_t(w) + size_t(x)] =
                static_cast<unsigned char>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
    }
    return out;
}

} // namespace

void require_language_packs(const std::string& languages) {
    const QString folder = language_folder();
    QStringList codes = QString::fromStdString(languages).split('+', Qt::SkipEmptyParts);
    // Orientation data is needed whatever the languages, so it is checked too, last: "ita+eng"
    // looks for ita, eng, then osd.
    codes << QStringLiteral("osd");
    for (const QString& code : codes) {
        if (!QFile::exists(folder + "/" + code + ".traineddata"))
            throw Error(
                QString("manca il pacchetto della lingua %1 per il riconoscimento del testo: installare "
                        "il pacchetto tesseract-ocr-%2")
                    .arg(language_name(code), code)
                    .toStdString());
    }
}

// Two instances, because they load different data with different recognition engines: the LSTM one
// for text, the older one for orientation detection, which depends on it. Defining the struct here
// keeps Tesseract's headers out of ocr_reader.h.
struct PageReader::Engines {
    tesseract::TessBaseAPI text;
    tesseract::TessBaseAPI orientation;
};

PageReader::PageReader(const std::string& languages) : engines_(std::make_unique<Engines>()) {
    const QByteArray folder = QFile::encodeName(language_folder());
    if (engines_->text.Init(folder.constData(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        throw Error("impossibile avviare il riconoscimento del testo per le lingue " + languages);
    // Variables are set after Init, which Tesseract requires for SetVariable to take hold.
    quiet(engines_->text);
    engines_->text.SetPageSegMode(tesseract::PSM_AUTO);
    if (engines_->orientation.Init(folder.constData(), "osd", tesseract::OEM_TESSERACT_ONLY) != 0)
        throw Error("impossibile avviare il riconoscimento dell'orientamento delle pagine");
    quiet(engines_->orientation);
    engines_->orientation.SetPageSegMode(tesseract::PSM_OSD_ONLY);
}

// Defined here, where Engines is a complete type, as the unique_ptr needs in order to delete it.
PageReader::~PageReader() {
    engines_->text.End();
    engines_->orientation.End();
}

std::vector<ReadWord> PageReader::read(const unsigned char* grey, int width, int height, int stride, int dpi,
                                       const CancelFlag* cancel) {
    // Stands in for a null `cancel`, so the checks and the callback below have a flag to read. It
    // lives for the whole call, hence longer than the monitor that points to it.
    CancelFlag never{0};
    const CancelFlag* flag = cancel ? cancel : &never;
    auto check = [&] {
        if (flag->load(std::memory_order_relaxed) != 0)
            throw Cancelled();
    };

    // Orientation first, on a raster of half the size when there are pixels to spare.
    int degrees = 0;
    {
        tesseract::TessBaseAPI& osd = engines_->orientation;
        std::vector<unsigned char> small;
        // The limits keep the halved raster at 125 dpi and 100 pixels a side or more. A 2480 ×
        // 3508 page at 300 dpi is examined as 1240 × 1754 at 150 dpi. `small` is declared outside
        // this branch so its pixels last through the detection.
        if (dpi >= 250 && width >= 200 && height >= 200) {
            small = halved(grey, width, height, stride);
            osd.SetImage(small.data(), width / 2, height / 2, 1, width / 2);
            osd.SetSourceResolution(dpi / 2);
        } else {
            osd.SetImage(grey, width, height, 1, stride);
            osd.SetSourceResolution(dpi);
        }
        int orient = 0;
        float confidence = 0, script_confidence = 0;
        const char* script = nullptr;
        // A failed detection, a weak one or an upright page leaves degrees at 0. Otherwise the
        // turn is the one that undoes what was found: a picture turned by 90 is turned by a
        // further 270.
        if (osd.DetectOrientationScript(&orient, &confidence, &script, &script_confidence) &&
            confidence >= ORIENTATION_CONFIDENCE && (orient == 90 || orient == 180 || orient == 270))
            degrees = (360 - orient) % 360; // Tesseract gives how far the picture is turned
        osd.Clear();
    }
    // Orientation detection gets no monitor, so a cancel raised meanwhile is noticed here, before
    // the much longer recognition.
    check();

    std::vector<unsigned char> upright;
    // These describe the raster to be read; width, height and stride go on describing the one
    // given, which unturn() needs at the end.
    int w = width, h = height, row = stride;
    const unsigned char* pixels = grey;
    if (degrees != 0) {
        upright = turned(grey, width, height, stride, degrees, w, h);
        pixels = upright.data();
        row = w;
    }
    tesseract::TessBaseAPI& api = engines_->text;
    api.SetImage(pixels, w, h, 1, row);
    api.SetSourceResolution(dpi);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = cancelled_reading;
    // The cast drops const only to fit the void pointer; cancelled_reading() restores it and just
    // loads the flag.
    monitor.cancel_this = const_cast<CancelFlag*>(flag);
    const int failed = api.Recognize(&monitor);
    // Checked before `failed`, so a cancelled reading ends as Cancelled whatever Recognize
    // returned.
    check();
    if (failed != 0) {
        api.Clear();
        throw Error("il riconoscimento del testo della pagina non è riuscito");
    }

    std::vector<ReadWord> words;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            // In a do-while, `continue` jumps to the condition, so a skipped word still moves the
            // iterator on.
            if (it->Empty(tesseract::RIL_WORD))
                continue;
            // GetUTF8Text hands over an array made with new[], which the caller must delete.
            const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!text)
                continue;
            std::string utf8(text.get());
            while (!utf8.empty() && (utf8.back() == ' ' || utf8.back() == '\n'))
                utf8.pop_back();
            if (utf8.empty())
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            int line_left = 0, line_top = 0, line_right = 0, line_bottom = 0;
            if (!it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom) ||
                !it->BoundingBox(tesseract::RIL_TEXTLINE, &line_left, &line_top, &line_right, &line_bottom))
                continue;
            // Boxes without width are dropped; this also keeps `length` below at 1 or more, so the
            // divisions by it are sound.
            if (right <= left)
                continue;
            // The word's baseline is its line's, so the words of a slightly skewed line follow it.
            int bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
            // Without a usable baseline the word lies flat on the bottom of its own box.
            double slope = 0, base_at_left = bottom;
            if (it->Baseline(tesseract::RIL_TEXTLINE, &bx1, &by1, &bx2, &by2) && bx2 != bx1) {
                // A line from (100, 500) to (1100, 520) has slope 0.02, so a word from 600 to 700
                // runs from y 510 to y 512. A slope beyond 0.3 is taken as a misreading: the word
                // is then level, at the height where the line's baseline starts.
                slope = double(by2 - by1) / double(bx2 - bx1);
                if (std::abs(slope) > 0.3)
                    slope = 0;
                base_at_left = by1 + slope * (left - bx1);
            }
            ReadWord word;
            word.x0 = left;
            word.y0 = base_at_left;
            word.x1 = right;
            word.y1 = base_at_left + slope * (right - left);
            // The font spans the line's height, four fifths of it above the baseline as the
            // layer's font has it.
            const double size = std::max(1, line_bottom - line_top);
            const double length = std::hypot(word.x1 - word.x0, word.y1 - word.y0);
            // Steps `size` pixels from (x0, y0) at right angles to the baseline, upwards since y
            // grows downwards. A level baseline gives (x0, y0 - size); a word from (600, 510) to
            // (700, 512) with size 40 gives about (600.8, 470).
            word.tx = word.x0 + size * (word.y1 - word.y0) / length;
            word.ty = word.y0 - size * (word.x1 - word.x0) / length;
            word.text = std::move(utf8);
            word.line_end = it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD);
            // Visits the three points by their x and picks the matching y by address. This comes
            // after the geometry above, which holds for the upright raster.
            for (double* x : {&word.x0, &word.x1, &word.tx}) {
                double* y = x == &word.x0 ? &word.y0 : x == &word.x1 ? &word.y1 : &word.ty;
                unturn(*x, *y, degrees, width, height);
            }
            words.push_back(std::move(word));
        } while (it->Next(tesseract::RIL_WORD));
    }
    // The iterator points into results that Clear frees, so it goes first. Clear leaves the
    // language data loaded for the next page.
    it.reset();
    api.Clear();
    return words;
}

} // namespace engine
