#pragma once
// What every test of the main window stands on: a folder for the test's files, and for each test
// function a window of its own on screen, driven through a scripted prompt, with settings of its
// own; after the function, no question left without an answer, the window closed and no box or
// dialog left open.
//
// Qt Test finds `init()` and `cleanup()` by name through the meta-object, so the ones here run for
// every test class derived from this one; a test class that needs more declares its own and calls
// these from it. They are protected slots: only private slots are test functions, so nothing here
// runs as a test function of its own, once or once more for each derived class.

#include "app/program_end.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class MainWindow;

class WindowTest : public QObject {
    Q_OBJECT

protected:
    QTemporaryDir dir; // the test's files, kept for all its functions
    std::unique_ptr<WindowFixture> f;

    MainWindow& w() { return *f->window; }
    ScriptedPrompt& prompt() { return *f->prompt; }
    QString path(const QString& name) const { return dir.filePath(name); }

    // A new window in place of the one before it (closed by the test, or not), answering through
    // `scripted`, once it is on screen; the settings stay those of the test function.
    void start(std::unique_ptr<ScriptedPrompt> scripted = std::make_unique<ScriptedPrompt>());
    // What `init()` does, the window answering through `scripted`: for a test's own `init()` with a
    // prompt of its own.
    void init_with(std::unique_ptr<ScriptedPrompt> scripted);

protected slots:
    void init();
    void cleanup();

private:
    std::unique_ptr<QTemporaryDir> settings_folder;
};

// The `main` of a window test: it ends as the program does, stopping the page work that windows
// let go of while it was still drawing (the view's and the page list's workers) before the process
// tears down what that work still uses.
#define ZELKORA_WINDOW_TEST_MAIN(TestObject)                                                                 \
    int main(int argc, char* argv[]) {                                                                       \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        int code = 0;                                                                                        \
        {                                                                                                    \
            TestObject tc;                                                                                   \
            QTEST_SET_MAIN_SOURCE_PATH                                                                       \
            code = QTest::qExec(&tc, argc, argv);                                                            \
        }                                                                                                    \
        return end_background_work(code);                                                                    \
    }
