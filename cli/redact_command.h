#pragma once
// `zelkora-pdf redact`: what is under each mark (every place of a text, or an area) removed.

#include <QString>
#include <QStringList>

QString redact_help();
int redact(const QStringList& words);
