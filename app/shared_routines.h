#pragma once
// Routines every operation shares to report and to ask where to write.

#include "prompt/error_box.h"

#include <QString>

class Prompt;
class QWidget;

// Asks for the path of a PDF to write, proposing the bare file name `suggested`. Gives empty text
// when cancelled. A path without the ".pdf" ending gets it appended; when that names an existing
// file, which the dialog did not ask about, the user is asked before it is replaced.
QString ask_save(Prompt& prompt, QWidget* parent, const QString& suggested = QStringLiteral("documento.pdf"));
