#pragma once
// Files made for one operation (the stamps' PNG pictures), removed when it ends, however it ends.

#include <QFile>
#include <QStringList>

#include <utility>

class TemporaryFiles {
public:
    TemporaryFiles() = default;
    explicit TemporaryFiles(QStringList paths) : paths_(std::move(paths)) {}
    ~TemporaryFiles() {
        for (const QString& path : paths_)
            QFile::remove(path);
    }
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

    void add(const QString& path) { paths_.append(path); }
    // Hands the files over: they are no longer removed here.
    QStringList release() { return std::exchange(paths_, {}); }

private:
    QStringList paths_;
};
