/*
 * Answers the program's prompts from queues that a test fills, and records what was asked. A
 * method that needs an answer first records the request in `shown`, then takes the front of its
 * queue through `next`. The open, save and folder dialogs share the single queue `paths`, so a
 * test queues those answers in the order the dialogs appear, whatever their kind. Messages are
 * only recorded, and progress displays report back to the prompt through counters and lists it
 * owns.
 */
#include "tests/support/scripted_prompt.h"

#include <QDialog>

// `T` is deduced from both the queue and `cancelled`, so callers spell out the exact type, such as
// `std::optional<int>()`; a bare `std::nullopt` would not compile. A queued empty value is also a
// cancel, but it counts as an answer and adds nothing to `unanswered`.
template <typename T>
T ScriptedPrompt::next(QList<T>& queue, const QString& kind, const QString& title, T cancelled) {
    if (queue.isEmpty()) {
        unanswered.append(kind + ": " + title);
        return cancelled;
    }
    return queue.takeFirst();
}

QList<Shown> ScriptedPrompt::boxes() const {
    QList<Shown> result;
    for (const Shown& s : shown)
        if (s.kind == "information" || s.kind == "warning" || s.kind == "critical")
            result.append(s);
    return result;
}

QString ScriptedPrompt::open_file(QWidget*, const QString& caption, const QString& filter,
                                  const QString& folder) {
    // The filter takes the text slot here, while `save_file` puts the suggested name there.
    shown.append({"open_file", caption, filter});
    start_folders.append(folder);
    return next(paths, "open_file", caption, QString());
}

QStringList ScriptedPrompt::open_files(QWidget*, const QString& caption, const QString& filter,
                                       const QString& folder) {
    shown.append({"open_files", caption, filter});
    start_folders.append(folder);
    return next(path_lists, "open_files", caption, QStringList());
}

QString ScriptedPrompt::save_file(QWidget*, const QString& caption, const QString& suggested, const QString&,
                                  const QString& folder) {
    shown.append({"save_file", caption, suggested});
    start_folders.append(folder);
    return next(paths, "save_file", caption, QString());
}

QString ScriptedPrompt::existing_folder(QWidget*, const QString& caption, const QString& folder) {
    shown.append({"existing_folder", caption, {}});
    start_folders.append(folder);
    return next(paths, "existing_folder", caption, QString());
}

std::optional<QString> ScriptedPrompt::text(QWidget*, const QString& title, const QString& label, bool secret,
                                            const QString&) {
    shown.append({"text", title, label});
    // Added even when no answer is queued, so entry n belongs to the nth "text" entry of `shown`.
    secret_texts.append(secret);
    return next(texts, "text", title, std::optional<QString>());
}

// The range is not applied: a queued 500 reaches the caller even when the maximum is 100.
std::optional<int> ScriptedPrompt::integer(QWidget*, const QString& title, const QString& label, int, int,
                                           int) {
    shown.append({"integer", title, label});
    return next(integers, "integer", title, std::optional<int>());
}

std::optional<QColor> ScriptedPrompt::color(QWidget*, const QString& title, const QColor&) {
    shown.append({"color", title, QString()});
    return next(colors, "color", title, std::optional<QColor>());
}

std::optional<QString> ScriptedPrompt::item(QWidget*, const QString& title, const QString& label,
                                            const QStringList&, int) {
    shown.append({"item", title, label});
    return next(items, "item", title, std::optional<QString>());
}

void ScriptedPrompt::message(QWidget*, MessageKind kind, const QString& title, const QString& text) {
    // Indexed by the value of `kind`, so the order must follow the enumerators of `MessageKind`.
    // `boxes()` looks for these same three strings.
    static const char* names[] = {"information", "warning", "critical"};
    shown.append({names[int(kind)], title, text});
}

bool ScriptedPrompt::question(QWidget*, const QString& title, const QString& text) {
    shown.append({"question", title, text});
    return next(answers, "question", title, false);
}

bool ScriptedPrompt::replace_files(QWidget*, const QString& title, int count) {
    shown.append({"replace_files", title, replace_files_text(count)});
    return next(replace_answers, "replace_files", title, false);
}

SaveChoice ScriptedPrompt::save_changes(QWidget*, const QString& title, const QString& text,
                                        const QString& detail) {
    shown.append({"save_changes", title, text + "\n" + detail});
    return next(save_choices, "save_changes", title, SaveChoice::Cancel);
}

int ScriptedPrompt::run(QDialog& dialog) {
    shown.append({"dialog", dialog.windowTitle(), {}});
    // The queued function stands in for the user and its result becomes the dialog's; `exec()` is
    // not called here. The test before the call matters, because calling an empty `std::function`
    // throws.
    auto answer = next(dialogs, "dialog", dialog.windowTitle(), std::function<int(QDialog&)>());
    return answer ? answer(dialog) : int(QDialog::Rejected);
}

namespace {

// Keeps a reference to the prompt and writes to it even in its destructor, so it must be dropped
// before the prompt is.
class ScriptedProgress : public ProgressView {
public:
    explicit ScriptedProgress(ScriptedPrompt& prompt) : prompt_(prompt) { ++prompt_.progress_open; }
    ~ScriptedProgress() override { --prompt_.progress_open; }
    void update(const QString& text, int done, int total) override {
        // Compared before the append, when the size is still the index this update will get: with
        // 2 set, the third update cancels. The list is shared, so the count runs on from one
        // display to the next.
        if (prompt_.cancel_at_update && *prompt_.cancel_at_update == prompt_.progress_updates.size())
            cancelled_ = true;
        prompt_.progress_updates << QString("%1|%2|%3").arg(text).arg(done).arg(total);
    }
    bool cancelled() const override { return cancelled_; }
    bool follows_every_step() const override { return true; }

private:
    ScriptedPrompt& prompt_;
    bool cancelled_ = false;
};

} // namespace

std::unique_ptr<ProgressView> ScriptedPrompt::progress(QWidget*, const QString& title) {
    progress_titles << title;
    return std::make_unique<ScriptedProgress>(*this);
}
