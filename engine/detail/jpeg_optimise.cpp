#include "engine/detail/jpeg_optimise.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace engine::detail {
namespace {

// The coefficients are held whole while they are coded again, on as many threads as there are
// cores: past this a picture keeps its bytes.
constexpr unsigned long long COEFFICIENT_LIMIT = 128ull << 20;

// One for the reading and one for the writing: libjpeg clears a manager's count of warnings when
// its compressor starts.
struct ErrorState {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is a pointer to this
    std::jmp_buf* jump;
};

void on_error(j_common_ptr info) {
    std::longjmp(*reinterpret_cast<ErrorState*>(info->err)->jump, 1);
}

// Warnings (corrupt data, a premature end, which libjpeg mends) are counted; nothing is printed.
void on_message(j_common_ptr info, int level) {
    if (level < 0)
        ++info->err->num_warnings;
}

// Plain C from setjmp to the end: nothing here has a destructor that a longjmp could skip. Gives the
// size written into `*out` (allocated by libjpeg, freed by the caller), 0 on any failure or warning.
unsigned long transcode(const unsigned char* data, unsigned long length, unsigned char** out) {
    std::jmp_buf jump;
    ErrorState reading;
    ErrorState writing;
    for (ErrorState* state : {&reading, &writing}) {
        jpeg_std_error(&state->manager);
        state->jump = &jump;
        state->manager.error_exit = on_error;
        state->manager.emit_message = on_message;
        state->manager.output_message = [](j_common_ptr) {};
    }
    jpeg_decompress_struct source;
    jpeg_compress_struct target;
    source.err = &reading.manager;
    target.err = &writing.manager;
    unsigned long size = 0;
    *out = nullptr;
    volatile bool target_made = false;
    jpeg_create_decompress(&source);
    if (setjmp(jump)) {
        if (target_made)
            jpeg_destroy_compress(&target);
        jpeg_destroy_decompress(&source);
        return 0;
    }
    source.mem->max_memory_to_use = long(COEFFICIENT_LIMIT);
    jpeg_create_compress(&target);
    target_made = true;
    target.mem->max_memory_to_use = long(COEFFICIENT_LIMIT);
    jpeg_mem_src(&source, data, length);
    jpeg_save_markers(&source, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&source, JPEG_APP0 + m, 0xFFFF);
    if (jpeg_read_header(&source, TRUE) != JPEG_HEADER_OK ||
        (unsigned long long)source.image_width * source.image_height * unsigned(source.num_components) * 2 >
            COEFFICIENT_LIMIT)
        std::longjmp(jump, 1);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
    jpeg_mem_dest(&target, out, &size);
    jpeg_copy_critical_parameters(&source, &target);
    // The source's own JFIF and Adobe markers are copied below as they were, never made anew.
    target.write_JFIF_header = FALSE;
    target.write_Adobe_marker = FALSE;
    target.optimize_coding = TRUE;
    target.restart_interval = source.restart_interval;
    jpeg_write_coefficients(&target, coefficients);
    for (jpeg_saved_marker_ptr marker = source.marker_list; marker; marker = marker->next)
        jpeg_write_marker(&target, marker->marker, marker->data, marker->data_length);
    jpeg_finish_compress(&target);
    jpeg_finish_decompress(&source);
    const bool warned = reading.manager.num_warnings != 0 || writing.manager.num_warnings != 0;
    jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    return warned ? 0 : size;
}

} // namespace

bool optimised_jpeg(const unsigned char* data, size_t length, std::vector<unsigned char>& out) {
    out.clear();
    if (length < 4 || length > 0xFFFFFFFFul)
        return false;
    unsigned char* bytes = nullptr;
    const unsigned long size = transcode(data, (unsigned long)length, &bytes);
    bool done = false;
    if (size > 0 && bytes && size < length) {
        try {
            out.assign(bytes, bytes + size);
            done = true;
        } catch (...) {
            out.clear();
        }
    }
    std::free(bytes);
    return done;
}

} // namespace engine::detail
