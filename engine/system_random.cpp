/*
 * Fills buffers from the kernel's random source and lets tests read or set MuPDF's own generator,
 * whose state lives in the context: bytes drawn on a thread continue from the state last set
 * there.
 */
#include "engine/system_random.h"

#include "engine/detail/context.h"
#include "engine/error.h"

#include <sys/random.h>

#include <cerrno>

namespace engine {

bool detail::fill_system_random(void* data, std::size_t size) noexcept {
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // getrandom may deliver fewer bytes than asked, so the loop goes on with the rest: 300
        // wanted and 256 got leaves 44.
        bytes += got;
        size -= std::size_t(got);
    }
    return true;
}

void detail::system_random(void* data, std::size_t size) {
    if (!fill_system_random(data, size))
        throw Error("la sorgente di numeri casuali del sistema non risponde");
}

QByteArray testing::first_random_bytes(int count) {
    fz_context* ctx = detail::new_context();
    if (!ctx)
        throw Error("impossibile inizializzare MuPDF (memoria insufficiente)");
    QByteArray bytes(count, '\0');
    fz_memrnd(ctx, reinterpret_cast<unsigned char*>(bytes.data()), count);
    detail::drop_context(ctx);
    return bytes;
}

// The lowest 16 bits go first: 0x123456789ABC becomes 0x9ABC, 0x5678, 0x1234. Bits above the 48th
// are dropped.
void testing::set_thread_generator(quint64 state) {
    fz_context* ctx = detail::context();
    for (int i = 0; i < 3; ++i)
        ctx->seed48[i] = static_cast<unsigned short>(state >> (16 * i));
}

QByteArray testing::thread_generator_bytes(int count) {
    QByteArray bytes(count, '\0');
    fz_memrnd(detail::context(), reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
}

} // namespace engine
