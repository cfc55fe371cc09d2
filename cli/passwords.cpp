#include "cli/passwords.h"

#include "cli/arguments.h"
#include "cli/messages.h"
#include "cli/standard_streams.h"
#include "engine/error.h"
#include "engine/file_facts.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

// What was read, as the text it decodes to (malformed UTF-8 as the replacement character); the
// bytes read and the decoded text are both wiped.
engine::Secret decoded(QByteArray& bytes) {
    const engine::Secret read = engine::Secret::taking(bytes);
    QString text = QString::fromUtf8(read.utf8(), qsizetype(read.size()));
    return engine::Secret::taking(text);
}

// What the user learns of a document just opened: that its file is damaged, and with --verbose
// what was read.
void opened(const engine::Document& doc, const QString& path) {
    if (engine::was_repaired(doc))
        warn("il file è danneggiato ed è stato riparato");
    // Counting the pages reads the page tree, which a search reads only as it goes.
    if (verbosity() == Verbosity::Verbose)
        tell(QString("letto %1: %2 pagine").arg(path).arg(doc.page_count()));
}

} // namespace

std::optional<engine::Secret> supplied_password(const QString& password_file, const char* variable) {
    if (!password_file.isEmpty()) {
        QFile file(password_file);
        // Unbuffered, so no copy of the line stays behind in the file's own read buffer.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw std::runtime_error(QString("impossibile leggere il file della password %1: %2")
                                         .arg(password_file, file.errorString())
                                         .toStdString());
        // As ssh does for a key: still used, but the user learns that others may have read it.
        if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
            warn(QString("i permessi di %1 permettono ad altri di leggerlo").arg(password_file));
        QByteArray bytes = file.readLine(4096);
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        return decoded(bytes);
    }
    if (const char* value = std::getenv(variable)) {
        QString text = QString::fromUtf8(value);
        return engine::Secret::taking(text);
    }
    return std::nullopt;
}

std::optional<engine::Secret> ask_on_terminal(const QString& question) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Standard input that holds the document no longer says whether a person is there; the
    // terminal itself still does.
    if (tty < 0 || (!isatty(STDIN_FILENO) && !standard_input_taken())) {
        if (tty >= 0)
            ::close(tty);
        return std::nullopt;
    }
    // Echo goes off before the question shows, so nothing typed in answer is ever echoed.
    termios saved{};
    const bool hidden = tcgetattr(tty, &saved) == 0;
    if (hidden) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const QByteArray prompt = question.toUtf8();
    (void)!::write(tty, prompt.constData(), size_t(prompt.size()));
    // Read straight into one buffer with room for the longest answer, so no byte typed lies
    // anywhere else, nor in memory freed as the buffer grows; the buffer goes to a Secret whole.
    QByteArray typed(4096, '\0');
    char* const at = typed.data();
    qsizetype length = 0;
    while (length < typed.size() && ::read(tty, at + length, 1) == 1 && at[length] != '\n')
        ++length;
    typed.truncate(length);
    if (hidden)
        tcsetattr(tty, TCSAFLUSH, &saved);
    (void)!::write(tty, "\n", 1);
    ::close(tty);
    if (typed.endsWith('\r'))
        typed.chop(1);
    return decoded(typed);
}

engine::Document open_unlocked(const QString& path, const std::optional<engine::Secret>& supplied,
                               engine::Secret* used) {
    engine::Document doc = engine::Document::open(path);
    if (!doc.needs_password()) {
        opened(doc, path);
        return doc;
    }
    if (supplied) {
        if (!doc.authenticate(*supplied))
            throw engine::PasswordRequired(QString("%1: la password indicata non apre il PDF")
                                               .arg(QFileInfo(path).fileName())
                                               .toStdString());
        if (used)
            *used = supplied->copy();
        opened(doc, path);
        return doc;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<engine::Secret> typed =
            ask_on_terminal(QString("Password di %1: ").arg(QFileInfo(path).fileName()));
        if (!typed)
            break;
        if (doc.authenticate(*typed)) {
            if (used)
                *used = std::move(*typed);
            opened(doc, path);
            return doc;
        }
    }
    throw engine::PasswordRequired(
        QString("%1: il PDF è protetto da una password di apertura (indicala con --password-file o "
                "ZELKORA_PASSWORD)")
            .arg(QFileInfo(path).fileName())
            .toStdString());
}

std::optional<engine::Secret> document_password(const Arguments& args) {
    return supplied_password(args.value("--password-file"), "ZELKORA_PASSWORD");
}
