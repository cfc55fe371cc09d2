// Work killed half-way, at the moments that matter: while a new file is being written beside its
// target, and while a split renames its page files into place. The killed run is a child process
// that holds a run folder of its own and ends at once (_exit) where a test hook says; the next
// start, of the window or the command line, then leaves the folder as it was before the work.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/later_cleanup.h"
#include "engine/replace_file.h"
#include "engine/run_folder.h"
#include "engine/work_progress.h"
#include "ops/compress.h"
#include "ops/split.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int KILLED = 99;

// The files of `folder`, hidden ones included, and its folders (a split's staging folder), as
// names ending in "/".
QMap<QString, QByteArray> folder_contents(const QString& folder) {
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        files.insert(name + "/", {});
    return files;
}

// What the user sees in `folder`: every entry but the hidden ones.
QStringList visible(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

QStringList run_folders(const QString& parent) {
    return QDir(parent).entryList({"zelkora_pdf_*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Where the child ends: at the n-th new file made beside a target, or after the n-th rename of
// a group; or, for a failure rather than a kill, where the n-th rename of a group throws.
int stop_at = 0;
int seen = 0;
void end_at_creation(const QString&) {
    if (++seen == stop_at)
        ::_exit(KILLED);
}
void end_after_rename(size_t renamed) {
    if (int(renamed) == stop_at)
        ::_exit(KILLED);
}
void fail_after_rename(size_t renamed) {
    if (int(renamed) == stop_at)
        throw engine::Error("il disco non risponde");
}
// Or where "Annulla" is pressed: after the n-th rename, on this switch.
engine::CancelSwitch* pressed = nullptr;
void cancel_after_rename(size_t renamed) {
    if (int(renamed) == stop_at)
        pressed->cancel();
}

// Runs `work` in a child process holding a run folder in `runs`; gives its exit status (KILLED
// when a hook ended it, 0 when the work ran to its end).
int run_in_child(const QString& runs, const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        const RunFolder folder(runs);
        try {
            work();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QStringList staging_folders(const QString& folder) {
    return QDir(folder).entryList({".zelkora-parts-*"}, QDir::Dirs | QDir::Hidden | QDir::System);
}

// The new files left beside their targets or in a staging folder.
QStringList leftovers(const QString& folder) {
    QStringList files = QDir(folder).entryList({".zelkora-*"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& staging : staging_folders(folder))
        for (const QString& name : QDir(QDir(folder).filePath(staging))
                                       .entryList({".zelkora-*"}, QDir::Files | QDir::Hidden | QDir::System))
            files << staging + "/" + name;
    return files;
}

} // namespace

class KilledWorkTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString source;
    int serial = 0;

    // A folder of the user's as the work finds it: two page files of an earlier split and a file
    // of the user's own.
    QString users_folder() {
        const QString folder = dir.filePath(QString("out_%1").arg(++serial));
        if (!QDir().mkpath(folder))
            qFatal("cannot make %s", qPrintable(folder));
        write_bytes(QDir(folder).filePath("pagina_2.pdf"), "pagina 2 di prima");
        write_bytes(QDir(folder).filePath("pagina_4.pdf"), "pagina 4 di prima");
        write_bytes(QDir(folder).filePath("note.txt"), "appunti");
        return folder;
    }
    QString fresh_runs() {
        const QString runs = dir.filePath(QString("runs_%1").arg(++serial));
        if (!QDir().mkpath(runs))
            qFatal("cannot make %s", qPrintable(runs));
        return runs;
    }

private slots:
    void initTestCase() {
        source = dir.filePath("five.pdf");
        write_pdf(source, pages_from_width(5, 300));
    }
    void cleanup() {
        engine::detail::after_replacement_created = nullptr;
        engine::detail::after_grouped_rename = nullptr;
        seen = 0;
    }

    void a_file_under_way_is_removed_at_the_next_start_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("at"); // the new file the run is killed at
        QTest::newRow("compress onto a file") << "compress" << 1;
        QTest::newRow("split, first page file") << "split" << 1;
        QTest::newRow("split, fourth page file") << "split" << 4;
    }
    void a_file_under_way_is_removed_at_the_next_start() {
        QFETCH(QString, operation);
        QFETCH(int, at);
        const QString folder = users_folder();
        const QString runs = fresh_runs();
        const QMap<QString, QByteArray> before = folder_contents(folder);
        stop_at = at;
        const int status = run_in_child(runs, [&] {
            engine::detail::after_replacement_created = end_at_creation;
            engine::Document doc = engine::Document::open(source);
            if (operation == "compress")
                ops::compress_document(doc, source, QDir(folder).filePath("pagina_2.pdf"));
            else
                ops::split_pages(doc, 0, 4, folder);
        });
        QCOMPARE(status, KILLED);
        // What the kill leaves: the new files beside their targets, and the run's folder.
        QCOMPARE(leftovers(folder).size(), at);
        QCOMPARE(staging_folders(folder).size(), operation == "split" ? 1 : 0);
        QCOMPARE(run_folders(runs).size(), 1);

        remove_stale_run_folders(runs);
        QCOMPARE(folder_contents(folder), before);
        QCOMPARE(run_folders(runs), QStringList{});
    }

    void a_split_cut_short_in_its_renames_is_undone_data() {
        QTest::addColumn<int>("renamed"); // of the five page files
        QTest::addColumn<bool>("killed"); // otherwise the next rename fails
        QTest::newRow("killed with the old files aside, before any rename") << 0 << true;
        QTest::newRow("killed after the first rename") << 1 << true;
        QTest::newRow("killed after a replaced file's rename") << 2 << true;
        QTest::newRow("killed after four") << 4 << true;
        QTest::newRow("killed after the last, before the end") << 5 << true;
        QTest::newRow("failed before any rename") << 0 << false;
        QTest::newRow("failed after the first") << 1 << false;
        QTest::newRow("failed after four") << 4 << false;
    }
    void a_split_cut_short_in_its_renames_is_undone() {
        QFETCH(int, renamed);
        QFETCH(bool, killed);
        const QString folder = users_folder();
        const QString runs = fresh_runs();
        const QMap<QString, QByteArray> before = folder_contents(folder);
        const QStringList visible_before = visible(folder);
        stop_at = renamed;
        if (!killed) {
            // In this process: the split fails, and its renames are undone before it returns.
            const RunFolder run(runs);
            engine::detail::after_grouped_rename = fail_after_rename;
            const engine::Document doc = engine::Document::open(source);
            QVERIFY_THROWS_EXCEPTION(engine::Error, ops::split_pages(doc, 0, 4, folder));
            QCOMPARE(visible(folder), visible_before);
            engine::wait_for_cleanups();
            QCOMPARE(folder_contents(folder), before);
            return;
        }
        const int status = run_in_child(runs, [&] {
            engine::detail::after_grouped_rename = end_after_rename;
            const engine::Document doc = engine::Document::open(source);
            ops::split_pages(doc, 0, 4, folder);
        });
        QCOMPARE(status, KILLED);
        // Half in place: the first `renamed` page files have their new contents.
        const QMap<QString, QByteArray> half = folder_contents(folder);
        for (int page = 1; page <= 5; ++page)
            QCOMPARE(half.value(QString("pagina_%1.pdf").arg(page)).startsWith("%PDF"), page <= renamed);

        remove_stale_run_folders(runs);
        QCOMPARE(folder_contents(folder), before);
        QCOMPARE(run_folders(runs), QStringList{});
    }

    // "Annulla" pressed while the page files are written or take their names: those renamed are
    // put back, and the split says it was cancelled rather than done. The user sees nothing of it
    // once it returns, and the disk holds nothing of it once the cleanup has run.
    void a_split_cancelled_at_any_moment_leaves_nothing_data() {
        QTest::addColumn<int>("at_file"); // pressed as this page file is begun (0: not then)
        QTest::addColumn<int>("renamed"); // or after this many renames (-1: not then)
        QTest::newRow("at the first file") << 1 << -1;
        QTest::newRow("at the fourth file") << 4 << -1;
        QTest::newRow("before any rename") << 0 << 0;
        QTest::newRow("after two renames") << 0 << 2;
        QTest::newRow("after four renames") << 0 << 4;
        QTest::newRow("after the last rename") << 0 << 5;
    }
    void a_split_cancelled_at_any_moment_leaves_nothing() {
        QFETCH(int, at_file);
        QFETCH(int, renamed);
        const QString folder = users_folder();
        const RunFolder run(fresh_runs());
        const QMap<QString, QByteArray> before = folder_contents(folder);
        const QStringList visible_before = visible(folder);
        engine::CancelSwitch stop;
        engine::WorkProgress work;
        work.cancel = &stop;
        work.report = [&](int done, int) {
            if (done == at_file)
                stop.cancel();
        };
        const engine::WorkScope scope(work);
        pressed = &stop;
        stop_at = renamed;
        engine::detail::after_grouped_rename = cancel_after_rename;
        const engine::Document doc = engine::Document::open(source);
        QVERIFY_THROWS_EXCEPTION(engine::Cancelled, ops::split_pages(doc, 0, 4, folder, {}, work));
        QCOMPARE(visible(folder), visible_before);
        // The page files the split replaced have their old contents back at once.
        for (const QString& name : visible_before)
            if (!name.endsWith('/'))
                QCOMPARE(folder_contents(folder).value(name), before.value(name));
        engine::wait_for_cleanups();
        QCOMPARE(folder_contents(folder), before);
    }

    // A run killed just after "Annulla" returned, its files still waiting for the cleanup (or
    // part-way through it): the next start removes them and the staging folder.
    void a_run_killed_after_a_cancelled_split_is_taken_back_data() {
        QTest::addColumn<int>("renamed"); // "Annulla" after this many renames
        QTest::newRow("while writing") << -1;
        QTest::newRow("after two renames") << 2;
    }
    void a_run_killed_after_a_cancelled_split_is_taken_back() {
        QFETCH(int, renamed);
        const QString folder = users_folder();
        const QString runs = fresh_runs();
        const QMap<QString, QByteArray> before = folder_contents(folder);
        stop_at = renamed;
        QCOMPARE(run_in_child(runs,
                              [&] {
                                  engine::CancelSwitch stop;
                                  engine::WorkProgress work;
                                  work.cancel = &stop;
                                  work.report = [&](int done, int) {
                                      if (renamed < 0 && done == 3)
                                          stop.cancel();
                                  };
                                  const engine::WorkScope scope(work);
                                  pressed = &stop;
                                  engine::detail::after_grouped_rename = cancel_after_rename;
                                  const engine::Document doc = engine::Document::open(source);
                                  try {
                                      ops::split_pages(doc, 0, 4, folder, {}, work);
                                  } catch (const engine::Cancelled&) {
                                      ::_exit(KILLED);
                                  }
                              }),
                 KILLED);
        remove_stale_run_folders(runs);
        QCOMPARE(folder_contents(folder), before);
        QCOMPARE(run_folders(runs), QStringList{});
    }

    // A split that ends leaves nothing aside, and a start after it takes nothing back.
    void a_finished_split_stays() {
        const QString folder = users_folder();
        const QString runs = fresh_runs();
        QCOMPARE(run_in_child(runs,
                              [&] {
                                  const engine::Document doc = engine::Document::open(source);
                                  ops::split_pages(doc, 0, 4, folder);
                                  // Ended outright, its folder left behind with its journal.
                                  ::_exit(KILLED);
                              }),
                 KILLED);
        // The page files in place, nothing beside them; their second names in the staging folder,
        // which the ended run had no time to remove, go at the next start.
        QMap<QString, QByteArray> after = folder_contents(folder);
        for (const QString& staging : staging_folders(folder))
            after.remove(staging + "/");
        QCOMPARE(after.size(), 6);
        QCOMPARE(QDir(folder).entryList({".zelkora-*"}, QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{});
        remove_stale_run_folders(runs);
        QCOMPARE(folder_contents(folder), after);
    }

    // The programs themselves: a start of the window or of the command line takes back what a
    // killed run left, before its own work.
    void the_next_start_of_either_program_undoes_it_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("command line") << ZELKORA_CLI;
        QTest::newRow("window") << ZELKORA_PROGRAM;
    }
    void the_next_start_of_either_program_undoes_it() {
        QFETCH(QString, program);
        const QString folder = users_folder();
        const QString runs = fresh_runs();
        const QMap<QString, QByteArray> before = folder_contents(folder);
        stop_at = 3;
        QCOMPARE(run_in_child(runs,
                              [&] {
                                  engine::detail::after_grouped_rename = end_after_rename;
                                  const engine::Document doc = engine::Document::open(source);
                                  ops::split_pages(doc, 0, 4, folder);
                              }),
                 KILLED);
        QVERIFY(folder_contents(folder) != before);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", runs);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (program == ZELKORA_CLI) {
            // A command that writes: one that only reads leaves the temporary folder unsearched.
            QTemporaryDir out;
            run.start(program, {"rotate", source, "--angle", "90", "-o", out.filePath("rotated.pdf")});
            QVERIFY(run.waitForFinished(120000));
            QCOMPARE(run.exitCode(), 0);
        } else {
            const QStringList killed = run_folders(runs);
            QCOMPARE(killed.size(), 1);
            run.start(program, {});
            QVERIFY(run.waitForStarted());
            // The window's own folder, with its lock, appears once the start's clean-up is done.
            const auto started = [&] {
                const QStringList now = run_folders(runs);
                return now.size() == 1 && now != killed &&
                       QFile::exists(QDir(runs).filePath(now[0] + "/run.lock"));
            };
            for (QDeadlineTimer deadline(60000); !deadline.hasExpired() && !started(); QTest::qWait(20)) {
            }
            QVERIFY(started());
            QCOMPARE(::kill(pid_t(run.processId()), SIGTERM), 0);
            QVERIFY(run.waitForFinished(60000));
        }
        QCOMPARE(folder_contents(folder), before);
        QCOMPARE(run_folders(runs), QStringList{});
    }
};

QTEST_GUILESS_MAIN(KilledWorkTest)
#include "test_killed_work.moc"
