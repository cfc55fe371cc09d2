/*
 * Tells whether a path still leads to the same file contents, using cheap file system facts first
 * and a SHA-256 digest only when those facts are not enough. An identity starts as the result of
 * one stat call; the digest is filled in at once or later by add_digest. file_replaced then takes
 * a fresh stat and compares it with the stored identity. No state is kept between calls.
 */
#include "app/file_identity.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace {

constexpr qint64 WHOLE_UP_TO = 16 << 20;
constexpr qint64 BLOCK = 64 << 10;
constexpr int BLOCKS = 64;

std::optional<FileIdentity> stat_identity(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    struct stat facts {};
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.path = path;
    identity.device = std::uint64_t(facts.st_dev);
    identity.inode = std::uint64_t(facts.st_ino);
    identity.size = std::int64_t(facts.st_size);
    // Seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give 2000000005.
    identity.modified_ns = std::int64_t(facts.st_mtim.tv_sec) * 1'000'000'000 + facts.st_mtim.tv_nsec;
    identity.changed_ns = std::int64_t(facts.st_ctim.tv_sec) * 1'000'000'000 + facts.st_ctim.tv_nsec;
    return identity;
}

} // namespace

QByteArray content_digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const qint64 size = file.size();
    if (size <= WHOLE_UP_TO) {
        if (!hash.addData(&file))
            return {};
        return hash.result();
    }
    for (int i = 0; i < BLOCKS; ++i) {
        // The first block starts at 0 and the last at size - BLOCK, so it ends exactly at the end
        // of the file. One byte over 16 MiB, block 1 starts at 16711681 / 63 = 265264, well past
        // the end of block 0.
        const qint64 at = (size - BLOCK) * i / (BLOCKS - 1);
        if (!file.seek(at))
            return {};
        const QByteArray block = file.read(BLOCK);
        // Every block fits inside the size read above, so a short one means a read error or a file
        // that shrank meanwhile.
        if (block.size() != BLOCK)
            return {};
        hash.addData(block);
    }
    return hash.result();
}

std::optional<FileIdentity> file_identity(const QString& path) {
    std::optional<FileIdentity> identity = stat_identity(path);
    if (identity)
        identity->digest = content_digest(path);
    return identity;
}

std::optional<FileIdentity> file_identity_facts(const QString& path) {
    return stat_identity(path);
}

void add_digest(FileIdentity& identity) {
    QByteArray digest = content_digest(identity.path);
    // Taken after the read: an earlier stat would miss a change made while the bytes were being
    // hashed.
    const std::optional<FileIdentity> after = stat_identity(identity.path);
    if (after && after->device == identity.device && after->inode == identity.inode &&
        after->size == identity.size && after->modified_ns == identity.modified_ns &&
        after->changed_ns == identity.changed_ns)
        identity.digest = std::move(digest);
}

bool file_replaced(const FileIdentity& then) {
    const std::optional<FileIdentity> now = stat_identity(then.path);
    if (!now)
        return false;
    if (now->device == then.device && now->inode == then.inode && now->size == then.size &&
        now->modified_ns == then.modified_ns && now->changed_ns == then.changed_ns)
        return false;
    if (now->size != then.size)
        return true;
    const QByteArray digest = content_digest(then.path);
    // An empty digest proves nothing, so two empty ones do not count as a match.
    return digest.isEmpty() || then.digest.isEmpty() || digest != then.digest;
}
