/*
 * Finds buttons and menu entries by the text they show, and opens or edits files through the
 * window's own functions. A failed check in a step returns from that step alone; the calling test
 * carries on unless it looks for the failure.
 */
#include "tests/support/window_steps.h"

#include "tests/support/fixtures.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

QPushButton* button_labelled(QWidget* parent, const QString& text) {
    for (auto* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void click_tool(MainWindow& window, const QString& label) {
    for (auto* b : window.tools->findChildren<QPushButton*>())
        if (b->text() == label)
            b->click();
}

QString visible_text(const QAction* action) {
    QString text;
    const QString marked = action->text();
    for (qsizetype i = 0; i < marked.size(); ++i) {
        // "&File" gives "File" and "A && B" gives "A & B"; a lone mark at the very end is kept.
        if (marked[i] == u'&' && i + 1 < marked.size())
            ++i;
        text += marked[i];
    }
    return text;
}

QAction* menu_entry(MainWindow& window, const QString& menu, const QString& entry) {
    // Submenus are not searched.
    for (QAction* title : window.menuBar()->actions())
        if (title->menu() && visible_text(title) == menu)
            for (QAction* action : title->menu()->actions())
                if (visible_text(action) == entry)
                    return action;
    return nullptr;
}

void open_through_window(WindowFixture& f, const QString& path) {
    // Queued first, because the prompt is asked during `open_pdf`.
    f.prompt->paths << path;
    f.window->open_pdf();
}

void open_written(WindowFixture& f, const QString& folder, const QString& name, const QByteArray& bytes) {
    open_through_window(f, write_file(folder, name, bytes));
    QVERIFY(f.prompt->boxes().isEmpty());
    f.prompt->shown.clear();
}

void edit_into_work_file(MainWindow& window, const QString& from, const QString& kind) {
    const QString work = window.temp_pdf(kind);
    // `QFile::copy` refuses to overwrite an existing file.
    QFile::remove(work);
    QVERIFY(QFile::copy(from, work));
    window.set_modified(work);
}
