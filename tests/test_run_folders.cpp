// The run's temporary folder and what killed runs leave: at start the program removes the folders
// no live run holds, and nothing else.

#include "engine/run_folder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// Builds what a dead run leaves behind: a work file and, if asked, a lock file that nobody holds.
// Failures end in qFatal because QVERIFY returns without a value and cannot be used in a function
// that returns a string.
QString make_folder(const QString& parent, const QString& name, bool with_lock) {
    const QString folder = QDir(parent).filePath(name);
    if (!QDir().mkpath(folder))
        qFatal("cannot make %s", qPrintable(folder));
    QFile work(folder + "/work_rotate.pdf");
    if (!work.open(QIODevice::WriteOnly) || work.write("%PDF-1.4\n") < 0)
        qFatal("cannot write into %s", qPrintable(folder));
    if (with_lock) {
        QFile lock(folder + "/run.lock");
        if (!lock.open(QIODevice::WriteOnly))
            qFatal("cannot make a lock in %s", qPrintable(folder));
    }
    return folder;
}

// Sets access and modification time back by whole days; 2 days are 172800 seconds. A failed
// QVERIFY marks the test as failed but leaves only this helper, so the caller goes on.
void age(const QString& path, int days) {
    const timespec when[2] = {{::time(nullptr) - days * 24 * 3600, 0},
                              {::time(nullptr) - days * 24 * 3600, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), when, AT_SYMLINK_NOFOLLOW) == 0);
}

} // namespace

class RunFoldersTest : public QObject {
    Q_OBJECT

