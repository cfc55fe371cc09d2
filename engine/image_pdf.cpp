/*
 * Builds a PDF in memory with one picture on each page, then writes it out. Both ways of adding a
 * page check its size, bring the picture's compressed bytes into a MuPDF buffer, work out the
 * matrix that places it and end in `Owners::add`, which stores the stream and appends the page.
 * JPEG bytes go in as they came, while raster rows are deflated here one by one. The document and
 * the page count live in `Owners`, and `save` refuses to write until a page has been added.
 */
#include "engine/image_pdf.h"

#include "engine/detail/context.h"
#include "engine/detail/descriptor_output.h"
#include "engine/error.h"
#include "engine/replace_file.h"
#include "engine/written_check.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace engine {

using detail::context;
using detail::guarded;

namespace {

// Gives back the one reference held here. The document keeps its own on a buffer it has stored, so
// dropping this one after the page is added is right.
struct DropBuffer {
    void operator()(fz_buffer* buffer) const noexcept { fz_drop_buffer(context(), buffer); }
};
using BufferOwner = std::unique_ptr<fz_buffer, DropBuffer>;

// What the image dictionary says about samples that are already compressed. The two names are
// borrowed pointers and must last through the call that adds the page; the callers here pass
// string literals.
struct PictureStream {
    int width;
    int height;
    int bits;
    const char* colour_space; // a PDF name
    const char* filter;       // a PDF name
    bool inverted_cmyk;
};

// Plain C under the caller's fz_try: stores `samples` as the picture's stream and appends a page
// of `mediabox` whose content `content` draws it as /Im0.
void add_page_c(fz_context* ctx, pdf_document* doc, const PictureStream* picture, fz_buffer* samples,
                fz_rect mediabox, const char* content) {
    pdf_obj* dict = nullptr;
    pdf_obj* image = nullptr;
    pdf_obj* resources = nullptr;
    fz_buffer* contents = nullptr;
    pdf_obj* page = nullptr;
    // `fz_try` is built on setjmp, so locals assigned inside it need `fz_var` to keep their values
    // in `fz_always` after an error. They start null because dropping null does nothing, whichever
    // step failed.
    fz_var(dict);
    fz_var(image);
    fz_var(resources);
    fz_var(contents);
    fz_var(page);
    fz_try(ctx) {
        dict = pdf_new_dict(ctx, doc, 8);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
        pdf_dict_put_int(ctx, dict, PDF_NAME(Width), picture->width);
        pdf_dict_put_int(ctx, dict, PDF_NAME(Height), picture->height);
        pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), picture->bits);
        pdf_dict_put_name(ctx, dict, PDF_NAME(ColorSpace), picture->colour_space);
        pdf_dict_put_name(ctx, dict, PDF_NAME(Filter), picture->filter);
        if (picture->inverted_cmyk) {
            // Gives [1 0 1 0 1 0 1 0], a pair for each ink: a stored 0 reads as full ink and 255
            // as none. The array belongs to `dict` and is not dropped here.
            pdf_obj* decode = pdf_dict_put_array(ctx, dict, PDF_NAME(Decode), 8);
            for (int i = 0; i < 4; ++i) {
                pdf_array_push_int(ctx, decode, 1);
                pdf_array_push_int(ctx, decode, 0);
            }
        }
        // The final 1 says the samples are already compressed, so they are stored as given and
        // must match the /Filter set above.
        image = pdf_add_stream(ctx, doc, samples, dict, 1);
        resources = pdf_new_dict(ctx, doc, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
        pdf_dict_puts(ctx, xobjects, "Im0", image);
        contents = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content),
                                                  std::strlen(content));
        page = pdf_add_page(ctx, doc, mediabox, 0, resources, contents);
        // Position -1 appends, so pages stand in the order they were added.
        pdf_insert_page(ctx, doc, -1, page);
    }
    fz_always(ctx) {
        // Only the local references go; what was added stays alive through the document.
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, image);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// Where a point of the stored picture, in its own pixels (y down), lands on the upright picture
// after the turn or flip: mirror and flip first, then a quarter turn clockwise, as the toolkit
// applies an orientation mark.
QPointF upright_point(QPointF p, QSizeF stored, QImageIOHandler::Transformations t) {
    // The combined values are unions of these three bits: a half turn is mirror plus flip, and
    // three quarters clockwise is all three. Testing each bit in this order therefore covers all
    // eight values.
    if (t & QImageIOHandler::TransformationMirror)
        p.setX(stored.width() - p.x());
    if (t & QImageIOHandler::TransformationFlip)
        p.setY(stored.height() - p.y());
    // For a stored picture of 400 x 300, the corner (0, 0) goes to (300, 0), the top right of the
    // upright picture, and (0, 300) goes to (0, 0).
    if (t & QImageIOHandler::TransformationRotate90)
        p = QPointF(stored.height() - p.y(), p.x());
    return p;
}

