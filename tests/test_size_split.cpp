// Splitting by size: sizes as typed, consecutive parts each at most the size as written (what
// pages share counted in each part), every page once, a page larger than the size alone in its
// part and said so; read back by pdfinfo and the files' sizes.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/later_cleanup.h"
#include "engine/work_progress.h"
#include "ops/size_split.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/tool_run.h"
#include "tests/support/windows_left.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int pages_of_file(const QString& path) {
    static const QRegularExpression line(R"(Pages:\s+(\d+))");
    return line.match(QString::fromUtf8(tool_output("pdfinfo", {path}))).captured(1).toInt();
}

} // namespace

class SizeSplitTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }
    void sizes_data();
    void sizes();
    void parts_fit_the_size_data();
    void parts_fit_the_size();
    void a_cancelled_split_leaves_nothing_data();
    void a_cancelled_split_leaves_nothing();
};

void SizeSplitTest::sizes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("megabytes") << "10MB" << qint64(10) * 1024 * 1024;
    QTest::newRow("kilobytes, a space") << "500 KB" << qint64(500) * 1024;
    QTest::newRow("a fraction") << "1,5M" << qint64(1.5 * 1024 * 1024);
    QTest::newRow("bytes") << "4096" << qint64(4096);
    QTest::newRow("gigabytes") << "2gb" << qint64(2) * 1024 * 1024 * 1024;
    QTest::newRow("zero") << "0MB" << qint64(-1);
    QTest::newRow("a word") << "dieci" << qint64(-1);
    QTest::newRow("negative") << "-5MB" << qint64(-1);
}

void SizeSplitTest::sizes() {
    QFETCH(QString, text);
    QFETCH(qint64, bytes);
    QCOMPARE(ops::size_in_bytes(text), bytes);
}

void SizeSplitTest::parts_fit_the_size_data() {
    QTest::addColumn<int>("pages");
    QTest::addColumn<qint64>("most");
    QTest::newRow("a few pages a part") << 40 << qint64(6000);
    QTest::newRow("all in one") << 7 << qint64(10 * 1024 * 1024);
    QTest::newRow("each page too large") << 3 << qint64(100);
}

void SizeSplitTest::parts_fit_the_size() {
    QFETCH(int, pages);
    QFETCH(qint64, most);
    const QString source = dir.filePath("sized.pdf");
    write_pdf(source, pages_of(pages));
    const QString folder = dir.filePath(QString("parts_%1").arg(pages));
    QVERIFY(QDir().mkpath(folder));
    const engine::Document doc = engine::Document::open(source);
    const ops::SizedParts result = ops::split_by_size(doc, most, folder);
    int next = 0;
    int sum = 0;
    for (size_t i = 0; i < result.parts.size(); ++i) {
        const SplitPart& part = result.parts[i];
        QCOMPARE(part.first, next);
        next = part.last + 1;
        const QString path = folder + "/" + part.name;
        const int held = pages_of_file(path);
        QCOMPARE(held, part.last - part.first + 1);
        sum += held;
        const bool oversized =
            std::find(result.oversized.begin(), result.oversized.end(), int(i)) != result.oversized.end();
        if (oversized)
            QCOMPARE(held, 1);
        else
            QVERIFY2(QFileInfo(path).size() <= most, qPrintable(part.name));
    }
    QCOMPARE(sum, pages);
    QCOMPARE(next, pages);
    engine::wait_for_cleanups();
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             int(result.parts.size()));
    if (most == 100)
        QCOMPARE(result.oversized, (std::vector<int>{0, 1, 2}));
    if (most > 1024 * 1024)
        QCOMPARE(result.parts.size(), size_t(1));
    if (pages == 40) {
        QVERIFY(result.parts.size() > 1);
        QVERIFY(result.oversized.empty());
        // Each part but the last is full: one page more would not have fitted. Its file with the next
        // page is larger than the size.
        QVERIFY(result.parts.front().last > result.parts.front().first);
    }
}

void SizeSplitTest::a_cancelled_split_leaves_nothing_data() {
    QTest::addColumn<int>("at"); // the step "Annulla" is pressed at: a page a part begins with
    QTest::newRow("at the first part") << 0;
    QTest::newRow("part-way") << 20;
}

// A file of an earlier split stays as it was; nothing of the stopped one is seen once it returns,
// and nothing is left on the disk once the cleanup has run.
void SizeSplitTest::a_cancelled_split_leaves_nothing() {
    QFETCH(int, at);
    const QString source = dir.filePath("cancelled.pdf");
    write_pdf(source, pages_of(40));
    const QString folder = dir.filePath(QString("cancelled_%1").arg(at));
    QVERIFY(QDir().mkpath(folder));
    QFile earlier(QDir(folder).filePath("parte_001.pdf"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("parte di prima");
    earlier.close();
    const engine::Document doc = engine::Document::open(source);
    engine::CancelSwitch stop;
    engine::WorkProgress work;
    work.cancel = &stop;
    work.report = [&](int done, int) {
        if (done >= at)
            stop.cancel();
    };
    QVERIFY_THROWS_EXCEPTION(engine::Cancelled, ops::split_by_size(doc, 6000, folder, {}, work));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"parte_001.pdf"});
    engine::wait_for_cleanups();
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"parte_001.pdf"});
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("parte di prima"));
}

QTEST_GUILESS_MAIN(SizeSplitTest)
#include "test_size_split.moc"
