#include "engine/detail/stream_deflate.h"

#include "engine/detail/jpeg_optimise.h"

#include "engine/work_progress.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace engine::detail {

namespace {

// A stream's inflated bytes are held in memory while they are deflated again: past this a stream
// keeps its own compression rather than risk a picture that inflates to gigabytes.
constexpr size_t INFLATED_LIMIT = size_t(64) << 20;

// Below this many bytes in all, starting threads costs more than it saves.
constexpr size_t BYTES_PER_THREAD = size_t(256) << 10;

// libdeflate's best level: an optimal parse, some 4% smaller than zlib's level 9 on page content
// at a few times its time, which the threads share.
constexpr int BEST = 12;
// A thread's compressor, made when first needed, as libdeflate asks: one per thread.
struct Compressor {
    libdeflate_compressor* made = nullptr;
    Compressor() = default;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() { libdeflate_free_compressor(made); }
    libdeflate_compressor* get() {
        if (!made)
            made = libdeflate_alloc_compressor(BEST);
        return made;
    }
};

bool deflated(libdeflate_compressor* compressor, const unsigned char* data, size_t length,
              std::vector<unsigned char>& out) {
    out.clear();
    if (!compressor)
        return false;
    out.resize(libdeflate_zlib_compress_bound(compressor, length));
    const size_t written = libdeflate_zlib_compress(compressor, data, length, out.data(), out.size());
    out.resize(written);
    return written > 0;
}

bool is_white(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

int paeth(int left, int up, int corner) {
    const int estimate = left + up - corner;
    const int to_left = std::abs(estimate - left);
    const int to_up = std::abs(estimate - up);
    const int to_corner = std::abs(estimate - corner);
    if (to_left <= to_up && to_left <= to_corner)
        return left;
    return to_up <= to_corner ? up : corner;
}

// `samples` under PNG predictors, each row under the one whose output bytes, read as signed, sum
// to the least (the usual guess at what deflates best); empty when the length does not match.
std::vector<unsigned char> predicted_rows(const std::vector<unsigned char>& samples, int colors, int columns,
                                          int rows) {
    const size_t width = size_t(colors) * size_t(columns);
    std::vector<unsigned char> out;
    if (colors <= 0 || columns <= 0 || rows <= 0 || width * size_t(rows) != samples.size())
        return out;
    out.resize((width + 1) * size_t(rows));
    std::vector<unsigned char> trial[5];
    for (std::vector<unsigned char>& t : trial)
        t.resize(width);
    const std::vector<unsigned char> zero(width, 0);
    const size_t bpp = size_t(colors);
    for (size_t y = 0; y < size_t(rows); ++y) {
        const unsigned char* row = samples.data() + y * width;
        const unsigned char* up = y > 0 ? row - width : zero.data();
        for (size_t x = 0; x < width; ++x) {
            const int a = x >= bpp ? row[x - bpp] : 0;
            const int b = up[x];
            const int c = x >= bpp ? up[x - bpp] : 0;
            trial[0][x] = row[x];
            trial[1][x] = (unsigned char)(row[x] - a);
            trial[2][x] = (unsigned char)(row[x] - b);
            trial[3][x] = (unsigned char)(row[x] - ((a + b) / 2));
            trial[4][x] = (unsigned char)(row[x] - paeth(a, b, c));
        }
        size_t best = 0;
        uint64_t least = UINT64_MAX;
        for (size_t k = 0; k < 5; ++k) {
            uint64_t sum = 0;
            for (unsigned char v : trial[k])
                sum += uint64_t(std::abs(int(int8_t(v))));
            if (sum < least) {
                least = sum;
                best = k;
            }
        }
        unsigned char* at = out.data() + y * (width + 1);
        at[0] = (unsigned char)best;
        std::copy(trial[best].begin(), trial[best].end(), at + 1);
    }
    return out;
}

void run(DeflateJob& job, Compressor& compressor) {
    try {
        job.smaller = false;
        job.predicted = false;
        job.output.clear();
        if (job.jpeg) {
            if (optimised_jpeg(job.input.data(), job.input.size(), job.output)) {
                job.smaller = true;
                return;
            }
            job.output.clear();
            job.output.shrink_to_fit();
            return;
        }
        std::vector<unsigned char> inflated;
        const std::vector<unsigned char>* plain = &job.input;
        if (job.inflate_first) {
            if (!inflate_whole(job.input.data(), job.input.size(), INFLATED_LIMIT, inflated))
                return;
            plain = &inflated;
        }
        const bool plain_done = deflated(compressor.get(), plain->data(), plain->size(), job.output);
        if (job.colors > 0) {
            const std::vector<unsigned char> rows = predicted_rows(*plain, job.colors, job.columns, job.rows);
            std::vector<unsigned char> packed;
            if (!rows.empty() && deflated(compressor.get(), rows.data(), rows.size(), packed) &&
                (!plain_done || packed.size() < job.output.size()) && packed.size() < job.input.size()) {
                job.output.swap(packed);
                job.predicted = true;
                job.smaller = true;
                return;
            }
        }
        if (plain_done && job.output.size() < job.input.size()) {
            job.smaller = true;
            return;
        }
    } catch (...) {
        // Out of memory: the stream keeps its bytes.
    }
    job.output.clear();
    job.output.shrink_to_fit();
}

} // namespace

bool deflate_best(const unsigned char* data, size_t length, std::vector<unsigned char>& out) {
    out.clear();
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(BEST);
    if (!compressor)
        return false;
    bool done = false;
    try {
        done = deflated(compressor, data, length, out);
    } catch (...) {
        done = false;
    }
    libdeflate_free_compressor(compressor);
    return done;
}

bool inflate_whole(const unsigned char* data, size_t length, size_t limit, std::vector<unsigned char>& out) {
    out.clear();
    if (length == 0 || length > UINT_MAX)
        return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = uInt(length);
    bool ended = false;
    for (;;) {
        const size_t have = out.size();
        if (have >= limit)
            break;
        const size_t grow = std::min(limit - have, std::max<size_t>(length * 4, 4096));
        out.resize(have + grow);
        z.next_out = out.data() + have;
        z.avail_out = uInt(grow);
        const int code = inflate(&z, Z_NO_FLUSH);
        out.resize(have + (grow - z.avail_out));
        if (code == Z_STREAM_END) {
            ended = true;
            break;
        }
        // Data errors, a missing end, or no progress at all.
        if (code != Z_OK)
            break;
    }
    const size_t used = length - z.avail_in;
    inflateEnd(&z);
    if (!ended) {
        out.clear();
        return false;
    }
    // What follows the zlib stream would be lost with it: only white space (a writer's end of
    // line before "endstream") may be dropped.
    for (size_t i = used; i < length; ++i)
        if (!is_white(data[i])) {
            out.clear();
            return false;
        }
    return true;
}

void deflate_all(std::vector<DeflateJob>& jobs, const CancelSwitch* cancel) {
    size_t bytes = 0;
    for (const DeflateJob& job : jobs)
        bytes += job.input.size();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t wanted = std::min<size_t>({size_t(cores), jobs.size(), 1 + bytes / BYTES_PER_THREAD});
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // Without a compressor (no memory), the jobs keep their bytes.
        Compressor compressor;
        for (size_t i = next++; i < jobs.size(); i = next++)
            if (!cancel || !cancel->cancelled())
                run(jobs[i], compressor);
    };
    std::vector<std::thread> threads;
    try {
        threads.reserve(wanted > 0 ? wanted - 1 : 0);
        for (size_t i = 1; i < wanted; ++i)
            threads.emplace_back(work);
    } catch (...) {
        // Fewer threads than asked for: those there are, and this one, do the work.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace engine::detail
