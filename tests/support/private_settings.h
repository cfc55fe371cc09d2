#pragma once
// Settings the program keeps between runs, kept for a test in a folder of its own.

#include <QSettings>
#include <QString>

// Every settings object made from here on reads and writes below `folder`, never the user's files;
// a new folder starts from no settings at all.
inline void use_private_settings(const QString& folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}
