// OCR beside OCRmyPDF (Tesseract run by its own pipeline) on the same scan, in one run: the wall
// time of a 50-page 300-dpi grey scan, both tools with their default number of jobs, and over
// those pages the word accuracy (the share of the original's words found) and the share of the
// original's words whose box the layer's word overlaps by half (intersection over union of
// `pdftotext -bbox` boxes, 0.5 or more). The text is Italian, set in Helvetica; the scan is drawn
// by `pdftoppm -r 300 -gray` and made a PDF of pictures by img2pdf. Then the window's longest
// user-interface gap while "Riconosci testo (OCR)…" reads the first pages. Prints one
// `name: value` line per figure on standard output; problems go to standard error.

#include "app/main_window.h"
#include "bench/bench_support.h"
#include "bench/file_prompt.h"
#include "bench/ui_gap.h"
#include "tests/support/raw_pdf.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

constexpr int PAGES = 50;
constexpr int GAP_PAGES = 4;

// Words of Italian prose, accents included, from which the pages' sentences are drawn.
const QStringList WORDS =
    QString::fromUtf8("il la di che e per un una non con del della sono alla nel come più anche "
                      "contratto locazione conduttore locatore immobile canone mensile pagamento "
                      "bonifico bancario giorno mese anno durata rinnovo periodo uguale spese "
                      "condominiali carico parte parti firmatarie presente scrittura privata "
                      "registrazione ufficio entrate comune provincia residenza codice fiscale "
                      "deposito cauzionale restituzione termine disdetta lettera raccomandata "
                      "ricevuta ritorno preavviso almeno sei mesi scadenza città Bologna Milano "
                      "Torino Napoli Firenze Venezia Genova Palermo però perché poiché affinché "
                      "è può sarà potrà dovrà qualità proprietà attività società età verità "
                      "eventuale danno riparazione manutenzione ordinaria straordinaria impianto "
                      "riscaldamento acqua luce gas utenze intestate obbligo custodia diligenza "
                      "buon padre famiglia sublocazione cessione vietata consenso scritto "
                      "controversia foro competente legge norme codice civile articolo comma "
                      "seguente precedente allegato planimetria inventario arredi stato uso")
        .split(' ', Qt::SkipEmptyParts);

