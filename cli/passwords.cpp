#include "cli/passwords.h"

#include "engine/error.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

HeldPassword& HeldPassword::operator=(HeldPassword&& other) noexcept {
    if (this != &other) {
        wipe();
        text_ = std::move(other.text_);
        other.text_.clear();
    }
    return *this;
}

void HeldPassword::wipe() {
    text_.fill(QChar(u'\0'));
    text_.clear();
}

namespace {

void wipe_bytes(QByteArray& bytes) {
    bytes.fill('\0');
    bytes.clear();
}

} // namespace

std::optional<HeldPassword> supplied_password(const QString& password_file, const char* variable) {
    if (!password_file.isEmpty()) {
        QFile file(password_file);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QString("impossibile leggere il file della password %1: %2")
                                         .arg(password_file, file.errorString())
                                         .toStdString());
        QByteArray bytes = file.readLine(4096);
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        HeldPassword password(QString::fromUtf8(bytes));
        wipe_bytes(bytes);
        return password;
    }
    if (const char* value = std::getenv(variable))
        return HeldPassword(QString::fromUtf8(value));
    return std::nullopt;
}

std::optional<HeldPassword> ask_on_terminal(const QString& question) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0 || !isatty(STDIN_FILENO)) {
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
    QByteArray typed;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n' && typed.size() < 4096)
        typed += c;
    c = 0;
    if (hidden)
        tcsetattr(tty, TCSAFLUSH, &saved);
    (void)!::write(tty, "\n", 1);
    ::close(tty);
    if (typed.endsWith('\r'))
        typed.chop(1);
    HeldPassword password(QString::fromUtf8(typed));
    wipe_bytes(typed);
    return password;
}

engine::Document open_unlocked(const QString& path, const std::optional<HeldPassword>& supplied,
                               HeldPassword* used) {
    engine::Document doc = engine::Document::open(path);
    if (!doc.needs_password())
        return doc;
    if (supplied) {
        if (!doc.authenticate(supplied->text()))
            throw engine::PasswordRequired(
                QString("%1: la password indicata non apre il PDF").arg(QFileInfo(path).fileName()).toStdString());
        if (used)
            *used = HeldPassword(supplied->text());
        return doc;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<HeldPassword> typed =
            ask_on_terminal(QString("Password di %1: ").arg(QFileInfo(path).fileName()));
        if (!typed)
            break;
        if (doc.authenticate(typed->text())) {
            if (used)
                *used = std::move(*typed);
            return doc;
        }
    }
    throw engine::PasswordRequired(
        QString("%1: il PDF è protetto da una password di apertura (indicala con --password-file o "
                "ZELKORA_PASSWORD)")
            .arg(QFileInfo(path).fileName())
            .toStdString());
}
