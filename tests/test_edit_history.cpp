// The history of the document's states on its own, without a window: which state undo and redo
// reach, what the menu calls each step, the steps a new edit drops, the bound on its length, and
// that every state keeps its own bytes however often its work file is written again.

#include "app/edit_history.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each test gets a fresh temporary directory and a history started on base.pdf, a path that no
// test writes to disk. An edit writes a work file, has the history keep the bytes in a step file,
// then adds a state pointing at both. Tests move back and forward and compare the bytes reached
// with literals such as "r1", so a wrong position and an overwritten state both show up. A file
// that can't be opened reads as empty bytes, which match none of those literals.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check here returns from this helper alone; the calling test is marked as failed but
// runs on. The file closes when the function returns, so the bytes are on disk before keep() reads
// them.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class EditHistoryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<EditHistory> history;

    // One path for each kind: a second edit of the same kind overwrites the first one's work file.
    QString work(const QString& kind) const { return dir->filePath("work_" + kind + ".pdf"); }
    QStringList step_files() const {
        return QDir(dir->path()).entryList({"step_*"}, QDir::Files | QDir::Hidden);
    }
    // An edit as the window makes one: the work file of `kind` written with `bytes`, then kept.
    void edit(const QString& kind, const QByteArray& bytes) {
        // The order matters: keep() must take these bytes before another edit of the same kind
        // overwrites the work file. The base.pdf argument adds no state here, because init() has
        // already given the history its first one.
        write(work(kind), bytes);
        const QString file = history->keep(work(kind));
        history->add(kind, work(kind), file, dir->filePath("base.pdf"));
    }
    // The bytes of the state undo would reach, the first state's as "base".
    QByteArray previous_bytes() const {
        // Needs a state behind the current one, so tests call this while there is still something
        // to undo.
        const EditHistory::State& s = history->previous();
        return s.modified() ? contents(s.file) : QByteArray("base");
    }
    // Reads through the pointer unchecked, relying on the state that start() made in init().
    QByteArray current_bytes() const {
        const EditHistory::State* s = history->current();
        return s->modified() ? contents(s->file) : QByteArray("base");
    }

