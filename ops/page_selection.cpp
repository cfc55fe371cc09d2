#include "ops/page_selection.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// Numbers far beyond any page count all mean "past the end", so they are clamped here instead
// of being read whole; a clamped value keeps its sign and stays comparable.
constexpr std::int64_t CLAMP = std::int64_t(1) << 40;

// An optional sign followed by one or more ASCII digits, of any length.
std::optional<std::int64_t> page_number(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min(CLAMP, value * 10 + (c.unicode() - '0'));
    }
    return negative ? -value : value;
}

// A page of an item: a number, "z" or "rN", as a 1-based page that may lie outside the document.
std::optional<std::int64_t> page_of(const QString& text, int total) {
    if (text == "z")
        return total;
    if (text.startsWith('r')) {
        const QString digits = text.mid(1);
        if (digits.isEmpty() || digits[0] == '+' || digits[0] == '-')
            return std::nullopt;
        const std::optional<std::int64_t> back = page_number(digits);
        if (!back)
            return std::nullopt;
        return std::int64_t(total) + 1 - *back;
    }
    return page_number(text);
}

enum class Parity { All, Odd, Even };

// One item: the pages from `first` to `last` (backwards when `first` is the greater), every one
// or every other.
struct Run {
    std::int64_t first = 0, last = 0;
    Parity parity = Parity::All;
    QString first_word, last_word; // as written, to name a page the document lacks
};

PageSelectionError malformed(const QString& item) {
    if (item.isEmpty())
        return PageSelectionError("selezione di pagine non valida: c'è una voce vuota");
    return PageSelectionError(QString("selezione di pagine non valida: «%1» non è un numero di pagina né "
                                      "un intervallo")
                                  .arg(item)
                                  .toStdString());
}

bool every_page(const QString& text) {
    return text.isEmpty() || text == "tutte" || text == "all";
}

std::vector<Run> runs_of(const QString& text, int total) {
    std::vector<Run> runs;
    for (const QString& written : QString(text).remove(' ').split(',')) {
        Run run;
        QString item = written;
        if (item.endsWith(":odd") || item.endsWith(":even")) {
            run.parity = item.endsWith(":odd") ? Parity::Odd : Parity::Even;
            item.truncate(item.lastIndexOf(':'));
        }
        // The dash of a range is the first one after the first page's own sign.
        const qsizetype dash = item.indexOf('-', 1);
        run.first_word = dash < 0 ? item : item.left(dash);
        run.last_word = dash < 0 ? item : item.mid(dash + 1);
        const std::optional<std::int64_t> first = page_of(run.first_word, total);
        const std::optional<std::int64_t> last = page_of(run.last_word, total);
        if (item.isEmpty() || item.startsWith('-') || !first || !last)
            throw malformed(written);
        run.first = *first;
        run.last = *last;
        runs.push_back(run);
    }
    return runs;
}

PageSelectionError beyond(const QString& word, int total) {
    return PageSelectionError(QString("la pagina %1 non c'è: il documento ha %2 %3")
                                  .arg(word)
                                  .arg(total)
                                  .arg(total == 1 ? "pagina" : "pagine")
                                  .toStdString());
}

} // namespace

namespace ops {

std::vector<int> parse_pages(const QString& txt, int total) {
    total = std::max(total, 0);
    const QString text = txt.trimmed().toLower();
    std::vector<int> pages;
    if (every_page(text)) {
        pages.resize(size_t(total));
        for (int i = 0; i < total; ++i)
            pages[size_t(i)] = i;
        return pages;
    }

    // Each item adds a run of pages clipped to the document, every one or every other; the runs
    // are summed as differences (+1 where a run starts, -1 one step past its end, each step's own
    // sums kept apart), so a long range costs no more than a short one.
    std::vector<int> starts(size_t(total) + 2, 0), every_other(size_t(total) + 2, 0);
    for (const Run& run : runs_of(text, total)) {
        std::int64_t low = std::min(run.first, run.last), high = std::max(run.first, run.last);
        if (run.parity != Parity::All) {
            // The kept pages are those an even number of steps from the run's start (odd) or an
            // odd number (even); as a set, every other page from `low` or from `low + 1`.
            const std::int64_t start =
                run.first + (run.parity == Parity::Even ? (run.first <= run.last ? 1 : -1) : 0);
            const bool starts_even = ((start % 2) + 2) % 2 == 0;
            if (((low % 2) + 2) % 2 == 0 ? !starts_even : starts_even)
                ++low;
            if (((high % 2) + 2) % 2 == 0 ? !starts_even : starts_even)
                --high;
            if (low < 1)
                low += ((1 - low) + 1) / 2 * 2;
            high = std::min<std::int64_t>(high, total - ((total - high) % 2 + 2) % 2);
            if (low > high)
                continue;
            ++every_other[size_t(low - 1)];
            --every_other[size_t(high + 1)];
            continue;
        }
        low = std::max<std::int64_t>(low, 1);
        high = std::min<std::int64_t>(high, total);
        if (low > high)
            continue;
        ++starts[size_t(low - 1)];
        --starts[size_t(high)];
    }

    int covering = 0;
    int other_covering[2] = {0, 0};
    for (int i = 0; i < total; ++i) {
        covering += starts[size_t(i)];
        other_covering[i % 2] += every_other[size_t(i)];
        if (covering > 0 || other_covering[i % 2] > 0)
            pages.push_back(i);
    }
    return pages;
}

std::vector<int> page_sequence(const QString& txt, int total) {
    total = std::max(total, 0);
    const QString text = txt.trimmed().toLower();
    if (every_page(text))
        return parse_pages(text, total);
    const std::vector<Run> runs = runs_of(text, total);
    for (const Run& run : runs) {
        if (run.first < 1 || run.first > total)
            throw beyond(run.first_word, total);
        if (run.last < 1 || run.last > total)
            throw beyond(run.last_word, total);
    }
    std::vector<int> pages;
    for (const Run& run : runs) {
        const std::int64_t step = run.first <= run.last ? 1 : -1;
        std::int64_t position = 0;
        for (std::int64_t page = run.first;; page += step, ++position) {
            if (run.parity == Parity::All || (position % 2 == 0) == (run.parity == Parity::Odd))
                pages.push_back(int(page - 1));
            if (page == run.last)
                break;
        }
    }
    return pages;
}

} // namespace ops
