#include "ops/size_split.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_writer.h"
#include "engine/replace_file.h"
#include "ops/kept_protection.h"
#include "ops/page_files.h"
#include "ops/staged_files.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ops {

namespace {

// The pages a part's first try takes when no part before tells how large pages come out.
constexpr int PROBE_PAGES = 16;
// Tries aimed at the end before the search also halves.
constexpr int MAX_AIMED_TRIES = 6;

} // namespace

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
    return with_staged_files(folder, [&](StagedFiles& staged) {
        std::vector<std::unique_ptr<engine::ReplacementFile>>& written = staged.files;
        SizedParts result;
        int first = 0;
        double previous_per_page = -1; // bytes each page added to the part before, once known
        while (first < count) {
            progress.step(first, count);
            auto file = staged.make(dir.filePath(part_file_name(int(written.size()) + 1, count)));
            const auto size_of = [&](int last) {
                file->restart();
                engine::PageWriter writer;
                writer.add_pages(source, first, last, &bookmarks);
                writer.write(*file, options);
                return file->size();
            };
            // The longest run from `first` that fits. The written size grows with each page by about
            // what the pages so far took, so the search aims at where that puts the end and tries the
            // page after it first: when that is too large, the end itself is usually the last file
            // written, and kept. Past a few tries, every other one halves what is left, which bounds
            // the search whatever the sizes do.
            const qint64 alone = size_of(first);
            int good = first;
            if (alone <= most) {
                qint64 good_size = alone;
                int bad = count;
                qint64 bad_size = 0;
                int last_written = first;
                for (int tries = 1; good < count - 1 && bad - good > 1; ++tries) {
                    double end = -1; // where the sizes known put the last page that fits
                    if (bad < count) {
                        end = good + double(most - good_size) * (bad - good) / double(bad_size - good_size);
                    } else {
                        const double per_page =
                            good > first ? double(good_size - alone) / (good - first) : previous_per_page;
                        if (per_page > 0)
                            end = first + double(most - alone) / per_page;
                    }
                    int tried = 0;
                    if (end < 0)
                        tried = good == first ? first + PROBE_PAGES : first + 2 * (good - first);
                    else if (tries > MAX_AIMED_TRIES && tries % 2 == 0 && bad < count)
                        tried = good + (bad - good) / 2;
                    else
                        tried = int(std::min(std::floor(end), double(count))) + 1;
                    tried = std::clamp(tried, good + 1, std::min(bad, count) - 1);
                    last_written = tried;
                    const qint64 size = size_of(tried);
                    if (size <= most) {
                        good = tried;
                        good_size = size;
                    } else {
                        bad = tried;
                        bad_size = size;
                    }
                }
                if (last_written != good)
                    size_of(good);
                if (good > first)
                    previous_per_page = double(good_size - alone) / (good - first);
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
    });
}

} // namespace ops
