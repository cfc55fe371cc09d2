/*
 * Stamps a line of text with a running number on selected pages of a document and saves it. The
 * options are checked first, then the page selection is parsed and one font chosen for the whole
 * run. For each page the pattern is filled in, the resulting line measured by a stamper, and the
 * measured width used to place it. The stamps go into the caller's document itself, and the target
 * is written only after the last page.
 */
#include "ops/page_numbers.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/save.h"
#include "engine/text_stamp.h"
#include "ops/font_choice.h"
#include "ops/page_selection.h"

#include <QRegularExpression>

#include <vector>

namespace ops {

namespace {

// Points kept free between the page's edge and the text.
constexpr double EDGE = 28;

} // namespace

QString page_number_text(const QString& format, long long n, long long last) {
    // Matches {n} and {N}, optionally with a zero and a width of one or two digits, as in {n:03}.
    // Anything else in braces stays in the text as typed.
    static const QRegularExpression field(R"(\{([nN])(?::0(\d{1,2}))?\})");
    QString out;
    qsizetype at = 0;
    for (auto it = field.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += format.mid(at, m.capturedStart() - at);
        const long long value = m.captured(1) == "n" ? n : last;
        const int digits = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
        // The width is a minimum: with {n:03}, 7 becomes 007 and 1234 stays whole.
        out += QString::number(value).rightJustified(digits, '0');
        at = m.capturedEnd();
    }
    return out + format.mid(at);
}

// Returns the first problem found, in words for the user; an empty string means the options can be
// used.
QString page_number_options_problem(const PageNumberOptions& options) {
    if (options.format.trimmed().isEmpty())
        return QStringLiteral("Il testo da scrivere è vuoto.");
    if (options.size < PageNumberOptions::SIZE_LOW || options.size > PageNumberOptions::SIZE_HIGH)
        return QString("La dimensione deve essere tra %1 e %2 punti.")
            .arg(PageNumberOptions::SIZE_LOW)
            .arg(PageNumberOptions::SIZE_HIGH);
    if (options.start < PageNumberOptions::START_LOW || options.start > PageNumberOptions::START_HIGH)
        return QString("Il primo numero deve essere tra %1 e %2.")
            .arg(PageNumberOptions::START_LOW)
            .arg(PageNumberOptions::START_HIGH);
    return {};
}

QPointF page_number_baseline(QSizeF page, NumberPosition position, double width, double size) {
    const bool top = position == NumberPosition::TopCentre || position == NumberPosition::TopRight ||
                     position == NumberPosition::TopLeft;
    const bool right = position == NumberPosition::BottomRight || position == NumberPosition::TopRight;
    const bool left = position == NumberPosition::BottomLeft || position == NumberPosition::TopLeft;
    // On a page 595 points wide, a text of width 40 starts at 28 on the left, 527 on the right and
    // 277.5 in the centre.
    const double x = left ? EDGE : right ? page.width() - EDGE - width : (page.width() - width) / 2;
    // y grows downwards and marks the baseline, so at the top the text size is added to keep the
    // letters below the margin.
    const double y = top ? EDGE + size : page.height() - EDGE;
    return {x, y};
}

void write_page_numbers(engine::Document& doc, const PageNumberOptions& options, const QString& target,
                        const engine::WorkProgress& progress) {
    const QString problem = page_number_options_problem(options);
    if (!problem.isEmpty())
        throw engine::Error(problem.toStdString());
    const std::vector<int> pages = parse_pages(options.pages, doc.page_count());
    const std::vector<QRectF> bounds = doc.page_bounds();
    const int total = int(pages.size());
    // {N} stands for the last number written, not the page count: 10 pages starting at 5 end at
    // 14.
    const long long last = options.start + (long long)total - 1;
    // One face for every page: the characters of the pattern and of every digit.
    const FontChoice face = font_for_text(page_number_text(options.format, 0, 0) + "0123456789");
    for (int i = 0; i < total; ++i) {
        progress.step(i + 1, total);
        engine::TextLine line;
        // Numbers follow the position in the selection, not in the document: the first selected
        // page gets the start number whichever page it is.
        line.text = page_number_text(options.format, options.start + i, last);
        line.size = options.size;
        line.font_file = face.file;
        line.font_index = face.index;
        // Made anew for each page, as the text and so its width change with the number, and right
        // or centred placing needs that width.
        engine::TextStamper stamper(doc, line);
        const QSizeF page = bounds[size_t(pages[size_t(i)])].size();
        stamper.stamp(pages[size_t(i)],
                      page_number_baseline(page, options.position, stamper.width(), options.size), 0);
    }
    // A stop asked for during the last page is still honoured before anything is written.
    progress.check();
    engine::save_document(doc, target);
}

} // namespace ops
