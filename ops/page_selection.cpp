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

PageSelectionError malformed(const QString& item) {
    if (item.isEmpty())
        return PageSelectionError("selezione di pagine non valida: c'è una voce vuota");
    return PageSelectionError(QString("selezione di pagine non valida: «%1» non è un numero di pagina né "
                                      "un intervallo")
                                  .arg(item)
                                  .toStdString());
}

} // namespace

namespace ops {

std::vector<int> parse_pages(const QString& txt, int total) {
    total = std::max(total, 0);
    const QString text = txt.trimmed().toLower();
    std::vector<int> all;
    if (text.isEmpty() || text == "tutte" || text == "all") {
        all.resize(size_t(total));
        for (int i = 0; i < total; ++i)
            all[size_t(i)] = i;
        return all;
    }

    // Each item adds a run of pages clipped to the document; the runs are summed as differences
    // (+1 where a run starts, -1 past its end), so a long range costs no more than a short one.
    std::vector<int> starts(size_t(total) + 1, 0);
    const QStringList items = QString(text).remove(' ').split(',');
    for (const QString& item : items) {
        const qsizetype dash = item.indexOf('-');
        std::optional<std::int64_t> first, last;
        if (dash < 0) {
            first = last = page_number(item);
        } else {
            first = page_number(item.left(dash));
            last = page_number(item.mid(dash + 1));
        }
        if (!first || !last)
            throw malformed(item);
        const std::int64_t from = std::max<std::int64_t>(*first, 1);
        const std::int64_t to = std::min<std::int64_t>(*last, total);
        if (from > to)
            continue;
        ++starts[size_t(from - 1)];
        --starts[size_t(to)];
    }

    std::vector<int> pages;
    int covering = 0;
    for (int i = 0; i < total; ++i) {
        covering += starts[size_t(i)];
        if (covering > 0)
            pages.push_back(i);
    }
    return pages;
}

} // namespace ops
