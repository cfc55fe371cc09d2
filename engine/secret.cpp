/*
 * Holds text in a private heap buffer and overwrites that buffer before freeing it. The public
 * constructors and the two taking() overloads end in the private (pointer, size) constructor,
 * which makes the copy; random_hex() fills its buffer in place. Destruction, clear() and move
 * assignment go through release(), where the old text is wiped, shown to the test hook and freed.
 * An empty text has a null `bytes_` and a zero `size_`, the state a moved-from Secret is left in
 * too.
 */
#include "engine/secret.h"

#include <QRandomGenerator>

#include <atomic>
#include <cstring>
#include <string.h>
#include <utility>
#include <vector>

namespace engine {

namespace {
// Atomic because a Secret may be released on one thread while a test sets the hook on another.
std::atomic<testing::SecretReleased> released_hook{nullptr};
} // namespace

void wipe_memory(void* data, std::size_t size) noexcept {
    // glibc's explicit_bzero is made for this: unlike memset, it is kept even when nothing reads
    // the memory again.
    if (data && size)
        explicit_bzero(data, size);
}

Secret::Secret(const char* utf8, std::size_t size) : size_(size) {
    // Returning here also lets copy() pass the null `bytes_` of an empty Secret without memcpy
    // seeing it.
    if (size == 0)
        return;
    bytes_ = new char[size + 1];
    std::memcpy(bytes_, utf8, size);
    bytes_[size] = '\0';
}

Secret::Secret(QStringView text) {
    if (text.isEmpty())
        return;
    // The conversion's own buffer is this call's alone, and overwritten before it goes.
    QByteArray utf8 = text.toUtf8();
    *this = taking(utf8);
}

Secret::Secret(const char* utf8) : Secret(utf8 ? utf8 : "", utf8 ? std::strlen(utf8) : 0) {}

Secret Secret::taking(QString& text) {
    Secret taken(QStringView{text});
    // data_ptr() reaches the one buffer every sharer reads, where data() would detach and leave
    // the shared one as it was. The whole allocation goes, room before and after the text too.
    QString::DataPointer& d = text.data_ptr();
    if (d.isMutable())
        wipe_memory(d.data() - d.freeSpaceAtBegin(),
                    std::size_t(d.constAllocatedCapacity()) * sizeof(char16_t));
    text = QString();
    return taken;
}

Secret Secret::taking(QByteArray& utf8) {
    Secret taken(utf8.constData(), std::size_t(utf8.size()));
    QByteArray::DataPointer& d = utf8.data_ptr();
    if (d.isMutable())
        wipe_memory(d.data() - d.freeSpaceAtBegin(), std::size_t(d.constAllocatedCapacity()));
    utf8 = QByteArray();
    return taken;
}

Secret Secret::random_hex(int bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    // Rounded up to whole 32-bit words: 5 bytes need (5 + 3) / 4 = 2 words, and the last 3 random
    // bytes go unused.
    std::vector<quint32> words((std::size_t(bytes) + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    Secret made;
    made.size_ = std::size_t(bytes) * 2;
    made.bytes_ = new char[made.size_ + 1];
    const auto* random = reinterpret_cast<const unsigned char*>(words.data());
    for (int i = 0; i < bytes; ++i) {
        // High half first: the byte 0xa7 becomes 'a' then '7'.
        made.bytes_[2 * i] = DIGITS[random[i] >> 4];
        made.bytes_[2 * i + 1] = DIGITS[random[i] & 15];
    }
    made.bytes_[made.size_] = '\0';
    wipe_memory(words.data(), words.size() * sizeof(quint32));
    return made;
}

Secret::Secret(Secret&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        // The old text goes before the pointer is replaced; on a self-move this would free the
        // very buffer being taken, hence the test above.
        release();
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

Secret::~Secret() {
    release();
}

Secret Secret::copy() const {
    return Secret(bytes_, size_);
}

void Secret::clear() noexcept {
    release();
}

bool Secret::same_as(const Secret& other) const noexcept {
    if (size_ != other.size_)
        return false;
    // Collects the differing bits of every byte pair, so the time depends on the length alone.
    // Different lengths do return early.
    unsigned char differ = 0;
    for (std::size_t i = 0; i < size_; ++i)
        differ |= static_cast<unsigned char>(bytes_[i] ^ other.bytes_[i]);
    return differ == 0;
}

void Secret::release() noexcept {
    if (!bytes_)
        return;
    // Covers the terminating zero too, and must come before the hook and the delete.
    wipe_memory(bytes_, size_ + 1);
    if (const testing::SecretReleased hook = released_hook.load(std::memory_order_relaxed))
        hook(bytes_, size_ + 1);
    delete[] bytes_;
    bytes_ = nullptr;
    size_ = 0;
}

void testing::set_secret_released(SecretReleased hook) {
    released_hook.store(hook, std::memory_order_relaxed);
}

} // namespace engine
