#pragma once
// A main window driven through a scripted prompt, for tests of the window's operations.

#include "app/main_window.h"
#include "tests/support/scripted_prompt.h"

#include <memory>

struct WindowFixture {
    ScriptedPrompt* prompt; // owned by the window
    std::unique_ptr<MainWindow> window;

    explicit WindowFixture(std::unique_ptr<ScriptedPrompt> scripted = std::make_unique<ScriptedPrompt>()) {
        prompt = scripted.get();
        window = std::make_unique<MainWindow>(std::move(scripted));
        window->show();
    }
};
