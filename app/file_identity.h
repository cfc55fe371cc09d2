#pragma once
// Which file a path names, and in what state: enough to tell that another program replaced or
// rewrote it since it was last looked at.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

struct FileIdentity {
    QString path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0; // last modification, nanoseconds since the epoch
    std::int64_t changed_ns = 0;  // last change of the inode (st_ctime), which no program can set back
    QByteArray digest;            // of the contents (content_digest)
};

// The identity of the file at `path` (a link is followed), its digest included, or none when it
// cannot be read.
std::optional<FileIdentity> file_identity(const QString& path);

// The same in two steps, for a file another thread reads meanwhile: its facts at once, without
// the digest; then the digest, added when the facts are still those of the file once it has been
// read (a file that changed meanwhile keeps an empty digest, so any later change of it counts as a
// replacement).
std::optional<FileIdentity> file_identity_facts(const QString& path);
void add_digest(FileIdentity& identity);

// A digest of the file's bytes: all of them up to 16 MB, beyond that 64 KB blocks spread evenly
// through the file, its first and last included. Empty when the file cannot be read.
QByteArray content_digest(const QString& path);

// True when the file at `then.path` is no longer the one `then` describes: another file took its
// place or it was rewritten, with other contents. The same device, inode, size, modification
// time and change time mean the same file, read no further; otherwise the same size and digest
// (a copy put back as it was) still do. The change time is what catches a file rewritten in place
// with its size and modification time set back as they were. False when the file is gone or
// cannot be read: opening it says why.
bool file_replaced(const FileIdentity& then);
