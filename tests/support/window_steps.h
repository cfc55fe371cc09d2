#pragma once
// The steps a window test takes as the user would: pressing a tool button by its label, opening a
// file through the window's own command, making a work file. A step that checks something fails
// the calling test as its own check would.

#include "tests/support/window_fixture.h"

#include <QByteArray>
#include <QString>

class QAction;
class QPushButton;
class QWidget;

// The first push button below `parent` that reads `text`, or null.
QPushButton* button_labelled(QWidget* parent, const QString& text);
// Clicks the tool button that reads `label`; nothing happens when there is none.
void click_tool(MainWindow& window, const QString& label);

// A menu's or entry's text as the user reads it: the mnemonic marks taken out, "&&" read as "&".
QString visible_text(const QAction* action);
// The entry that reads `entry` in the window's menu that reads `menu`, or null.
QAction* menu_entry(MainWindow& window, const QString& menu, const QString& entry);

// Opens `path` through the window's open command, its file prompt answered with it.
void open_through_window(WindowFixture& f, const QString& path);
// Writes `bytes` as `name` in `folder` and opens it through the window, which must show no box;
// what was shown so far is forgotten.
void open_written(WindowFixture& f, const QString& folder, const QString& name, const QByteArray& bytes);

// What an editing operation does: a work file of `kind` copied from `from`, then shown.
void edit_into_work_file(MainWindow& window, const QString& from,
                         const QString& kind = QStringLiteral("rotate"));
