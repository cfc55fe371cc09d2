#pragma once
// Where the command-line tool gets passwords from: never its arguments, which other users of the
// machine can read, but a file, a variable of the environment, or the terminal with echo off.

#include "engine/document.h"

#include <QString>

#include <optional>

// A password kept as briefly as the command needs it and wiped when dropped.
class HeldPassword {
public:
    HeldPassword() = default;
    explicit HeldPassword(QString text) : text_(std::move(text)) {}
    HeldPassword(HeldPassword&& other) noexcept : text_(std::move(other.text_)) { other.text_.clear(); }
    HeldPassword& operator=(HeldPassword&& other) noexcept;
    HeldPassword(const HeldPassword&) = delete;
    HeldPassword& operator=(const HeldPassword&) = delete;
    ~HeldPassword() { wipe(); }

    const QString& text() const { return text_; }
    bool empty() const { return text_.isEmpty(); }
    void wipe();

private:
    QString text_;
};

// The password given for the command: the first line of `password_file` when one is named, else
// the environment variable `variable` when it is set. No value when neither is. Throws
// std::runtime_error when the file cannot be read.
std::optional<HeldPassword> supplied_password(const QString& password_file, const char* variable);

// Asks on the terminal with echo off; no value when there is no terminal to ask on.
std::optional<HeldPassword> ask_on_terminal(const QString& question);

// Opens `path`, unlocked when it is protected: with `supplied` when given, else with a password
// asked on the terminal (three tries). Throws engine::Error, PasswordRequired when no password
// opens it.
engine::Document open_unlocked(const QString& path, const std::optional<HeldPassword>& supplied,
                               HeldPassword* used = nullptr);
