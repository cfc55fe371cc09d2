#pragma once
// The documents last shown, most recent first, kept between runs (app/app_settings.h) as absolute
// paths: ten at most, each once.

#include <QStringList>

inline constexpr int RECENT_FILES_KEPT = 10;

QStringList recent_files();
// `path` goes first; a path already listed moves up, the eleventh drops off.
void add_recent_file(const QString& path);
void remove_recent_file(const QString& path);
void clear_recent_files();
