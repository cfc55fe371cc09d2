#include "tests/support/engine_exercise.h"

#include "engine/document.h"
#include "engine/error.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The view draws nothing larger, so neither does the exercise.
constexpr qint64 MAX_PIXELS = 50'000'000;
constexpr int PAGES_DRAWN = 2;
constexpr double ZOOM = 0.2;

} // namespace

void exercise_engine(const QString& path) {
    try {
        engine::Document doc = engine::Document::open(path);
        if (doc.needs_password() && !doc.authenticate(engine::Secret()))
            return;
        const int count = doc.page_count();
        const std::vector<QRectF> bounds = doc.page_bounds();
        if (int(bounds.size()) != count)
            throw std::logic_error("page count and page bounds disagree");
        for (int i = 0; i < std::min(count, PAGES_DRAWN); ++i) {
            const QSize size = engine::raster_size(bounds[size_t(i)], ZOOM);
            if (qint64(size.width()) * size.height() > MAX_PIXELS)
                continue;
            try {
                doc.render_page(i, ZOOM);
            } catch (const engine::Error&) {
                // A page that cannot be drawn is shown as such; the others still are.
            }
        }
    } catch (const engine::Error&) {
    }
}
