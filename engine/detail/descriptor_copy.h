#pragma once
// Private to engine/: one open file's bytes copied into another, by the kernel where it can.

#include <QString>

namespace engine::detail {

// Copies every byte of the open file `from` to the start of the open file `to` (left at its
// start), sharing the blocks where the file system can (a reflink), else copied by the kernel
// (copy_file_range), else through memory. The descriptors' own offsets are left alone. `from`
// names the file read and `to` the file written, for messages. The work of the calling thread
// (WorkScope) is checked between pieces: engine::Cancelled. Throws engine::FileError.
void copy_descriptor(int from, const QString& from_name, int to, const QString& to_name);

} // namespace engine::detail
