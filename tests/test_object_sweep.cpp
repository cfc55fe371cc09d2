// A full save folds identical objects into one, never pages; drops what nothing refers to; copes
// with object graphs of any depth; and a page tree that lists one page object several times keeps
// every listing a page of its own through opening, rotation and saving. Every written file is read
// back with qpdf and poppler.

#include "engine/document.h"
#include "engine/page_rotation.h"
#include "engine/save.h"
#include "tests/support/independent_reader.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using Objects = QList<QByteArray>;

namespace {

const QByteArray CATALOG = "<< /Type /Catalog /Pages 2 0 R >>";

QByteArray stream(const QByteArray& dict_entries, const QByteArray& data) {
    return "<< " + dict_entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

QByteArray page(const QByteArray& contents, const QByteArray& resources, int width = 200) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + " 100] /Contents " +
           contents + " /Resources " + resources + " >>";
}

QByteArray pages_node(const QByteArray& kids, int count) {
    return "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>";
}

const QByteArray TEXT = "BT /F1 12 Tf 10 40 Td (Zelkora) Tj ET";

// Two pages, each with its own copy of a font: dictionary, descriptor and font file.
Objects two_fonts() {
    const auto font = [](int descriptor) {
        return "<< /Type /Font /Subtype /Type1 /BaseFont /ZkSans /FontDescriptor " +
               QByteArray::number(descriptor) + " 0 R >>";
    };
    const auto descriptor = [](int file) {
        return "<< /Type /FontDescriptor /FontName /ZkSans /Flags 32 /FontBBox [0 0 500 700] /ItalicAngle 0 "
               "/Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile " +
               QByteArray::number(file) + " 0 R >>";
    };
    return {CATALOG,
            pages_node("3 0 R 4 0 R", 2),
            page("5 0 R", "<< /Font << /F1 6 0 R >> >>"),
            page("5 0 R", "<< /Font << /F1 9 0 R >> >>"),
            stream("", TEXT),
            font(7),
            descriptor(8),
            stream("/Length1 15 /Length2 0 /Length3 0", "ZK-FONT-PROGRAM"),
            font(10),
            descriptor(11),
            stream("/Length1 15 /Length2 0 /Length3 0", "ZK-FONT-PROGRAM")};
}

// Two pages drawing the same picture, stored twice, and each with its own copy of one content stream.
Objects two_images() {
    const QByteArray image =
        stream("/Type /XObject /Subtype /Image /Width 16 /Height 1 /ColorSpace /DeviceGray "
               "/BitsPerComponent 8",
               "ZK-IMAGE-PIXELS!");
    const QByteArray draw = "q 100 0 0 50 10 10 cm /Im1 Do Q";
    return {CATALOG,
            pages_node("3 0 R 4 0 R", 2),
            page("5 0 R", "<< /XObject << /Im1 7 0 R >> >>"),
            page("6 0 R", "<< /XObject << /Im1 8 0 R >> >>"),
            stream("", draw),
            stream("", draw),
            image,
            image};
}

// Two pages alike in every byte: two pages still.
Objects identical_pages() {
    return {CATALOG, pages_node("3 0 R 4 0 R", 2), page("5 0 R", "<< >>"), page("5 0 R", "<< >>"),
            stream("", "0 0 1 rg 10 10 50 50 re f")};
}

// A chain of `length` arrays, each holding a reference to the next, hung from the catalog; the
// last refers back to the first when `cycle`.
Objects chain(int length, bool cycle) {
    Objects objects{"<< /Type /Catalog /Pages 2 0 R /ZkChain 4 0 R >>", pages_node("3 0 R", 1),
                    blank_page(200)};
    objects.reserve(length + 3);
    for (int i = 0; i < length; ++i) {
        const int next = i + 1 < length ? i + 5 : 4;
        objects.append(i + 1 < length || cycle ? "[" + QByteArray::number(next) + " 0 R (link)]" : "[(end)]");
    }
    return objects;
}

int occurrences(const QByteArray& haystack, const QByteArray& needle) {
    int count = 0;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1))
        ++count;
    return count;
}

int qpdf_pages(const QString& path) {
    return tool_output("qpdf", {"--show-npages", path}).trimmed().toInt();
}

} // namespace

class ObjectSweepTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString write(const QString& name, const Objects& objects) {
        const QString path = dir.filePath(name + ".pdf");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf_from_objects(objects)) < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    static QString tag() { return QString(QTest::currentDataTag()).replace(' ', '_'); }

private slots:
    void identical_objects_are_written_once_data();
    void identical_objects_are_written_once();
    void deep_object_graphs_save_data();
    void deep_object_graphs_save();
    void repeated_page_objects_data();
    void repeated_page_objects();
};

void ObjectSweepTest::identical_objects_are_written_once_data() {
    QTest::addColumn<Objects>("objects");
    QTest::addColumn<QByteArray>("marker"); // bytes the shared object holds
    QTest::addColumn<int>("copies");        // how often they are written
    QTest::addColumn<int>("pages");
    QTest::newRow("a font with its descriptor and file")
        << two_fonts() << QByteArray("ZK-FONT-PROGRAM") << 1 << 2;
    QTest::newRow("an image") << two_images() << QByteArray("ZK-IMAGE-PIXELS!") << 1 << 2;
    QTest::newRow("a content stream") << two_images() << QByteArray("/Im1 Do") << 1 << 2;
    QTest::newRow("identical pages stay two pages")
        << identical_pages() << QByteArray("/Type /Page\n") << 2 << 2;
}

