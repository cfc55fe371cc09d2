#pragma once
// Routines every operation shares to report and to ask where to write.

#include <QString>

#include <exception>
#include <stdexcept>

class Prompt;
class QWidget;

// An operation that ended on the user's answer after it told them why: nothing more to report.
class OperationStopped : public std::runtime_error {
public:
    OperationStopped() : std::runtime_error("operazione interrotta") {}
};

// A critical box over `parent` titled `title` with "{title}\n\nDettagli: {details}", the details
// in Italian whatever raised the failure (app/error_details.h). An OperationStopped shows nothing.
void show_error(Prompt& prompt, QWidget* parent, const QString& title, const std::exception& failure);
void show_error(Prompt& prompt, QWidget* parent, const QString& title, const QString& details);

// Asks for the path of a PDF to write, proposing the bare file name `suggested`. Gives empty text
// when cancelled. A path without the ".pdf" ending gets it appended; when that names an existing
// file, which the dialog did not ask about, the user is asked before it is replaced.
QString ask_save(Prompt& prompt, QWidget* parent, const QString& suggested = QStringLiteral("documento.pdf"));

// Overwrites the characters of a password before letting it go, so its text does not linger in
// memory that is later reused.
void wipe_password(QString& password);
