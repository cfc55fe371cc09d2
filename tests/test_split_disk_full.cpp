// One file per page on a disk that fills up part-way: the folder is left as it was (no new file,
// an older file of the same name untouched), and the failure is named as a full disk.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/error_details.h"
#include "engine/later_cleanup.h"
#include "ops/split.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/pdf_builder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Hidden files and folders included (a split's staging folder, as a name ending in "/"), once
// what failed work left has been removed.
QMap<QString, QByteArray> folder_contents(const QString& folder) {
    engine::wait_for_cleanups();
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

// Content that no compression makes smaller, as a comment the page keeps.
QByteArray incompressible(int bytes) {
    QByteArray noise(bytes, '\0');
    QRandomGenerator generator(17);
    for (char& c : noise)
        c = char('!' + generator.bounded(90));
    return "%" + noise + "\n";
}

} // namespace

class SplitDiskFullTest : public QObject {
    Q_OBJECT

private slots:
    // Every page file waits for its rename until all are written: they must not each hold
    // descriptors meanwhile, or a long document would run out of them.
    void more_pages_than_descriptors() {
        QTemporaryDir work;
        const QString source = work.filePath("long.pdf");
        write_pdf(source, pages_of(300));
        const engine::Document doc = engine::Document::open(source);
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
        rlimit few = saved;
        few.rlim_cur = 128;
        QVERIFY(setrlimit(RLIMIT_NOFILE, &few) == 0);
        QString failure;
        try {
            ops::split_pages(doc, 0, 299, work.path());
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        setrlimit(RLIMIT_NOFILE, &saved);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(QDir(work.path()).entryList({"pagina_*.pdf"}, QDir::Files).size(), 300);
        engine::wait_for_cleanups();
        QCOMPARE(QDir(work.path()).entryList({".zelkora-*"}, QDir::AllEntries | QDir::Hidden).size(), 0);
    }
    void a_failed_split_leaves_the_folder_as_it_was_data() {
        QTest::addColumn<int>("large_page"); // the 1-based page that does not fit
        QTest::newRow("third page") << 3;
        QTest::newRow("first page") << 1;
        QTest::newRow("last page") << 5;
    }
    void a_failed_split_leaves_the_folder_as_it_was() {
        QFETCH(int, large_page);
        QTemporaryDir work;
        QList<PageSpec> pages;
        for (int i = 1; i <= 5; ++i) {
            PageSpec page;
            if (i == large_page)
                page.content_prefix = incompressible(400'000);
            pages.append(page);
        }
        const QString source = work.filePath("source.pdf");
        write_pdf(source, pages);

        // What the folder held before: a page file of an earlier split, and a file of the user's.
        const QString folder = work.filePath("out");
        QVERIFY(QDir().mkpath(folder));
        for (const auto& [name, bytes] : {std::pair{"pagina_3.pdf", QByteArray("pagina di prima")},
                                          std::pair{"note.txt", QByteArray("appunti")}}) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const QMap<QString, QByteArray> before = folder_contents(folder);

        const engine::Document doc = engine::Document::open(source);
        QString details;
        engine::ErrorKind kind = engine::ErrorKind::Described;
        {
            FileSizeLimit limit(200'000);
            if (!limit.active())
                QSKIP("the file size limit cannot be set here");
            try {
                ops::split_pages(doc, 0, 4, folder);
            } catch (const engine::Error& failure) {
                kind = failure.kind();
                details = error_details(failure);
            }
        }
        QCOMPARE(kind, engine::ErrorKind::DiskFull);
        QVERIFY2(details.contains("disco pieno"), qPrintable(details));
        QVERIFY2(!details.contains("disegnabile"), qPrintable(details));
        // The file named is the one the user would look for, not the one written beside it.
        QVERIFY2(details.contains(QString("pagina_%1.pdf:").arg(large_page)), qPrintable(details));
        QCOMPARE(folder_contents(folder), before);

        // Without the limit the same split writes every file.
        ops::split_pages(doc, 0, 4, folder);
        for (int p = 1; p <= 5; ++p)
            QCOMPARE(
                engine::Document::open(QDir(folder).filePath(QString("pagina_%1.pdf").arg(p))).page_count(),
                1);
    }

    // Pages of several ranges (as the command line's --pages 1,3,5 gives them) are one split:
    // a failure at the last file leaves none of the others either.
    void a_list_of_pages_goes_together() {
        QTemporaryDir work;
        QList<PageSpec> pages(5);
        pages[4].content_prefix = incompressible(400'000);
        const QString source = work.filePath("source.pdf");
        write_pdf(source, pages);
        const QString folder = work.filePath("out");
        QVERIFY(QDir().mkpath(folder));
        const engine::Document doc = engine::Document::open(source);
        {
            FileSizeLimit limit(200'000);
            if (!limit.active())
                QSKIP("the file size limit cannot be set here");
            QVERIFY_THROWS_EXCEPTION(engine::Error, ops::split_pages(doc, std::vector<int>{0, 2, 4}, folder));
        }
        QCOMPARE(folder_contents(folder), (QMap<QString, QByteArray>{}));
        ops::split_pages(doc, std::vector<int>{0, 2, 4}, folder);
        engine::wait_for_cleanups();
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"pagina_1.pdf", "pagina_3.pdf", "pagina_5.pdf"}));
        QVERIFY_THROWS_EXCEPTION(engine::Error, ops::split_pages(doc, std::vector<int>{1, 1}, folder));
        QVERIFY_THROWS_EXCEPTION(engine::Error, ops::split_pages(doc, std::vector<int>{5}, folder));
    }
};

QTEST_MAIN(SplitDiskFullTest)
#include "test_split_disk_full.moc"
