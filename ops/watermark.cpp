/*
 * Stamps one line of text on each page of a document, then saves it. The text's look is settled
 * once and shared by the pages, while the start of the baseline is worked out from each page's own
 * size. Saving comes last, so a failure while stamping leaves the target unwritten.
 */
#include "ops/watermark.h"

#include "engine/document.h"
#include "engine/save.h"
#include "engine/text_stamp.h"
#include "ops/font_choice.h"

#include <vector>

namespace ops {

QPointF watermark_baseline(QSizeF page, WatermarkPosition position) {
    const double h = page.height();
    const double y = position == WatermarkPosition::Top      ? 0.18 * h
                     : position == WatermarkPosition::Bottom ? 0.82 * h
                                                             : h / 2;
    // The 140 is fixed, whatever the text: a page 595 points wide starts at x = 157.5.
    return {page.width() / 2 - 140, y};
}

void write_watermark(engine::Document& doc, const WatermarkOptions& options, const QString& target,
                     const engine::WorkProgress& progress) {
    engine::TextLine line;
    line.text = options.text;
    line.size = options.size;
    line.red = 0.85;
    line.green = 0.05;
    line.blue = 0.05;
    line.opacity = options.opacity / 100.0;
    const FontChoice face = font_for_text(options.text);
    line.font_file = face.file;
    line.font_index = face.index;

    const std::vector<QRectF> pages = doc.page_bounds();
    engine::TextStamper stamper(doc, line);
    const int total = int(pages.size());
    for (int i = 0; i < total; ++i) {
        progress.step(i + 1, total);
        stamper.stamp(i, watermark_baseline(pages[i].size(), options.position), options.angle);
    }
    progress.check();
    engine::save_document(doc, target);
}

} // namespace ops
