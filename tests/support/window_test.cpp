#include "tests/support/window_test.h"

#include "tests/support/private_settings.h"
#include "tests/support/windows_left.h"

#include <QtTest>

void WindowTest::start(std::unique_ptr<ScriptedPrompt> scripted) {
    f = std::make_unique<WindowFixture>(std::move(scripted));
    QVERIFY(QTest::qWaitForWindowExposed(f->window.get()));
}

void WindowTest::init() {
    init_with(std::make_unique<ScriptedPrompt>());
}

void WindowTest::init_with(std::unique_ptr<ScriptedPrompt> scripted) {
    // Each function starts from no settings at all, so it runs alone as it runs in the suite, and
    // a run by hand never touches the user's.
    settings_folder = std::make_unique<QTemporaryDir>();
    use_private_settings(settings_folder->path());
    start(std::move(scripted));
}

void WindowTest::cleanup() {
    QVERIFY2(prompt().unanswered.isEmpty(), qPrintable(prompt().unanswered.join(", ")));
    f.reset();
    QVERIFY(no_windows_left());
}
