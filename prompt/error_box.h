#pragma once
// Failures reported to the user through the prompt, in one wording for the window and its dialogs.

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
// in Italian whatever raised the failure (engine/error_details.h). An OperationStopped shows nothing.
void show_error(Prompt& prompt, QWidget* parent, const QString& title, const std::exception& failure);
void show_error(Prompt& prompt, QWidget* parent, const QString& title, const QString& details);
