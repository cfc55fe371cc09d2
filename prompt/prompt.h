#pragma once
// Every modal question the program asks goes through this interface, which the main window holds
// and hands to every dialog that asks questions of its own (overlay/, ops/dialogs/): the real one
// shows the toolkit's dialogs, a scripted one answers in tests and records what was shown.
// An empty text or list means the user cancelled. A layer of its own below the dialog layers, so
// that each of them reaches the same prompt.

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QDialog;
class QWidget;

// Where file dialogs start and what they remember, by kind of dialog ("open PDF (*.pdf)",
// "save PDF (*.pdf)", "folder"); the program's own is DialogFolders (app/dialog_folders.h).
class FolderMemory {
public:
    virtual ~FolderMemory() = default;
    virtual QString start(const QString& kind) const = 0;
    // The user went to `folder` in a dialog of `kind`.
    virtual void remember(const QString& kind, const QString& folder) = 0;
};

enum class MessageKind { Information, Warning, Critical };

// The answers to the question asked before unsaved changes would be dropped.
enum class SaveChoice { Save, Discard, Cancel };

// The progress display of one piece of work, from its start to its end (when it is dropped).
// Used on the user-interface thread only.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    // `text` names the step under way, `done` of `total`; a moving bar when `total` is 0.
    virtual void update(const QString& text, int done, int total) = 0;
    // Whether the user asked to stop ("Annulla").
    virtual bool cancelled() const = 0;
    // Whether the work is to wait until each of its steps has been shown, so that a cancellation
    // at a given step stops it exactly there (a scripted prompt in tests); a display for people
    // shows the latest step now and then.
    virtual bool follows_every_step() const { return false; }
};

class Prompt {
public:
    virtual ~Prompt() = default;

    // The file dialogs the operations call. Each starts where `dialog_folders` says for its kind
    // (the user's home without it) and tells it where the user went. Files handed to `preselect`
    // answer the next dialog of their kind without showing it.
    QString open_file(QWidget* parent, const QString& caption, const QString& filter);
    QStringList open_files(QWidget* parent, const QString& caption, const QString& filter);
    // `suggested` is the file name proposed; the dialog confirms before replacing a file.
    QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                      const QString& filter);
    QString existing_folder(QWidget* parent, const QString& caption);

    // Where file dialogs start, and what they remember; owned by the main window. None: home.
    FolderMemory* dialog_folders = nullptr;
    // Files the user chose before the dialog would ask (dropped on the window, picked from the
    // recent files): the next open_file takes the first, the next open_files all. Cleared by
    // `clear_preselection`, so files an operation did not take go to no later dialog.
    void preselect(const QStringList& files) { preselected_ = files; }
    void clear_preselection() { preselected_.clear(); }

    // The dialogs themselves, started in `folder`.
    virtual QString open_file(QWidget* parent, const QString& caption, const QString& filter,
                              const QString& folder) = 0;
    virtual QStringList open_files(QWidget* parent, const QString& caption, const QString& filter,
                                   const QString& folder) = 0;
    virtual QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                              const QString& filter, const QString& folder) = 0;
    virtual QString existing_folder(QWidget* parent, const QString& caption, const QString& folder) = 0;

    // A line of text; `secret` hides what is typed. No value when cancelled.
    virtual std::optional<QString> text(QWidget* parent, const QString& title, const QString& label,
                                        bool secret, const QString& initial = {}) = 0;
    virtual std::optional<int> integer(QWidget* parent, const QString& title, const QString& label, int value,
                                       int minimum, int maximum) = 0;
    virtual std::optional<QString> item(QWidget* parent, const QString& title, const QString& label,
                                        const QStringList& items, int current = 0) = 0;

    // A colour, starting from `initial`; no value when cancelled.
    virtual std::optional<QColor> color(QWidget* parent, const QString& title, const QColor& initial) = 0;

    virtual void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) = 0;
    // A yes/no question; true for yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // Whether to replace the `count` files of a folder that bear the names a work is about to
    // write there, asked once for all of them: replace_files_text(count), "Sì" or "No". True for
    // "Sì"; closing the box answers "No".
    virtual bool replace_files(QWidget* parent, const QString& title, int count) = 0;
    // "La cartella contiene già N file con gli stessi nomi. Sostituirli?"
    static QString replace_files_text(int count);
    // Whether to save changes before they are dropped: "Salva", "Non salvare" or "Annulla".
    // `detail` is a line below `text` naming the document. Closing the box answers "Annulla".
    virtual SaveChoice save_changes(QWidget* parent, const QString& title, const QString& text,
                                    const QString& detail) = 0;

    // Runs an option dialog modally; gives QDialog::Accepted or QDialog::Rejected.
    virtual int run(QDialog& dialog) = 0;

    // A modal progress display over `parent` titled `title`, with "Annulla", for work that runs
    // on another thread; it appears only once the work has lasted half a second.
    virtual std::unique_ptr<ProgressView> progress(QWidget* parent, const QString& title) = 0;

private:
    QStringList preselected_;
};
