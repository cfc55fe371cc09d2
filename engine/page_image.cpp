#include "engine/page_image.h"

#include "engine/detail/context.h"
#include "engine/detail/descriptor_output.h"
#include "engine/detail/document_access.h"
#include "engine/detail/image_bombs.h"
#include "engine/detail/page_raster.h"
#include "engine/detail/readable_run.h"
#include "engine/detail/work_cookie.h"
#include "engine/error.h"
#include "engine/file_failure.h"
#include "engine/replace_file.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>

namespace engine {

using detail::context;
using detail::guarded;

namespace {

void write_jpeg(fz_context* ctx, fz_pixmap* pixmap, ReplacementFile& out) {
    // Nothing is copied before encoding.
    const QImage over_raster = detail::image_over(ctx, pixmap);
    // Through the new file's own descriptor: its name is never opened again.
    QFile file;
    errno = 0;
    if (!file.open(out.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw_file_failure(FileAction::Write, out.target(), errno, file.errorString());
    QImageWriter writer(&file, "jpeg");
    // A full disk shows only when the last bytes leave the file's buffer, so the write counts as
    // done only once the file has been flushed without error.
    errno = 0;
    const bool written = writer.write(over_raster);
    const bool flushed = written && file.flush();
    const int saved_errno = errno;
    // A write the file refused (a full disk) is the file's failure, worded by the system's reason;
    // the writer itself only says "Unknown error" then.
    if (!written && (saved_errno != 0 || file.error() != QFileDevice::NoError))
        throw_file_failure(FileAction::Write, out.target(), saved_errno, file.errorString());
    if (!written)
        throw Error(
            QString("impossibile scrivere l'immagine JPEG: %1").arg(writer.errorString()).toStdString());
    if (!flushed || file.error() != QFileDevice::NoError)
        throw_file_failure(FileAction::Write, out.target(), saved_errno, file.errorString());
}

// A PNG is written a band of rows at a time, each drawn from the page's display list just
// before it is written, so a page of any size costs at most this much raster memory.
constexpr size_t BAND_BYTES = size_t(16) << 20;

void write_png_in_bands(fz_context* ctx, pdf_document* pdf, int index, double scale, ReplacementFile& out,
                        const CancelFlag* cancel) {
    fz_page* raw_page = nullptr;
    guarded(ctx, [&] { raw_page = fz_load_page(ctx, &pdf->super, index); });
    const detail::PageOwner page(raw_page);
    detail::refuse_picture_bombs(ctx, page.get());
    const float s = float(scale);

    detail::WorkCookie cookie(page_work_budget(), cancel);
    fz_cookie* raw_cookie = cookie.get();
    fz_page* p = page.get();
    fz_display_list* list = nullptr;
    fz_device* device = nullptr;
    fz_band_writer* writer = nullptr;
    fz_pixmap* band = nullptr;
    fz_irect box{};
    int rows = 0;
    const auto drop_all = [&] {
        fz_drop_pixmap(ctx, band);
        fz_drop_device(ctx, device);
        fz_drop_band_writer(ctx, writer);
        fz_drop_display_list(ctx, list);
    };
    try {
        cookie.run(ctx, [&] {
            // The same box fz_new_pixmap_from_page gives the whole page.
            const fz_rect bounds = fz_bound_page(ctx, p);
            box = fz_round_rect(fz_transform_rect(bounds, fz_scale(s, s)));
            const int width = box.x1 - box.x0;
            const int height = box.y1 - box.y0;
            rows = int(std::clamp<size_t>(BAND_BYTES / (size_t(std::max(1, width)) * 3), 1,
                                          size_t(std::max(1, height))));
            // A page drawn in several bands is read once, into a display list each band is drawn
            // from; a page of one band is drawn straight from its contents.
            if (rows < height) {
                list = fz_new_display_list(ctx, bounds);
                device = fz_new_list_device(ctx, list);
                detail::run_readable_page(ctx, p, device, fz_identity, raw_cookie);
                fz_close_device(ctx, device);
                fz_drop_device(ctx, device);
                device = nullptr;
            }
        });
        // Through the new file's own descriptor, a band at a time.
        const fz_matrix ctm = fz_scale(s, s);
        detail::write_through(ctx, out, [&](fz_output* output) {
            writer = fz_new_png_band_writer(ctx, output);
            // 96 dpi, the resolution a pixmap drawn in one piece would carry.
            fz_write_header(ctx, writer, box.x1 - box.x0, box.y1 - box.y0, 3, 0, 96, 96, 0,
                            fz_device_rgb(ctx), nullptr);
            for (int y = box.y0; y < box.y1 && !raw_cookie->abort; y += rows) {
                const fz_irect area{box.x0, y, box.x1, std::min(box.y1, y + rows)};
                band = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), area, nullptr, 0);
                fz_clear_pixmap_with_value(ctx, band, 255);
                if (list) {
                    device = fz_new_draw_device(ctx, fz_identity, band);
                    fz_run_display_list(ctx, list, device, ctm, fz_rect_from_irect(area), raw_cookie);
                } else {
                    device = fz_new_draw_device(ctx, ctm, band);
                    detail::run_readable_page(ctx, p, device, fz_identity, raw_cookie);
                }
                fz_close_device(ctx, device);
                fz_drop_device(ctx, device);
                device = nullptr;
                fz_write_band(ctx, writer, fz_pixmap_stride(ctx, band), area.y1 - area.y0,
                              fz_pixmap_samples(ctx, band));
                fz_drop_pixmap(ctx, band);
                band = nullptr;
            }
            if (!raw_cookie->abort)
                fz_close_band_writer(ctx, writer);
        });
        // A stopped drawing leaves a part of a picture: its file goes with `out`.
        cookie.throw_if_stopped();
    } catch (const Error&) {
        drop_all();
        cookie.throw_if_stopped();
        throw;
    }
    drop_all();
}

} // namespace

void write_page_image(const Document& doc, int index, double scale, PageImageFormat format,
                      const QString& target, const CancelFlag* cancel) {
    pdf_document* pdf = detail::pdf_of(doc);
    fz_context* ctx = context();
    if (format == PageImageFormat::Png) {
        ReplacementFile out(target);
        write_png_in_bands(ctx, pdf, index, scale, out, cancel);
        out.commit();
        return;
    }
    const detail::PixmapOwner pixmap = detail::render_rgb_pixmap(ctx, pdf, index, scale, cancel);
    ReplacementFile out(target);
    write_jpeg(ctx, pixmap.get(), out);
    out.commit();
}

} // namespace engine
