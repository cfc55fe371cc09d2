#pragma once
// How an overlay dialog speaks to the user from its own buttons: the main window connects these to
// its prompt, so tests answer them like every other question. Unset members fall back to the
// toolkit's message boxes.

#include <QString>

#include <exception>
#include <functional>

class QWidget;

struct DialogMessages {
    std::function<void(const QString& title, const QString& text)> information;
    std::function<void(const QString& title, const QString& text)> warning;
    // A yes/no question; true for yes.
    std::function<bool(const QString& title, const QString& text)> question;
    // An open-file dialog; empty text when cancelled.
    std::function<QString(const QString& caption, const QString& filter)> open_file;
    // A failure, reported under the operation's failure title.
    std::function<void(const QString& title, const std::exception& failure)> error;

    // The members, or the toolkit's boxes over `parent` where a member is unset.
    void inform(QWidget* parent, const QString& title, const QString& text) const;
    void warn(QWidget* parent, const QString& title, const QString& text) const;
    bool ask(QWidget* parent, const QString& title, const QString& text) const;
    void report(QWidget* parent, const QString& title, const std::exception& failure) const;
    QString choose_file(QWidget* parent, const QString& caption, const QString& filter) const;
};
