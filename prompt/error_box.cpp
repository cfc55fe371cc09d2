/*
 * Words a failure for the user and shows it as a critical message, dropping the exceptions that
 * only mark a stop the user already knows about.
 */
#include "prompt/error_box.h"

#include "engine/error_details.h"
#include "prompt/prompt.h"

void show_error(Prompt& prompt, QWidget* parent, const QString& title, const QString& details) {
    // Both values are filled in by one arg call, so a "%2" inside the title is not taken for a
    // placeholder.
    prompt.message(parent, MessageKind::Critical, title, QString("%1\n\nDettagli: %2").arg(title, details));
}

void show_error(Prompt& prompt, QWidget* parent, const QString& title, const std::exception& failure) {
    if (dynamic_cast<const OperationStopped*>(&failure))
        return;
    show_error(prompt, parent, title, error_details(failure));
}
