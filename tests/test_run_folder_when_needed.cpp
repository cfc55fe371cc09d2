// A run folder made when needed, as the command-line tool takes one: nothing is made for a run that
// writes no file, and the folder with its lock and journal appears at the first need, whichever
// comes first, and goes with the run.

#include "engine/part_journal.h"
#include "engine/run_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class RunFolderWhenNeededTest : public QObject {
    Q_OBJECT

    static QStringList run_folders(const QString& parent) {
        return QDir(parent).entryList({"zelkora_pdf_*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

private slots:
    void made_at_the_first_need_data() {
        QTest::addColumn<bool>("by_journal");
        QTest::newRow("a file recorded in the journal") << true;
        QTest::newRow("its path asked for") << false;
    }
    void made_at_the_first_need() {
        QFETCH(bool, by_journal);
        QTemporaryDir parent;
        auto folder = std::make_unique<RunFolder>(parent.path(), RunFolder::Made::WhenNeeded);
        QCOMPARE(run_folders(parent.path()), QStringList());
        // A start's clean-up takes nothing of it, as there is nothing yet.
        remove_stale_run_folders(parent.path());
        if (by_journal)
            engine::detail::record_part("/nowhere/.part", 1, 2);
        const QString path = folder->path();
        QCOMPARE(run_folders(parent.path()), QStringList{QFileInfo(path).fileName()});
        QVERIFY(QFileInfo::exists(path + "/run.lock"));
        // Held: another start leaves it alone.
        remove_stale_run_folders(parent.path());
        QVERIFY(QFileInfo(path).isDir());
        QFile journal(path + "/parts.journal");
        if (by_journal) {
            QVERIFY(journal.open(QIODevice::ReadOnly));
            QVERIFY(journal.readAll().startsWith("P\t"));
        } else {
            QVERIFY(!journal.exists());
        }
        folder.reset();
        QCOMPARE(run_folders(parent.path()), QStringList());
    }

    void a_run_that_needs_none_makes_none() {
        QTemporaryDir parent;
        { const RunFolder folder(parent.path(), RunFolder::Made::WhenNeeded); }
        QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(RunFolderWhenNeededTest)
#include "test_run_folder_when_needed.moc"
