#pragma once
// The prompt a benchmark drives the main window with: it opens `path`, answers every other question
// with nothing and keeps the last message shown as the failure to report. A benchmark overrides
// `run` to fill in its operation's options, and `message` where success is its clock's end.

#include "prompt/prompt.h"

class FilePrompt : public Prompt {
public:
    QString path;
    QString failure;

    QString open_file(QWidget*, const QString&, const QString&, const QString&) override { return path; }
    QStringList open_files(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString existing_folder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> text(QWidget*, const QString&, const QString&, bool, const QString&) override {
        return std::nullopt;
    }
    std::optional<int> integer(QWidget*, const QString&, const QString&, int, int, int) override {
        return std::nullopt;
    }
    std::optional<QColor> color(QWidget*, const QString&, const QColor&) override { return std::nullopt; }
    std::optional<QString> item(QWidget*, const QString&, const QString&, const QStringList&, int) override {
        return std::nullopt;
    }
    void message(QWidget*, MessageKind, const QString& title, const QString& text) override {
        failure = title + ": " + text;
    }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    // A benchmark splits or converts into the same folder round after round, replacing the last.
    bool replace_files(QWidget*, const QString&, int) override { return true; }
    // A benchmark starts every round from the base document, its last edit dropped.
    SaveChoice save_changes(QWidget*, const QString&, const QString&, const QString&) override {
        return SaveChoice::Discard;
    }
    // The work runs as in the program, its progress shown nowhere and never cancelled.
    std::unique_ptr<ProgressView> progress(QWidget*, const QString&) override {
        struct Unseen : ProgressView {
            void update(const QString&, int, int) override {}
            bool cancelled() const override { return false; }
        };
        return std::make_unique<Unseen>();
    }
};