    QStringList run_folders(const QString& parent) const {
        // Takes in files, links and hidden entries as well as folders, so nothing with this prefix
        // is missed.
        return QDir(parent).entryList({"zelkora_pdf_*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

private slots:
    void own_folder_is_private_and_held() {
        QTemporaryDir parent;
        auto folder = std::make_unique<RunFolder>(parent.path());
        QVERIFY(folder->isValid());
        const QString path = folder->path();
        QVERIFY(QFileInfo(path).fileName().startsWith("zelkora_pdf_"));
        // The mask keeps only the group and other bits, and none of them may be set.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                  QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions{});
        QVERIFY(QFileInfo::exists(path + "/run.lock"));
        // The clean-up runs while the folder is held, here even by the same process, and must pass
        // it over.
        remove_stale_run_folders(parent.path());
        QVERIFY(QFileInfo(path).isDir());
        folder.reset();
        QVERIFY(!QFileInfo::exists(path));
    }

    // One entry of each kind in the system's temporary folder, and whether a start removes it.
    void what_a_start_removes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("lock no run holds") << "abandoned" << true;
        QTest::newRow("held by a live run") << "live" << false;
        // Without a lock, age decides: a fresh folder may belong to a run that has not made its
        // lock yet, while one unchanged for two days is taken as abandoned.
        QTest::newRow("no lock, changed just now") << "unlocked new" << false;
        QTest::newRow("no lock, unchanged for two days") << "unlocked old" << true;
        QTest::newRow("a file of that name") << "file" << false;
        QTest::newRow("a link to an abandoned folder") << "link" << false;
        QTest::newRow("a name of another form") << "other name" << false;
        QTest::newRow("another user's folder") << "not ours" << false;
    }
    // Each row sets up one entry in a parent folder of its own, runs the clean-up once, then
    // checks the entry and what it holds or points to.
    void what_a_start_removes() {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir parent;
        QTemporaryDir elsewhere;
        std::unique_ptr<RunFolder> live;
        // The name most kinds use; live and other name replace it with the path they really made.
        QString entry = QDir(parent.path()).filePath("zelkora_pdf_Ab12Cd");
        QString outside;
        if (kind == "abandoned") {
            make_folder(parent.path(), "zelkora_pdf_Ab12Cd", true);
        } else if (kind == "live") {
            live = std::make_unique<RunFolder>(parent.path());
            QVERIFY(live->isValid());
            entry = live->path();
            QFile work(entry + "/work_rotate.pdf");
            QVERIFY(work.open(QIODevice::WriteOnly));
            // Both times are set back only after the work file is made, since a new file would
            // renew the folder's time. A held lock has to protect the folder however old it looks.
            age(entry + "/run.lock", 2);
            age(entry, 2);
        } else if (kind == "unlocked new") {
            make_folder(parent.path(), "zelkora_pdf_Ab12Cd", false);
        } else if (kind == "unlocked old") {
            age(make_folder(parent.path(), "zelkora_pdf_Ab12Cd", false), 2);
        } else if (kind == "file") {
            QFile file(entry);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "link") {
            // The link's target looks abandoned itself, so a clean-up that followed links would
            // delete a folder outside the parent.
            outside = make_folder(elsewhere.path(), "zelkora_pdf_Xy34Zw", true);
            QVERIFY(QFile::link(outside, entry));
        } else if (kind == "other name") {
            entry = make_folder(parent.path(), "zelkora_pdf_Ab12Cd_mine", true);
        } else if (kind == "not ours") {
            // Changing a file's owner takes root rights, so for other users this row is skipped,
            // not failed.
            if (::geteuid() != 0)
                QSKIP("only the administrator can give a folder to another user");
            make_folder(parent.path(), "zelkora_pdf_Ab12Cd", true);
            QVERIFY(::chown(QFile::encodeName(entry).constData(), 65534, 65534) == 0);
        }

        remove_stale_run_folders(parent.path());

        // QFileInfo::exists follows links and is false for one whose target is gone. The second
        // test still counts such a link as present.
        QCOMPARE(QFileInfo::exists(entry) || QFileInfo(entry).isSymLink(), !removed);
        if (!outside.isEmpty())
            QVERIFY(QFileInfo::exists(outside + "/work_rotate.pdf"));
        // A folder that was kept must also keep its contents. The plain file and the link have no
        // work file of their own to look for.
        if (!removed && QFileInfo(entry).isDir() && !QFileInfo(entry).isSymLink())
            QVERIFY(QFileInfo::exists(entry + "/work_rotate.pdf"));
    }

    // The program for real: a run killed outright leaves its folder; the next start removes it and
    // keeps the one of a run still working.
    void a_killed_run_is_cleaned_up_at_the_next_start() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sends the program's temporary files into this test's folder, so its clean-up never meets
        // the folders of real runs.
        environment.insert("TMPDIR", tmp.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        std::vector<std::unique_ptr<QProcess>> runs;
        // Starts the program and gives the folder it made.
        auto start = [&]() -> QString {
            // Noted before the start, because the new folder is recognised as the one name not in
            // this list.
            const QStringList before = run_folders(tmp.path());
            auto& program = runs.emplace_back(std::make_unique<QProcess>());
            program->setProcessEnvironment(environment);
            program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            program->start(ZELKORA_PROGRAM, {});
            if (!program->waitForStarted())
                return {};
            // The folder appears once the start's clean-up is done; its lock follows at once.
            for (QDeadlineTimer deadline(30000); !deadline.hasExpired(); QTest::qWait(20)) {
                QStringList made = run_folders(tmp.path());
                for (const QString& name : before)
                    made.removeAll(name);
                // At the third start the list before holds the killed and the working folder. Once
                // the killed one is removed and the new one made, taking both names away leaves
                // just the new one. Waiting for the lock too means the run really holds its place.
                if (made.size() == 1 && QFileInfo::exists(tmp.filePath(made[0] + "/run.lock")))
                    return made[0];
            }
            // An empty name tells the caller that no folder turned up within 30 seconds.
            return {};
        };
        const QString killed = start();
        const QString working = start();
        QVERIFY(!killed.isEmpty() && !working.isEmpty());
        // SIGKILL cannot be caught, so the program gets no chance to remove its folder. The check
        // below confirms that it is still there before the next start.
        QCOMPARE(::kill(pid_t(runs[0]->processId()), SIGKILL), 0);
        QVERIFY(runs[0]->waitForFinished(30000));
        QVERIFY(QFileInfo(tmp.filePath(killed)).isDir());

        const QString next = start();
        QVERIFY(!next.isEmpty());
        QVERIFY(!QFileInfo::exists(tmp.filePath(killed)));
        QVERIFY(QFileInfo(tmp.filePath(working)).isDir());

        // Starts at 1 because run 0 is already dead. The others get SIGTERM, on which the program
        // is expected to remove its own folder, so that none is left at the end.
        for (size_t i = 1; i < runs.size(); ++i) {
            QCOMPARE(::kill(pid_t(runs[i]->processId()), SIGTERM), 0);
            QVERIFY(runs[i]->waitForFinished(30000));
        }
        QCOMPARE(run_folders(tmp.path()), QStringList{});
    }
};

QTEST_GUILESS_MAIN(RunFoldersTest)
#include "test_run_folders.moc"