void ObjectSweepTest::identical_objects_are_written_once() {
    QFETCH(Objects, objects);
    QFETCH(QByteArray, marker);
    QFETCH(int, copies);
    QFETCH(int, pages);
    const QString input = write(tag() + "_in", objects);
    const QString output = dir.filePath(tag() + "_out.pdf");
    {
        engine::Document doc = engine::Document::open(input);
        engine::save_document(doc, output);
    }
    QVERIFY(qpdf_check(output));
    QCOMPARE(qpdf_pages(output), pages);
    QCOMPARE(occurrences(qpdf_uncompressed(output), marker), copies);
    // The same pages with the same content, as an independent reader sees them.
    QCOMPARE(poppler_text(output), poppler_text(input));
    QCOMPARE(engine::Document::open(output).page_bounds(), engine::Document::open(input).page_bounds());
}

void ObjectSweepTest::deep_object_graphs_save_data() {
    QTest::addColumn<bool>("cycle");
    QTest::newRow("a chain of 100,000 references") << false;
    QTest::newRow("a cycle of 100,000 references") << true;
}

void ObjectSweepTest::deep_object_graphs_save() {
    QFETCH(bool, cycle);
    const int length = 100000;
    const QString input = write(tag() + "_in", chain(length, cycle));
    const QString output = dir.filePath(tag() + "_out.pdf");
    {
        engine::Document doc = engine::Document::open(input);
        engine::set_page_rotation(doc, 0, 90);
        engine::save_document(doc, output);
    }
    QVERIFY(qpdf_check(output));
    QCOMPARE(poppler_rotations(output), QList<int>{90});
    // Every link of the chain is still there: none is alike another (each is a different distance
    // from its end), and every one can be reached.
    const QByteArray written = qpdf_uncompressed(output);
    QCOMPARE(occurrences(written, "(link)"), cycle ? length : length - 1);
    QCOMPARE(occurrences(written, "(end)"), cycle ? 0 : 1);
}

void ObjectSweepTest::repeated_page_objects_data() {
    QTest::addColumn<Objects>("objects");
    QTest::addColumn<QString>("qpdf_selection"); // when given, the file qpdf makes of these pages of it
    QTest::addColumn<QList<int>>("widths");      // of the pages shown, in order
    const QByteArray content = stream("", "0 0 1 rg 10 10 50 50 re f");
    QTest::newRow("identical pages") << identical_pages() << QString() << QList<int>{200, 200};
    const Objects two_pages{CATALOG, pages_node("3 0 R 4 0 R", 2), page("5 0 R", "<< >>", 110),
                            page("5 0 R", "<< >>", 120), content};
    QTest::newRow("page 1 twice, then page 2, by qpdf")
        << two_pages << QString("1,1,2") << QList<int>{110, 110, 120};
    QTest::newRow("a page listed twice")
        << Objects{CATALOG, pages_node("3 0 R 3 0 R 4 0 R", 3), page("5 0 R", "<< >>", 110),
                   page("5 0 R", "<< >>", 120), content}
        << QString() << QList<int>{110, 110, 120};
    QTest::newRow("a page listed twice in two nodes")
        << Objects{CATALOG,
                   pages_node("3 0 R 4 0 R", 2),
                   "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>",
                   "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>",
                   page("6 0 R", "<< >>", 130),
                   content}
        << QString() << QList<int>{130, 130};
    // A cycle and a shared subtree are walked once: the pages they hold count once.
    QTest::newRow("a cycle") << Objects{CATALOG,
                                        pages_node("3 0 R 4 0 R", 2),
                                        page("6 0 R", "<< >>", 110),
                                        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 2 0 R] /Count 1 >>",
                                        page("6 0 R", "<< >>", 120),
                                        content}
                             << QString() << QList<int>{110, 120};
    QTest::newRow("a shared subtree")
        << Objects{CATALOG,
                   pages_node("3 0 R 3 0 R", 4),
                   "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>",
                   page("6 0 R", "<< >>", 110),
                   page("6 0 R", "<< >>", 120),
                   content}
        << QString() << QList<int>{110, 120};
}

void ObjectSweepTest::repeated_page_objects() {
    QFETCH(Objects, objects);
    QFETCH(QString, qpdf_selection);
    QFETCH(QList<int>, widths);
    QString input = write(tag() + "_in", objects);
    if (!qpdf_selection.isEmpty()) {
        const QString made = dir.filePath(tag() + "_qpdf.pdf");
        tool_output("qpdf", {"--empty", "--pages", input, qpdf_selection, "--", made});
        input = made;
    }
    const QString output = dir.filePath(tag() + "_out.pdf");
    const int count = int(widths.size());
    {
        engine::Document doc = engine::Document::open(input);
        QCOMPARE(doc.page_count(), count);
        // Turning the first page turns no other listing of its object.
        engine::set_page_rotation(doc, 0, 90);
        for (int i = 1; i < count; ++i)
            QCOMPARE(engine::page_rotation(doc, i), 0);
        engine::save_document(doc, output);
    }
    QVERIFY(qpdf_check(output));
    QCOMPARE(qpdf_pages(output), count);
    QList<int> rotations(count, 0);
    rotations[0] = 90;
    QCOMPARE(poppler_rotations(output), rotations);
    // Read again, the saved file is the same pages, and saved once more it stays so.
    engine::Document saved = engine::Document::open(output);
    QList<int> saved_widths;
    for (const QRectF& bounds : saved.page_bounds())
        saved_widths.append(
            qRound(saved_widths.isEmpty() ? bounds.height() : bounds.width())); // the first turned
    QCOMPARE(saved_widths, widths);
    const QString again = dir.filePath(tag() + "_again.pdf");
    engine::save_document(saved, again);
    QCOMPARE(qpdf_pages(again), count);
    QCOMPARE(poppler_rotations(again), rotations);
}

QTEST_GUILESS_MAIN(ObjectSweepTest)
#include "test_object_sweep.moc"
