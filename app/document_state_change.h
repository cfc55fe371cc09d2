#pragma once

// One change of the window's document state: the current and base paths, `dirty`, the current
// file's identity and the kept password. The constructor captures them; the caller then sets the
// new state and shows it. commit() keeps the new state; otherwise the destructor puts the captured
// state back, so a document that fails to show leaves the one still on show current. The captured
// password is a copy of its own, wiped either way.

#include "app/file_identity.h"
#include "engine/secret.h"

#include <QString>

#include <optional>

class MainWindow;

class DocumentStateChange {
public:
    explicit DocumentStateChange(MainWindow& window);
    ~DocumentStateChange();
    DocumentStateChange(const DocumentStateChange&) = delete;
    DocumentStateChange& operator=(const DocumentStateChange&) = delete;

    // The new state stays; the destructor only wipes the captured password.
    void commit() { committed_ = true; }

private:
    MainWindow& window_;
    QString current_;
    QString original_;
    bool dirty_;
    std::optional<FileIdentity> identity_;
    engine::Secret password_;
    bool committed_ = false;
};
