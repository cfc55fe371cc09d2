#pragma once

#include <QStringList>

// The document named on the command line: the first argument after the program's own name, when
// it ends in ".pdf" (any case) and names an existing path, kept as typed. Empty otherwise; further
// arguments are never read.
QString start_document(const QStringList& arguments);
