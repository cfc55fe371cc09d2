#pragma once
// A password, or any text that must not outlive its use, held by one owner and overwritten when it
// goes: on destruction, when it is moved from, when another is assigned over it, and on clear().
// It is move-only; copy() makes a second holder, for one that lives longer or on another thread.
// It has no conversion to QString and no way to be printed: MuPDF gets it through utf8().

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>

namespace engine {

class Secret {
public:
    Secret() noexcept = default;
    // Copies a text that is not itself held as a secret (a fixed text, a test's fixture).
    explicit Secret(QStringView text);
    explicit Secret(const char* utf8);
    // Takes the text a prompt, a file or the terminal gave. Its characters are overwritten in
    // their buffer without detaching it, so every QString (or QByteArray) that shares that buffer
    // is blanked too, and `text` is left empty. A text in read-only memory (a literal) is only let
    // go of.
    static Secret taking(QString& text);
    static Secret taking(QByteArray& utf8);
    // `bytes` bytes from the system's cryptographic source, as 2 × `bytes` lower-case hexadecimal
    // digits: a password nobody knows.
    static Secret random_hex(int bytes);

    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret();

    // A second holder of the same text, wiped on its own.
    Secret copy() const;
    // Overwrites the text now and leaves it empty.
    void clear() noexcept;

    bool empty() const noexcept { return size_ == 0; }
    // The length of the text in UTF-8 bytes.
    std::size_t size() const noexcept { return size_; }
    // The same text, compared without stopping at the first byte that differs.
    bool same_as(const Secret& other) const noexcept;
    // The text as UTF-8, terminated by a zero byte ("" when empty), for the MuPDF calls that take
    // a password. Borrowed: valid while this Secret is neither changed nor gone.
    const char* utf8() const noexcept { return bytes_ ? bytes_ : ""; }

private:
    Secret(const char* utf8, std::size_t size);
    void release() noexcept;

    char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// Overwrites `size` bytes at `data` with zeros through a call the compiler may not drop, even when
// the memory is freed right after.
void wipe_memory(void* data, std::size_t size) noexcept;

namespace testing {
// Called with a Secret's buffer after it was overwritten and before it is freed, so a test can see
// what was left in it; null for none. Called on whichever thread lets the Secret go.
using SecretReleased = void (*)(const char* data, std::size_t size);
void set_secret_released(SecretReleased hook);
} // namespace testing

} // namespace engine