// The content that draws /Im0 over the page: a picture occupies the unit square with its first
// row at the top, and the matrix takes that square to the page, turned as `t` asks.
QByteArray placement(QSize pixels, QImageIOHandler::Transformations t, const QSizeF& page) {
    const QSizeF stored(pixels);
    const QSizeF upright = (t & QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
    // Takes a point of the unit square, where `u` grows upwards, to stored pixels, where y grows
    // downwards, hence 1 - u. After the turn it scales to the page and flips y back to PDF's
    // upward axis.
    auto to_page = [&](double s, double u) {
        const QPointF p = upright_point(QPointF(s * stored.width(), (1 - u) * stored.height()), stored, t);
        return QPointF(p.x() * page.width() / upright.width(),
                       page.height() - p.y() * page.height() / upright.height());
    };
    // Three corners are enough to fix the matrix. A 400 x 300 picture with a quarter turn on a
    // page of 150 x 200 has its origin at (0, 200), x axis (0, -200) and y axis (150, 0), written
    // as 0 -200 150 0 0 200.
    const QPointF origin = to_page(0, 0);
    const QPointF x_axis = to_page(1, 0) - origin;
    const QPointF y_axis = to_page(0, 1) - origin;
    // Format 'f' is needed because PDF numbers have no exponent form.
    auto number = [](double v) {
        // Whole points come out exact; -0 would be written as such.
        return QByteArray::number(std::abs(v) < 1e-9 ? 0.0 : v, 'f', 4);
    };
    return "q " + number(x_axis.x()) + ' ' + number(x_axis.y()) + ' ' + number(y_axis.x()) + ' ' +
           number(y_axis.y()) + ' ' + number(origin.x()) + ' ' + number(origin.y()) + " cm /Im0 Do Q\n";
}

// A zlib stream that is ended on every path, a failed allocation of the output included.
struct Deflater {
    // Zeroed so that zlib finds null allocator hooks and uses its own.
    z_stream z{};
    Deflater() {
        // A throw from the constructor means the destructor does not run, so `deflateEnd` meets
        // only a stream that was set up.
        if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw Error("memoria insufficiente per comprimere l'immagine");
    }
    ~Deflater() { deflateEnd(&z); }
    // A copy would share zlib's internal state and end it twice.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

void check_page_size(const QSizeF& page) {
    // Written as a negated comparison so that NaN, which is never greater than 0, is refused too.
    if (!(page.width() > 0 && page.height() > 0) || !std::isfinite(page.width()) ||
        !std::isfinite(page.height()))
        throw Error("dimensione della pagina non valida");
}

} // namespace

struct ImagePdf::Owners {
    detail::DocumentOwner doc;
    int pages = 0;

    void add(const PictureStream& picture, fz_buffer* samples, const QSizeF& page,
             const QByteArray& content) {
        fz_context* ctx = context();
        pdf_document* pdf = doc.get();
        const fz_rect mediabox = fz_make_rect(0, 0, float(page.width()), float(page.height()));
        const char* text = content.constData();
        guarded(ctx, [&] { add_page_c(ctx, pdf, &picture, samples, mediabox, text); });
        // Reached only when `guarded` has not thrown, so a picture that failed is not counted.
        ++pages;
    }
};

ImagePdf::ImagePdf() : owners_(std::make_unique<Owners>()) {
    fz_context* ctx = context();
    pdf_document* doc = nullptr;
    guarded(ctx, [&] { doc = pdf_create_document(ctx); });
    owners_->doc.reset(doc);
}

// Defined here because the `unique_ptr` needs the complete `Owners` to destroy it.
ImagePdf::~ImagePdf() = default;

void ImagePdf::add_jpeg_page(const QByteArray& jpeg, const JpegFacts& facts,
                             QImageIOHandler::Transformations stored, const QSizeF& page_size) {
    check_page_size(page_size);
    static const char* const spaces[] = {nullptr, "DeviceGray", nullptr, "DeviceRGB", "DeviceCMYK"};
    // The range test comes first and keeps the index within the table. One, three and four
    // channels have a colour space; two meets a null entry and is refused.
    if (facts.components < 1 || facts.components > 4 || !spaces[facts.components])
        throw Error("il file JPEG ha un numero di canali di colore non supportato");
    const PictureStream picture{facts.width, facts.height,       8, spaces[facts.components],
                                "DCTDecode", facts.inverted_cmyk};
    fz_context* ctx = context();
    fz_buffer* raw = nullptr;
    guarded(ctx, [&] {
        raw = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                             size_t(jpeg.size()));
    });
    // Owned at once, so an exception while the placement is built or the page added still frees
    // the buffer.
    const BufferOwner samples(raw);
    owners_->add(picture, samples.get(), page_size,
                 placement(QSize(facts.width, facts.height), stored, page_size));
}

