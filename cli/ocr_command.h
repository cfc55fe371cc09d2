#pragma once
// `zelkora-pdf ocr`: scanned pages made searchable.

#include <QString>
#include <QStringList>

QString ocr_help();
int ocr(const QStringList& words);
