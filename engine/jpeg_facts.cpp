#include "engine/jpeg_facts.h"

#include "engine/error.h"

#include <QString>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// After jpeglib.h, whose types it needs.
#include <jerror.h>

namespace engine {
namespace {

// Progressive files keep their whole coefficient image while they decode; past this the library
// stops with an error instead of taking more memory.
constexpr long MAX_DECODER_MEMORY = 1L << 30;

struct ErrorState {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
    bool damaged;
    int code; // libjpeg's code of the error that stopped decoding
};

void on_error(j_common_ptr info) {
    auto* state = reinterpret_cast<ErrorState*>(info->err);
    state->code = info->err->msg_code;
    std::longjmp(state->jump, 1);
}

// libjpeg only warns when data runs out early or cannot be decoded, then paints the rest grey;
// a picture with missing parts is not the picture the user chose, so those warnings are failures.
void on_message(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    auto* state = reinterpret_cast<ErrorState*>(info->err);
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        state->damaged = true;
        break;
    default:
        break;
    }
}

double dpi_of(unsigned int density, int unit) {
    if (density == 0)
        return 0;
    if (unit == 1)
        return density;
    if (unit == 2)
        return density * 2.54;
    return 0; // unit 0 gives only the aspect ratio of the pixels
}

// Plain C from setjmp to the end: nothing here has a destructor that a longjmp could skip.
// Gives 0 on success, 1 with `state.code` set on a libjpeg error, 2 when the picture is too large.
int decode(const QByteArray& jpeg, long long max_pixels, ErrorState& state, JpegFacts& facts) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&state.manager);
    state.manager.error_exit = on_error;
    state.manager.output_message = [](j_common_ptr) {};
    state.manager.emit_message = on_message;
    state.damaged = false;
    state.code = 0;
    jpeg_create_decompress(&info);
    if (setjmp(state.jump)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    info.mem->max_memory_to_use = MAX_DECODER_MEMORY;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    facts.width = int(info.image_width);
    facts.height = int(info.image_height);
    facts.components = info.num_components;
    facts.inverted_cmyk =
        info.saw_Adobe_marker && (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK);
    if (static_cast<long long>(info.image_width) * info.image_height > max_pixels) {
        jpeg_destroy_decompress(&info);
        return 2;
    }
    if (info.saw_JFIF_marker) {
        facts.dpi_x = dpi_of(info.X_density, info.density_unit);
        facts.dpi_y = dpi_of(info.Y_density, info.density_unit);
    }
    // Every coefficient is still entropy-decoded, which is what finds missing or broken data;
    // only the inverse transform runs at an eighth of the size.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

} // namespace

JpegFacts inspect_jpeg(const QByteArray& jpeg, long long max_pixels) {
    if (jpeg.isEmpty())
        throw Error("il file JPEG è vuoto");
    ErrorState state;
    JpegFacts facts;
    const int result = decode(jpeg, max_pixels, state, facts);
    if (result == 2)
        throw Error(QString("l'immagine è troppo grande (%1 × %2 pixel; al massimo %3 milioni di pixel)")
                        .arg(facts.width)
                        .arg(facts.height)
                        .arg(max_pixels / 1000000)
                        .toStdString());
    if (result != 0) {
        if (state.code == JERR_OUT_OF_MEMORY || state.code == JERR_NO_BACKING_STORE)
            throw Error("il file JPEG è troppo grande per la memoria disponibile");
        if (state.code == JERR_NO_SOI)
            throw Error("il file non è un JPEG");
        if (state.code == JERR_BAD_PRECISION)
            throw Error("il file JPEG usa una precisione di colore non supportata");
        throw Error("il file JPEG è danneggiato o incompleto");
    }
    if (state.damaged)
        throw Error("il file JPEG è danneggiato o incompleto");
    if (facts.components != 1 && facts.components != 3 && facts.components != 4)
        throw Error("il file JPEG ha un numero di canali di colore non supportato");
    return facts;
}

} // namespace engine
