// Splitting by size on pages of uneven sizes: every part as long as the size lets it be (the part
// with the page after it, written the same way, is larger than the size), a page larger than the
// size alone in its part wherever it stands, every page once as pdfinfo counts them.

#include "engine/document.h"
#include "engine/page_writer.h"
#include "ops/page_files.h"
#include "ops/size_split.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/tool_run.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int pages_of_file(const QString& path) {
    static const QRegularExpression line(R"(Pages:\s+(\d+))");
    return line.match(QString::fromUtf8(tool_output("pdfinfo", {path}))).captured(1).toInt();
}

// A comment of `length` letters no compression shrinks, for a page that writes larger.
QByteArray filler(int length, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray text = "%";
    for (int i = 0; i < length; ++i)
        text += char('!' + random.bounded(90));
    return text + "\n";
}

using Sizes = QList<int>; // bytes of filler on each page

Sizes uneven(int pages, int every, int bytes) {
    Sizes sizes(pages, 0);
    for (int i = 0; i < pages; i += every)
        sizes[i] = bytes + 97 * (i % 13);
    return sizes;
}

} // namespace

class SizeSplitEndsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void parts_end_where_the_size_does_data();
    void parts_end_where_the_size_does();
};

void SizeSplitEndsTest::parts_end_where_the_size_does_data() {
    QTest::addColumn<Sizes>("filler");
    QTest::addColumn<qint64>("most");
    QTest::addColumn<QList<int>>("alone"); // the pages, from 0, larger than the size
    QTest::newRow("a larger page every fifth") << uneven(80, 5, 2500) << qint64(12000) << QList<int>{};
    QTest::newRow("larger pages every third") << uneven(70, 3, 900) << qint64(7000) << QList<int>{};
    Sizes huge = uneven(40, 7, 1500);
    huge[17] = 30000;
    huge[18] = 30000;
    huge[39] = 30000;
    QTest::newRow("pages larger than the size") << huge << qint64(9000) << QList<int>{17, 18, 39};
    QTest::newRow("all in one") << uneven(30, 4, 1000) << qint64(10 * 1024 * 1024) << QList<int>{};
}

void SizeSplitEndsTest::parts_end_where_the_size_does() {
    QFETCH(Sizes, filler);
    QFETCH(qint64, most);
    QFETCH(QList<int>, alone);
    QList<PageSpec> pages = pages_of(int(filler.size()));
    for (int i = 0; i < pages.size(); ++i)
        if (filler[i] > 0)
            pages[i].content_prefix = ::filler(filler[i], quint32(i + 1));
    const QString source =
        dir.filePath(QString("uneven_%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
    write_pdf(source, pages);
    QTemporaryDir folder;
    const engine::Document doc = engine::Document::open(source);
    const ops::SizedParts result = ops::split_by_size(doc, most, folder.path());

    const QString longer = dir.filePath("one_page_more.pdf");
    int next = 0;
    QList<int> found_alone;
    for (size_t i = 0; i < result.parts.size(); ++i) {
        const SplitPart& part = result.parts[i];
        QCOMPARE(part.first, next);
        next = part.last + 1;
        const QString path = QDir(folder.path()).filePath(part.name);
        QCOMPARE(pages_of_file(path), part.last - part.first + 1);
        const bool oversized =
            std::find(result.oversized.begin(), result.oversized.end(), int(i)) != result.oversized.end();
        if (oversized) {
            QCOMPARE(part.last, part.first);
            QVERIFY(QFileInfo(path).size() > most);
            found_alone << part.first;
            continue;
        }
        QVERIFY2(QFileInfo(path).size() <= most, qPrintable(part.name));
        if (part.last + 1 >= pages.size())
            continue;
        engine::PageWriter writer;
        writer.add_pages(doc, part.first, part.last + 1);
        writer.write(longer, PAGE_FILE_OPTIONS);
        QVERIFY2(QFileInfo(longer).size() > most,
                 qPrintable(QString("%1 could take page %2").arg(part.name).arg(next + 1)));
    }
    QCOMPARE(next, int(pages.size()));
    QCOMPARE(found_alone, alone);
    if (most > 1024 * 1024)
        QCOMPARE(result.parts.size(), size_t(1));
    else
        QVERIFY(result.parts.size() > 2);
}

QTEST_GUILESS_MAIN(SizeSplitEndsTest)
#include "test_size_split_ends.moc"