QByteArray escaped(const QString& line) {
    QByteArray out;
    for (const char c : line.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// A text PDF of `pages` A4 pages of sentences drawn from WORDS, 44 lines each in 11-point Helvetica.
QByteArray italian_pdf(int pages) {
    QRandomGenerator random(34);
    QList<QByteArray> objects;
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    for (int i = 0; i < pages; ++i) {
        objects
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " +
                   QByteArray::number(5 + 2 * i) + " 0 R >>";
        QByteArray content = "BT /F1 11 Tf 16 TL 60 780 Td\n";
        bool sentence_start = true;
        for (int line = 0; line < 44; ++line) {
            QString text;
            while (true) {
                QString word = WORDS[int(random.bounded(qsizetype(WORDS.size())))];
                if (sentence_start)
                    word[0] = word[0].toUpper();
                sentence_start = random.bounded(9) == 0;
                if (sentence_start)
                    word += '.';
                else if (random.bounded(14) == 0)
                    word += ',';
                if (text.size() + word.size() + 1 > 80)
                    break;
                text += (text.isEmpty() ? "" : " ") + word;
            }
            content += "(" + escaped(text) + ") Tj T*\n";
        }
        content += "ET\n";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "endstream";
    }
    return pdf_from_objects(objects);
}

void run_or_throw(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(qPrintable(program + " failed: " + process.readAllStandardError()));
}

QByteArray output_of(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(600000);
    return process.readAllStandardOutput();
}

struct Word {
    QString text;
    QRectF box;
};

// Every page's words and boxes as pdftotext -bbox gives them.
QList<QList<Word>> words_of(const QString& pdf) {
    const QString html = QString::fromUtf8(output_of("pdftotext", {"-bbox", "-enc", "UTF-8", pdf, "-"}));
    QList<QList<Word>> pages;
    static const QRegularExpression tag(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith("<page")) {
            pages.append(QList<Word>());
            continue;
        }
        if (pages.isEmpty())
            continue;
        QString text = m.captured(5);
        text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
        pages.last().append({text, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return pages;
}

double overlap(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    const double shared = common.width() * common.height();
    const double joined = a.width() * a.height() + b.width() * b.height() - shared;
    return joined > 0 ? shared / joined : 0;
}

// The share of the original's words the layer has (each found word counted once), and the share
// it has at the same place.
void accuracy(const QList<QList<Word>>& original, const QList<QList<Word>>& read, double& words,
              double& boxes) {
    long total = 0, found = 0, placed = 0;
    for (qsizetype page = 0; page < original.size(); ++page) {
        QList<Word> left = page < read.size() ? read[page] : QList<Word>();
        QList<Word> unplaced = left;
        for (const Word& word : original[page]) {
            ++total;
            for (qsizetype i = 0; i < left.size(); ++i)
                if (left[i].text == word.text) {
                    ++found;
                    left.removeAt(i);
                    break;
                }
            for (qsizetype i = 0; i < unplaced.size(); ++i)
                if (unplaced[i].text == word.text && overlap(unplaced[i].box, word.box) >= 0.5) {
                    ++placed;
                    unplaced.removeAt(i);
                    break;
                }
        }
    }
    words = total ? 100.0 * double(found) / double(total) : 0;
    boxes = total ? 100.0 * double(placed) / double(total) : 0;
}

// Answers the language question with its first choice, as a user who goes straight through.
class OcrPrompt : public FilePrompt {
public:
    std::optional<QString> item(QWidget*, const QString&, const QString&, const QStringList& items,
                                int current) override {
        return items.value(current);
    }
    int run(QDialog&) override { return 0; }
};

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    try {
        const QString text = dir.filePath("testo.pdf");
        QFile file(text);
        if (!file.open(QIODevice::WriteOnly) || file.write(italian_pdf(PAGES)) < 0)
            throw std::runtime_error("cannot write the benchmark PDF");
        file.close();
        const QString pictures = dir.filePath("pictures");
        QDir().mkpath(pictures);
        run_or_throw("pdftoppm", {"-r", "300", "-gray", "-png", text, pictures + "/p"});
        QStringList pngs;
        for (const QString& name : QDir(pictures).entryList({"p*.png"}, QDir::Files, QDir::Name))
            pngs << pictures + "/" + name;
        const QString scan = dir.filePath("scansione.pdf");
        run_or_throw("img2pdf", QStringList{"--imgsize", "300dpi"} + pngs + QStringList{"-o", scan});
        std::printf("pages: %d\n", PAGES);

        const QString cli = QCoreApplication::applicationDirPath() + "/../zelkora-pdf";
        const QString ours = dir.filePath("nostro.pdf");
        bench::figure("ocr_ms", bench::tool_ms(cli, {"ocr", scan, "--lang", "ita", "-o", ours},
                                               bench::ToolErrors::Show));
        const QString ocrmypdf = bench::reference_tool("ocrmypdf", "ocrmypdf");
        const QString theirs = dir.filePath("ocrmypdf.pdf");
        double reference = -1;
        if (!ocrmypdf.isEmpty()) {
            // Its own pipeline and defaults, but a plain PDF out: ours is no PDF/A either.
            reference = bench::tool_ms(ocrmypdf, {"-l", "ita", "--output-type", "pdf", scan, theirs});
            bench::figure("ocrmypdf_ms", reference);
        }

        const QList<QList<Word>> original = words_of(text);
        double words = 0, boxes = 0;
        accuracy(original, words_of(ours), words, boxes);
        bench::figure("word_accuracy_percent", words);
        bench::figure("boxes_iou_half_percent", boxes);
        if (reference >= 0) {
            accuracy(original, words_of(theirs), words, boxes);
            bench::figure("ocrmypdf_word_accuracy_percent", words);
            bench::figure("ocrmypdf_boxes_iou_half_percent", boxes);
        }

        // The window, reading the first pages through its own entry.
        const QString first = dir.filePath("prime.pdf");
        run_or_throw("qpdf", {"--empty", "--pages", scan, QString("1-%1").arg(GAP_PAGES), "--", first});
        auto owned = std::make_unique<OcrPrompt>();
        OcrPrompt& prompt = *owned;
        prompt.path = first;
        MainWindow window(std::move(owned));
        window.show();
        window.open_pdf();
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const double gap = bench::longest_ui_gap_ms([&] { window.recognise_text_pdf(); });
        if (!prompt.failure.isEmpty())
            bench::note(qPrintable(prompt.failure));
        bench::figure("ocr_window_longest_ui_gap_ms", gap);
    } catch (const std::exception& e) {
        bench::note(e.what());
        return 1;
    }
    return 0;
}
