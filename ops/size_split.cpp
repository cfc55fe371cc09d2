#include "ops/size_split.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_writer.h"
#include "engine/replace_file.h"
#include "ops/kept_protection.h"
#include "ops/page_files.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace ops {

qint64 size_in_bytes(const QString& text) {
    static const QRegularExpression form(R"(^\s*([0-9]+(?:[.,][0-9]+)?)\s*(B|KB|K|MB|M|GB|G)?\s*$)",
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return -1;
    const double number = QString(m.captured(1)).replace(',', '.').toDouble();
    const QString unit = m.captured(2).toUpper();
    const double scale = unit.startsWith('K')   ? 1024.0
                         : unit.startsWith('M') ? 1024.0 * 1024
                         : unit.startsWith('G') ? 1024.0 * 1024 * 1024
                                                : 1.0;
    const double bytes = number * scale;
    if (!(bytes >= 1) || bytes > 1e15)
        return -1;
    return qint64(bytes);
}

QString part_file_name(int number, int pages) {
    const int digits = std::max(3, int(QString::number(pages).size()));
    return QString("parte_%1.pdf").arg(number, digits, 10, QChar('0'));
}

SizedParts split_by_size(const engine::Document& source, qint64 most, const QString& folder,
                         const engine::Secret& password, const engine::WorkProgress& progress) {
    const int count = int(source.page_bounds().size());
    const QDir dir(folder);
    const engine::HeldUmask umask;
    const engine::SourceBookmarks bookmarks(source);
    const engine::SaveOptions options = keeping_protection(source, password, PAGE_FILE_OPTIONS);
    std::vector<std::unique_ptr<engine::ReplacementFile>> written;
    SizedParts result;
    int first = 0;
    while (first < count) {
        progress.step(first, count);
        auto file = std::make_unique<engine::ReplacementFile>(
            dir.filePath(part_file_name(int(written.size()) + 1, count)));
        const auto size_of = [&](int last) {
            file->restart();
            engine::PageWriter writer;
            writer.add_pages(source, first, last, &bookmarks);
            writer.write(*file, options);
            return file->size();
        };
        // The longest run from `first` that fits: doubled until it does not, then halved between.
        int good = first;
        const bool alone_too_large = size_of(first) > most;
        int last_written = first;
        if (!alone_too_large) {
            int step = 1;
            int bad = -1;
            while (good < count - 1) {
                const int tried = std::min(good + step, count - 1);
                last_written = tried;
                if (size_of(tried) <= most) {
                    good = tried;
                    step *= 2;
                } else {
                    bad = tried;
                    break;
                }
            }
            if (bad >= 0) {
                while (bad - good > 1) {
                    const int middle = good + (bad - good) / 2;
                    last_written = middle;
                    if (size_of(middle) <= most)
                        good = middle;
                    else
                        bad = middle;
                }
            }
            if (last_written != good)
                size_of(good);
        } else {
            result.oversized.push_back(int(result.parts.size()));
        }
        file->set_aside();
        written.push_back(std::move(file));
        result.parts.push_back({QString(), first, good});
        first = good + 1;
    }
    progress.step(count, count);
    for (size_t i = 0; i < result.parts.size(); ++i)
        result.parts[i].name = part_file_name(int(i) + 1, count);
    engine::ReplacementFile::commit_together(written);
    return result;
}

} // namespace ops
