#pragma once
// Random bytes from the operating system's cryptographic source, for whatever must not be guessed:
// file keys, salts, the generator every MuPDF context draws from.

#include <QByteArray>

#include <cstddef>

namespace engine {

namespace detail {

// Fills `size` bytes at `data` from getrandom(2). False when the source fails (it does not on a
// running Linux system); the bytes are then not to be used.
bool fill_system_random(void* data, std::size_t size) noexcept;

// The same, throwing engine::Error when the source fails.
void system_random(void* data, std::size_t size);

} // namespace detail

namespace testing {
// The first `count` bytes MuPDF's own generator gives in a context made now, as it gives them to
// a file's identifier or an AES string's initial vector.
QByteArray first_random_bytes(int count);
// Puts the calling thread's MuPDF generator in the 48-bit state `state`, so that a test can replay
// what MuPDF draws there from then on, and draws `count` bytes from it as MuPDF does.
void set_thread_generator(quint64 state);
QByteArray thread_generator_bytes(int count);
} // namespace testing

} // namespace engine
