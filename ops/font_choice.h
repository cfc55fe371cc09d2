#pragma once
// Choosing a face that can show a given text, among the standard Latin face and installed fonts.

#include <QString>
#include <QStringList>

// The folders that hold the installed fonts, as the toolkit knows them for this system.
QStringList installed_font_folders();

// Empty when the standard Latin face shows every character of `text` (nothing to embed); else the
// path of an installed font file that has them all, trying the wide Unicode faces (DejaVu Sans,
// Liberation Sans, Arial, …) before any other font found in `folders`. Throws engine::Error naming
// a character that no font has.
QString font_for_text(const QString& text, const QStringList& folders = installed_font_folders());
