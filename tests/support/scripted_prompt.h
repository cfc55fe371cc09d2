#pragma once
// A prompt for tests: answers come from queues filled by the test, in the order asked, and every
// dialog and box shown is recorded. A dialog asked with nothing queued is cancelled and recorded
// in `unanswered`, so a test can tell an unexpected question from an expected one.

#include "prompt/prompt.h"

#include <QList>

#include <functional>

struct Shown {
    QString kind; // "open_file", "open_files", "save_file", "existing_folder", "text", "integer",
                  // "item", "color", "information", "warning", "critical", "question", "replace_files",
                  // "save_changes",
                  // "dialog"
    QString title;
    QString text; // a box's text, a file dialog's proposed name, an input's label; a save_changes
                  // question's text and detail on two lines
    bool operator==(const Shown&) const = default;
};

class ScriptedPrompt : public Prompt {
public:
    QStringList paths; // open_file, save_file, existing_folder; "" cancels
    QList<QStringList> path_lists;
    QList<std::optional<QString>> texts;
    QList<std::optional<int>> integers;
    QList<std::optional<QString>> items;
    QList<std::optional<QColor>> colors;
    QList<bool> answers;            // questions
    QList<bool> replace_answers;    // whether to replace files of the same names; none queued: No
    QList<SaveChoice> save_choices; // the question before changes are dropped; none queued: Annulla
    QList<std::function<int(QDialog&)>> dialogs;

    QList<Shown> shown;
    QStringList unanswered;
    QList<bool> secret_texts;  // for each text question asked, whether what is typed was hidden
    QStringList start_folders; // for each file or folder dialog shown, the folder it started in

    // Progress displays: every update is shown at once and the work waits for it, so "Annulla"
    // is pressed exactly when the update that comes to stand at index `cancel_at_update` of
    // `progress_updates` arrives (each work's first update is shown as it starts); never when
    // empty. Each update is recorded, in order, as "text|done|total".
    // Progress displays are not questions: they are kept apart from `shown`, by title.
    std::optional<int> cancel_at_update;
    QStringList progress_titles;
    QStringList progress_updates;
    int progress_open = 0; // progress displays not yet dropped

    // The message boxes shown (information, warning, critical), in order.
    QList<Shown> boxes() const;

    using Prompt::existing_folder;
    using Prompt::open_file;
    using Prompt::open_files;
    using Prompt::save_file;
    QString open_file(QWidget* parent, const QString& caption, const QString& filter,
                      const QString& folder) override;
    QStringList open_files(QWidget* parent, const QString& caption, const QString& filter,
                           const QString& folder) override;
    QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                      const QString& filter, const QString& folder) override;
    QString existing_folder(QWidget* parent, const QString& caption, const QString& folder) override;
    std::optional<QString> text(QWidget* parent, const QString& title, const QString& label, bool secret,
                                const QString& initial) override;
    std::optional<int> integer(QWidget* parent, const QString& title, const QString& label, int value,
                               int minimum, int maximum) override;
    std::optional<QColor> color(QWidget* parent, const QString& title, const QColor& initial) override;
    std::optional<QString> item(QWidget* parent, const QString& title, const QString& label,
                                const QStringList& choices, int current) override;
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    bool replace_files(QWidget* parent, const QString& title, int count) override;
    SaveChoice save_changes(QWidget* parent, const QString& title, const QString& text,
                            const QString& detail) override;
    int run(QDialog& dialog) override;
    std::unique_ptr<ProgressView> progress(QWidget* parent, const QString& title) override;

private:
    template <typename T> T next(QList<T>& queue, const QString& kind, const QString& title, T cancelled);
};
