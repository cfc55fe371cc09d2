#include "ops/shrink.h"

#include "engine/image_shrink.h"
#include "ops/compress.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace ops {

namespace {

// The loss a picture may show at "Media" and "Bassa" (engine::detail::visible_loss): a
// photograph at 150 dpi with film grain reaches it near quality 65, a scan on grainy paper at 60
// or below, a flat screenshot only near the ceiling. "Alta qualità" is not searched: it keeps 90.
constexpr double MOST_VISIBLE = 0.9;

} // namespace

engine::PictureLevel picture_level(ShrinkLevel level) {
    switch (level) {
    case ShrinkLevel::High:
        return {300, 90, 90, 0};
    case ShrinkLevel::Medium:
        return {150, 80, 60, MOST_VISIBLE};
    case ShrinkLevel::Low:
        break;
    }
    return {72, 60, 40, MOST_VISIBLE};
}

QString reduced_name(const QString& path) {
    return QFileInfo(path).completeBaseName() + "_ridotto.pdf";
}

namespace {

// A size in megabytes with one decimal, the Italian way ("10,1 MB"); below a tenth of a megabyte
// in kilobytes, where "0,0 MB" would say nothing.
QString size_text(qint64 bytes) {
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    if (bytes < 100'000)
        return QString("%1 kB").arg(italian.toString(std::max<qint64>(1, std::llround(bytes / 1000.0))));
    return italian.toString(bytes / 1e6, 'f', 1) + " MB";
}

} // namespace

QString size_change_text(qint64 before, qint64 after) {
    long long change = before > 0 ? std::llround(100.0 * double(before - after) / double(before)) : 0;
    // A file that still holds something never lost all of it.
    if (change == 100 && after > 0)
        change = 99;
    const QString percent = change > 0   ? QString("−%1%").arg(change)
                            : change < 0 ? QString("+%1%").arg(-change)
                                         : QString("0%");
    return QString("Da %1 a %2 (%3)").arg(size_text(before), size_text(after), percent);
}

void shrink_document(engine::Document& doc, const QString& source, const QString& target, ShrinkLevel level,
                     const engine::WorkProgress& progress) {
    engine::shrink_pictures(doc, source, picture_level(level), progress);
    progress.check();
    // The pictures not brought down stay byte for byte as they were.
    compress_document(doc, source, target, {}, true);
}

} // namespace ops
