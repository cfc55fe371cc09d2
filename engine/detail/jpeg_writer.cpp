#include "engine/detail/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace engine::detail {
namespace {

struct ErrorState {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
};

void on_error(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorState*>(info->err)->jump, 1);
}

// Plain C from setjmp to the end: nothing here has a destructor that a longjmp could skip.
// Gives the size written into `*out` (allocated by libjpeg, freed by the caller), 0 on failure.
unsigned long encode(const unsigned char* samples, int width, int height, int components,
                     std::ptrdiff_t stride, int quality, unsigned char** out) {
    ErrorState state;
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&state.manager);
    state.manager.error_exit = on_error;
    state.manager.output_message = [](j_common_ptr) {};
    unsigned long size = 0;
    *out = nullptr;
    jpeg_create_compress(&info);
    if (setjmp(state.jump)) {
        jpeg_destroy_compress(&info);
        return 0;
    }
    jpeg_mem_dest(&info, out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Optimised Huffman tables cost one more pass over the coefficients and save some 5–10%.
    info.optimize_coding = TRUE;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples + std::ptrdiff_t(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return size;
}

} // namespace

QByteArray baseline_jpeg(const unsigned char* samples, int width, int height, int components,
                         std::ptrdiff_t stride, int quality) {
    if (width <= 0 || height <= 0 || (components != 1 && components != 3))
        return {};
    unsigned char* bytes = nullptr;
    const unsigned long size = encode(samples, width, height, components, stride, quality, &bytes);
    QByteArray jpeg;
    if (size > 0 && bytes)
        jpeg = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
    std::free(bytes);
    return jpeg;
}

} // namespace engine::detail

namespace engine::detail {
namespace {

// Plain C from setjmp to the end, as encode is.
bool decode_into(const unsigned char* jpeg, unsigned long size, int components, unsigned char* out,
                 std::size_t capacity) {
    ErrorState state;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&state.manager);
    state.manager.error_exit = on_error;
    state.manager.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&info);
    if (setjmp(state.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, jpeg, size);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    const std::size_t row = std::size_t(info.output_width) * std::size_t(info.output_components);
    bool fits = info.output_components == components && row * info.output_height <= capacity;
    while (fits && info.output_scanline < info.output_height) {
        JSAMPROW line = out + std::size_t(info.output_scanline) * row;
        jpeg_read_scanlines(&info, &line, 1);
    }
    if (fits)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return fits;
}

} // namespace

bool decoded_jpeg(const QByteArray& jpeg, int components, std::vector<std::uint8_t>& out) {
    return decode_into(reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size(),
                       components, out.data(), out.size());
}

} // namespace engine::detail