private slots:
    // Qt Test runs this before every test function and every data row, so no step file carries
    // over.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        history = std::make_unique<EditHistory>(dir->path());
        history->start(dir->filePath("base.pdf"));
    }
    // The history goes first so that its destructor can delete its step files while the directory
    // still exists. The check reads through dir, so dir has to be released last.
    void cleanup() {
        history.reset();
        QCOMPARE(step_files(), QStringList{}); // its step files go with it
        dir.reset();
    }

    // Each row gives a path, the kind read out of its file name, and the menu's wording for that
    // kind.
    void names_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("rotation") << "/t/work_rotate.pdf"
                                  << "rotate"
                                  << "rotazione";
        QTest::newRow("watermark") << "/t/work_watermark.pdf"
                                   << "watermark"
                                   << "filigrana";
        QTest::newRow("text boxes") << "/t/work_edited.pdf"
                                    << "edited"
                                    << "testi";
        QTest::newRow("signature") << "/t/work_signed.pdf"
                                   << "signed"
                                   << "firma";
        QTest::newRow("pages deleted") << "/t/work_delete.pdf"
                                       << "delete"
                                       << "eliminazione pagine";
        QTest::newRow("pages moved") << "/t/work_move.pdf"
                                     << "move"
                                     << "spostamento pagine";
        QTest::newRow("pages duplicated") << "/t/work_duplicate.pdf"
                                          << "duplicate"
                                          << "duplicazione pagine";
        QTest::newRow("pages inserted") << "/t/work_insert.pdf"
                                        << "insert"
                                        << "inserimento pagine";
        QTest::newRow("pages cropped") << "/t/work_crop.pdf"
                                       << "crop"
                                       << "ritaglio pagine";
        QTest::newRow("pages on sheets") << "/t/work_nup.pdf"
                                         << "nup"
                                         << "più pagine per foglio";
        QTest::newRow("a booklet") << "/t/work_booklet.pdf"
                                   << "booklet"
                                   << "libretto";
        QTest::newRow("page numbers") << "/t/work_numbers.pdf"
                                      << "numbers"
                                      << "numeri di pagina";
        // The kind is still read from the file name; with no wording of its own, it falls back to
        // the general "modifica".
        QTest::newRow("a kind not named yet") << "/t/work_pages.pdf"
                                              << "pages"
                                              << "modifica";
        QTest::newRow("not a work file") << "/t/report.pdf"
                                         << ""
                                         << "modifica";
    }
    // step_name() is given the row's kind, not the result of kind_of(), so each function is
    // checked on its own.
    void names() {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QCOMPARE(EditHistory::kind_of(path), kind);
        QCOMPARE(EditHistory::step_name(kind), name);
    }

    void a_new_history_has_nothing_to_undo() {
        QVERIFY(!history->can_undo());
        QVERIFY(!history->can_redo());
        QCOMPARE(history->undo_name(), QString());
        QCOMPARE(history->redo_name(), QString());
        QCOMPARE(history->current()->work, dir->filePath("base.pdf"));
        QVERIFY(!history->current()->modified());
    }

    // Two rotations write one work file twice: each state still has its own bytes.
    void undo_and_redo_over_edits_of_one_kind_and_of_several() {
        edit("rotate", "r1");
        edit("watermark", "w1");
        edit("rotate", "r2");
        QCOMPARE(contents(work("rotate")), QByteArray("r2"));
        QCOMPARE(history->size(), 4);
        // undo_name() comes from the current state's kind, and redo_name() from that of the state
        // just ahead. With base, r1, w1, r2 and the position on r2, undo is "rotazione"; one step
        // back, on w1, undo is "filigrana" and redo "rotazione".
        QCOMPARE(history->undo_name(), QString("rotazione"));
        QCOMPARE(previous_bytes(), QByteArray("w1"));
        history->moved_back();
        QCOMPARE(history->undo_name(), QString("filigrana"));
        QCOMPARE(history->redo_name(), QString("rotazione"));
        QCOMPARE(previous_bytes(), QByteArray("r1"));
        // This state's work path now holds "r2", while its kept file still gives "r1".
        QCOMPARE(history->previous().work, work("rotate"));
        history->moved_back();
        QCOMPARE(previous_bytes(), QByteArray("base"));
        history->moved_back();
        QVERIFY(!history->can_undo());
        QCOMPARE(history->redo_name(), QString("rotazione"));
        QCOMPARE(current_bytes(), QByteArray("base"));
        history->moved_back(); // nothing further back: stays
        QCOMPARE(current_bytes(), QByteArray("base"));
        // Three moves lead from base to r2. Had the extra move back been counted, they would stop
        // at w1.
        history->moved_forward();
        history->moved_forward();
        history->moved_forward();
        QVERIFY(!history->can_redo());
        QCOMPARE(current_bytes(), QByteArray("r2"));
        QCOMPARE(history->current()->kind, QString("rotate"));
        // Three files for four states: the base has none, and moving back and forward deletes
        // none.
        QCOMPARE(step_files().size(), 3);
    }

    void a_new_edit_after_undo_drops_the_steps_ahead() {
        edit("rotate", "r1");
        edit("rotate", "r2");
        edit("watermark", "w1");
        // From base, r1, r2, w1, two moves back stop on r1. The next edit replaces r2 and w1,
        // leaving base, r1, s1.
        history->moved_back();
        history->moved_back();
        QVERIFY(history->can_redo());
        edit("signed", "s1");
        QVERIFY(!history->can_redo());
        QCOMPARE(history->redo_name(), QString());
        QCOMPARE(history->undo_name(), QString("firma"));
        QCOMPARE(previous_bytes(), QByteArray("r1"));
        QCOMPARE(history->size(), 3);
        // The dropped states' files are gone; the two kept remain.
        QCOMPARE(step_files().size(), 2);
    }

    void holds_the_last_fifty_steps() {
        for (int i = 1; i <= EditHistory::LIMIT + 5; ++i)
            edit("rotate", QByteArray::number(i));
        // LIMIT counts undo steps, so one more state than that is held. LIMIT + 5 edits and the
        // base make LIMIT + 6 states, and the oldest five are dropped.
        QCOMPARE(history->size(), EditHistory::LIMIT + 1);
        // As many files as states, since the base, the one state without a file, has been dropped.
        QCOMPARE(step_files().size(), EditHistory::LIMIT + 1);
        int undone = 0;
        while (history->can_undo()) {
            history->moved_back();
            ++undone;
        }
        QCOMPARE(undone, EditHistory::LIMIT);
        // The oldest state left is the fifth edit's: the base and the four before are out of reach.
        QVERIFY(history->current()->modified());
        QCOMPARE(current_bytes(), QByteArray("5"));
    }

    void starting_again_empties_it_and_removes_its_files() {
        edit("rotate", "r1");
        edit("watermark", "w1");
        // Leaves one state behind and one ahead, so start() has to clear both directions.
        history->moved_back();
        history->start(dir->filePath("other.pdf"));
        QVERIFY(!history->can_undo());
        QVERIFY(!history->can_redo());
        QCOMPARE(history->size(), 1);
        QCOMPARE(history->current()->work, dir->filePath("other.pdf"));
        QCOMPARE(step_files(), QStringList{});
    }

    void without_a_first_state_the_document_before_becomes_it() {
        // No start() here. It shares the directory with the fixture's history, and cleanup() finds
        // no step files because both local histories are destroyed when the test returns.
        EditHistory fresh(dir->path());
        write(work("rotate"), "r1");
        fresh.add("rotate", work("rotate"), fresh.keep(work("rotate")), dir->filePath("shown.pdf"));
        QVERIFY(fresh.can_undo());
        QCOMPARE(fresh.previous().work, dir->filePath("shown.pdf"));
        QVERIFY(!fresh.previous().modified());
        // With nothing shown before, the edit's own state is the first.
        EditHistory none(dir->path());
        none.add("rotate", work("rotate"), none.keep(work("rotate")));
        QVERIFY(!none.can_undo());
        QCOMPARE(none.current()->kind, QString("rotate"));
    }

    void a_failed_keep_leaves_nothing() {
        QVERIFY_THROWS_EXCEPTION(std::exception, history->keep(dir->filePath("missing.pdf")));
        // Lists every file, not just step files, so a partial copy under another name would be
        // caught too. It can expect nothing because init() writes no files.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        // Braces are needed: with round brackets this line would declare a function.
        EditHistory nowhere{QString()};
        write(work("rotate"), "r1");
        QVERIFY_THROWS_EXCEPTION(std::exception, nowhere.keep(work("rotate")));
        // Looks at step files alone this time, as the work file just written is still there.
        QCOMPARE(step_files(), QStringList{});
    }
};

// Runs with a core application and no GUI, so the test needs no display.
QTEST_GUILESS_MAIN(EditHistoryTest)
#include "test_edit_history.moc"
