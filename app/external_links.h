#pragma once
// Opening a web or mail address with the desktop's handler, through a seam tests replace.

#include <QUrl>

#include <functional>

// Hands `address` to the desktop's handler (QDesktopServices); true when it took it.
bool open_external_address(const QUrl& address);

// For tests: `opener` is called instead of the desktop's handler; null restores it.
void set_external_opener(std::function<bool(const QUrl&)> opener);
