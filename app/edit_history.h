#pragma once
// The states the document on show has passed through since it became the base of its edits, for
// undo and redo. Work files have one fixed name per kind and the next edit of that kind replaces
// its file, so every state an edit made current is kept in a step file of its own in the history's
// folder; the first state is the user's own document, never copied and never removed.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class EditHistory {
public:
    // Undo reaches back at most this many edits; older step files are removed.
    static constexpr int LIMIT = 50;

    struct State {
        QString kind; // the work-file kind ("rotate", "watermark", …); empty for the first state
        QString work; // the path the state was shown as: its work file, or the user's document
        QString file; // the step file holding its bytes; empty for the first state
        bool modified() const { return !file.isEmpty(); }
    };

    // Step files go directly into `folder` (the run's temporary folder); empty when there is none,
    // and then no step can be kept.
    explicit EditHistory(QString folder);
    // Removes the step files it holds.
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // An empty history whose only state is `document`, shown unmodified; every step file goes.
    void start(const QString& document);
    // Copies the completed work file at `work` to a new step file and gives its path; the history
    // itself does not change until add(). Throws engine::FileError or std::runtime_error when the
    // copy fails, and then no file is left behind.
    QString keep(const QString& work) const;
    // The state of `kind` shown as `work`, whose bytes keep() put in `file`, becomes the newest and
    // current one: the states after the current one go, and the oldest beyond LIMIT, with their
    // files. Without a first state, `before` (what was shown until now, unmodified) becomes it,
    // when there was one.
    void add(const QString& kind, const QString& work, const QString& file, const QString& before = {});
    // Removes a file keep() made that never became a state.
    static void forget(const QString& file);
    // How start() and add() remove the step files they drop, all at once: by default here, one
    // by one. The window removes them on a thread of its own, since a long document's steps are
    // many megabytes each. The destructor removes its files itself.
    std::function<void(const QStringList& files)> remove_dropped;

    bool can_undo() const { return current_ > 0; }
    bool can_redo() const { return current_ + 1 < states_.size(); }
    // The state undo and redo would make current; valid only while can_undo() / can_redo().
    const State& previous() const { return states_[current_ - 1]; }
    const State& next() const { return states_[current_ + 1]; }
    // The window has shown previous() / next(): it is now the current state.
    void moved_back();
    void moved_forward();
    // What the step undo takes back, and the one redo makes again, are called in the menu ("rotazione",
    // "filigrana", …); empty when there is none.
    QString undo_name() const;
    QString redo_name() const;

    const State* current() const { return states_.empty() ? nullptr : &states_[current_]; }
    // The number of states held, the first included.
    int size() const { return int(states_.size()); }

    // The kind of the work file "work_{kind}.pdf" at `path`; empty for any other file.
    static QString kind_of(const QString& path);
    // How the menu calls a step of `kind`: "rotazione", "filigrana", "testi", "firma",
    // "evidenziazione", "nota", "compilazione", …; "modifica"
    // for a kind it does not know.
    static QString step_name(const QString& kind);

private:
    void remove_files(size_t from, size_t to);

    QString folder_;
    std::vector<State> states_;
    size_t current_ = 0;
};
