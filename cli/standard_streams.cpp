/*
 * Puts files in place of standard input and output. The paths are kept in variables shared by the
 * whole file, so later calls in a run get the same files. use_stream_folder has to come before the
 * first "-" for the files to land in the run's folder, and deliver_standard_output after the
 * command has succeeded.
 */
#include "cli/standard_streams.h"

#include "cli/messages.h"
#include "engine/error.h"
#include "engine/run_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Borrowed, not owned: the RunFolder must outlive each use of the streams. run_tool keeps it as a
// local variable around the whole command.
const RunFolder* run_folder = nullptr;
QString input_copy;  // empty until standard input was read
QString output_copy; // empty unless "-o -" was given
QString named;

// Reads errno, so it must be called straight after the system call that failed, before anything
// else can change it.
[[noreturn]] void failed(const QString& what) {
    throw engine::Error(
        QString("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

// Every byte of `buffer`, across short writes and interruptions.
bool write_all(int fd, const char* buffer, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, buffer, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // After a short write of 4 bytes out of 10, the next round starts 4 bytes further on with
        // 6 left.
        buffer += written;
        size -= written;
    }
    return true;
}

} // namespace

void use_stream_folder(const RunFolder& folder) {
    run_folder = &folder;
}

namespace {

// The run's folder, made now if it was not yet; the system's temporary folder without one.
QString stream_folder() {
    const QString path = run_folder ? run_folder->path() : QString();
    return path.isEmpty() ? QDir::tempPath() : path;
}

} // namespace

bool standard_input_taken() {
    return !input_copy.isEmpty();
}

QString input_file(const QString& word) {
    if (word != "-")
        return word;
    // Standard input can be read once, so a second "-" gets the copy already made.
    if (!input_copy.isEmpty())
        return input_copy;
    const QString copy = QDir(stream_folder()).filePath("ingresso_standard.pdf");
    QFile file(copy);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw engine::Error(QString("impossibile conservare l'ingresso standard in %1: %2")
                                .arg(copy, file.errorString())
                                .toStdString());
    // Copied in pieces of 65536 bytes, so memory use does not grow with the document.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed("impossibile leggere l'ingresso standard");
        if (got == 0)
            break;
        if (file.write(buffer, got) != got)
            throw engine::Error(QString("impossibile conservare l'ingresso standard in %1: %2")
                                    .arg(copy, file.errorString())
                                    .toStdString());
    }
    tell(QString("ingresso standard conservato in un file temporaneo (%1 byte)").arg(file.size()));
    file.close();
    // Set after the end of input was reached: if reading or storing fails earlier, it stays empty
    // and standard_input_taken() stays false.
    input_copy = copy;
    return copy;
}

QString output_named() {
    return named;
}

QString output_file(const QString& word) {
    // Keeps the word as typed, even "-", so that run_tool can tell standard output from a file in
    // its closing message.
    named = word;
    if (word != "-")
        return word;
    if (output_copy.isEmpty())
        output_copy = QDir(stream_folder()).filePath("uscita_standard.pdf");
    return output_copy;
}

// run_tool calls this when the command returned 0, so a failed command sends no partial document
// down the pipe. It is for one call per run: the file is removed at the end, while output_copy
// keeps its path.
void deliver_standard_output() {
    if (output_copy.isEmpty())
        return;
    QFile file(output_copy);
    if (!file.open(QIODevice::ReadOnly))
        throw engine::Error(QString("impossibile leggere il file scritto %1: %2")
                                .arg(output_copy, file.errorString())
                                .toStdString());
    char buffer[1 << 16];
    for (qint64 got; (got = file.read(buffer, sizeof buffer)) > 0;)
        if (!write_all(STDOUT_FILENO, buffer, got))
            failed("impossibile scrivere sull'uscita standard");
    file.close();
    QFile::remove(output_copy);
}
