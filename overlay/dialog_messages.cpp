/*
 * Sends each message or question to its callback when one is set, otherwise to the matching Qt
 * dialog. The callbacks are not given the parent widget; only the Qt dialogs use it.
 */
#include "overlay/dialog_messages.h"

#include <QFileDialog>
#include <QMessageBox>

void DialogMessages::inform(QWidget* parent, const QString& title, const QString& text) const {
    if (information)
        information(title, text);
    else
        QMessageBox::information(parent, title, text);
}

void DialogMessages::warn(QWidget* parent, const QString& title, const QString& text) const {
    if (warning)
        warning(title, text);
    else
        QMessageBox::warning(parent, title, text);
}

bool DialogMessages::ask(QWidget* parent, const QString& title, const QString& text) const {
    if (question)
        return question(title, text);
    // No is the default button, and anything but Yes, such as closing the box, counts as no.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

// The callback gets the exception itself, while the box shows its what() text, read as UTF-8,
// below the title.
void DialogMessages::report(QWidget* parent, const QString& title, const std::exception& failure) const {
    if (error)
        error(title, failure);
    else
        QMessageBox::critical(parent, title,
                              QString("%1\n\nDettagli: %2").arg(title, QString::fromUtf8(failure.what())));
}

QString DialogMessages::choose_file(QWidget* parent, const QString& caption, const QString& filter) const {
    if (open_file)
        return open_file(caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}
