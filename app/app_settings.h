#pragma once
// The settings the program keeps between runs: the recent files, the folder each kind of file
// dialog last used, the window's size and place. One file per user, under the organisation's
// and the program's names whatever the application object is called (tests keep theirs in a
// private folder through QSettings::setPath or XDG_CONFIG_HOME).

#include "app/constants.h"

#include <QSettings>

class AppSettings : public QSettings {
public:
    AppSettings() : QSettings(QSettings::NativeFormat, QSettings::UserScope, ORGANIZATION_NAME, APP_NAME) {}
};