void ImagePdf::add_raster_page(const QImage& image, const QSizeF& page_size) {
    check_page_size(page_size);
    const QImage::Format format = image.format();
    int components = 0;
    int bits = 0;
    switch (format) {
    case QImage::Format_Grayscale8:
        components = 1, bits = 8;
        break;
    case QImage::Format_Grayscale16:
        components = 1, bits = 16;
        break;
    case QImage::Format_RGB888:
        components = 3, bits = 8;
        break;
    case QImage::Format_RGBX64:
        components = 3, bits = 16;
        break;
    default:
        // A null QImage has Format_Invalid and ends here as well.
        throw Error("formato interno dell'immagine non previsto");
    }
    const int width = image.width();
    const int height = image.height();
    if (width <= 0 || height <= 0)
        throw Error("l'immagine è vuota");
    // The bytes PDF expects in a row, without the padding QImage adds to reach a multiple of four:
    // an RGB888 row 5 pixels wide is 15 bytes here but 16 in the image.
    const size_t row_bytes = size_t(width) * size_t(components) * size_t(bits / 8);
    // 16-bit samples go big-endian into the PDF; 8-bit rows are written straight from the image.
    std::vector<unsigned char> wide_row(bits == 16 ? row_bytes : 0);
    unsigned char* row = wide_row.data();

    // Rows are compressed as they are read, so no second full copy of the picture is made.
    Deflater deflater;
    z_stream& z = deflater.z;
    // A first guess of a quarter of the raw size, at most 64 MiB, plus 64 KiB; `pump` enlarges it
    // when needed. A 1000 x 1000 RGB888 picture starts with 750000 + 65536 = 815536 bytes.
    std::vector<unsigned char> compressed(std::min<size_t>(row_bytes * size_t(height) / 4, size_t(64) << 20) +
                                          65536);
    z.next_out = compressed.data();
    z.avail_out = uInt(compressed.size());
    // Feeds one piece to zlib. True means the input was all taken or, with Z_FINISH, that the
    // stream is complete; false means zlib failed.
    auto pump = [&](const unsigned char* data, size_t size, int flush) {
        z.next_in = const_cast<unsigned char*>(data);
        z.avail_in = uInt(size);
        for (;;) {
            if (z.avail_out == 0) {
                const size_t used = compressed.size();
                compressed.resize(used + used / 2 + 65536);
                // Resizing may move the storage, so the output pointer is set again, just past the
                // bytes already written.
                z.next_out = compressed.data() + used;
                z.avail_out = uInt(compressed.size() - used);
            }
            const int status = deflate(&z, flush);
            if (status == Z_STREAM_END)
                return true;
            // Z_BUF_ERROR only says that no progress was possible, so the loop goes round again
            // and makes room if the output is full.
            if (status != Z_OK && status != Z_BUF_ERROR)
                return false;
            // Output may still be pending inside zlib at this point; later calls bring it out.
            if (flush == Z_NO_FLUSH && z.avail_in == 0)
                return true;
        }
    };
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const uchar* line = image.constScanLine(y);
        if (bits == 16) {
            const auto* halves = reinterpret_cast<const quint16*>(line);
            // Format_RGBX64 keeps red, green, blue and an unused fourth half-word per pixel.
            const int stride = components == 3 ? 4 : 1;
            unsigned char* o = row;
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < components; ++c) {
                    // Shifting works on the value, so the high byte comes first whatever the
                    // machine's byte order: 0x1234 becomes 0x12, 0x34.
                    const quint16 v = halves[x * stride + c];
                    *o++ = uchar(v >> 8);
                    *o++ = uchar(v & 0xff);
                }
            }
            line = row;
        }
        ok = pump(line, row_bytes, Z_NO_FLUSH);
    }
    // Finishing writes what zlib still holds and the stream's trailer, and is skipped once a row
    // has failed.
    ok = ok && pump(nullptr, 0, Z_FINISH);
    // The vector is usually larger than the stream; only this many bytes of it are data.
    const size_t length = size_t(z.total_out);
    if (!ok)
        throw Error("compressione dell'immagine non riuscita");

    fz_context* ctx = context();
    fz_buffer* raw = nullptr;
    guarded(ctx, [&] { raw = fz_new_buffer_from_copied_data(ctx, compressed.data(), length); });
    const BufferOwner samples(raw);
    compressed = {};
    const PictureStream picture{width,         height, bits, components == 1 ? "DeviceGray" : "DeviceRGB",
                                "FlateDecode", false};
    // The image is already upright, so no turn is passed.
    owners_->add(picture, samples.get(), page_size, placement(image.size(), {}, page_size));
}

void ImagePdf::save(const QString& target) const {
    if (owners_->pages == 0)
        throw Error("nessuna immagine da scrivere nel PDF");
    fz_context* ctx = context();
    pdf_document* pdf = owners_->doc.get();
    ReplacementFile out(target);
    pdf_write_options opts = pdf_default_write_options;
    // The pictures are compressed already and kept as they are; only the page contents are deflated.
    opts.do_compress = 1;
    const pdf_write_options* write = &opts;
    detail::write_through(ctx, out, [=](fz_output* output) { pdf_write_document(ctx, pdf, output, write); });
    verify_written(out, {});
    // Comes last, so an exception while writing or checking leaves before the target is replaced.
    out.commit();
}

} // namespace engine
