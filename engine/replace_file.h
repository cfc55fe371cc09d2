#pragma once
// Writing a file whole or not at all: the bytes go to a new file beside the target, which takes the
// target's name only once complete. An output that names its own input (a second rotation of a work
// file, a compression onto the document itself) therefore reads the old file to its end, and a
// failure leaves whatever the target held untouched.

#include <QString>

namespace engine {

class ReplacementFile {
public:
    // Creates an empty, uniquely named file in the target's folder. Throws engine::FileError, naming the
    // target and why, when the folder cannot be written.
    explicit ReplacementFile(const QString& target);
    // Removes the new file unless commit() succeeded.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Where to write the complete contents.
    const QString& path() const { return path_; }
    const QString& target() const { return target_; }
    // Renames the new file over the target in one step. Throws engine::FileError, or
    // engine::Cancelled when the work of this thread (WorkScope) was cancelled: nothing is renamed.
    void commit();

private:
    QString target_;
    QString path_;
    bool committed_ = false;
};

} // namespace engine
