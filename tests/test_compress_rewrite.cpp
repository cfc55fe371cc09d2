// Compress rewrites page content within a budget: forms nested deeper than it follows, content
// met after its time is up, and content MuPDF cannot write (an inline image in a colour space of
// its own) are all written as they were, and the compressed file still shows every page as the
// source did.

#include "engine/content_rewrite.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/save.h"
#include "ops/compress.h"
#include "tests/support/independent_reader.h"
#include "tests/support/raw_pdf.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A content stream object; `marker` names it in the output: as written here it keeps its odd
// spacing, and MuPDF's clean form sets it as "N w" on a line of its own.
QByteArray stream(const QByteArray& extra, const QByteArray& content) {
    return "<< " + extra + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

// Something for garbage collection to drop, so the compressed copy comes out smaller than the
// source and is the one kept.
QByteArray unused_object() {
    return stream("", QByteArray(20'000, 'x'));
}

QByteArray marker(int n) {
    return "  " + QByteArray::number(n) + "   w  ";
}

// One page drawing form 1, each form drawing the next, `depth` forms deep; the last draws a
// square. Each form lists the next under two names, so a walk through resources that does not
// remember where it has been goes through 2^depth forms.
QByteArray nested_forms(int depth) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                              "/Resources << /XObject << /F1 5 0 R >> >> >>",
                              stream("", marker(0) + "/F1 Do")};
    for (int level = 1; level <= depth; ++level) {
        const int self = 4 + level;
        const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 200 200]";
        if (level < depth) {
            const QByteArray next = "/F" + QByteArray::number(level + 1);
            const QByteArray ref = QByteArray::number(self + 1) + " 0 R";
            objects.append(
                stream(form + " /Resources << /XObject << " + next + " " + ref + " /Again " + ref + " >> >>",
                       marker(level) + next + " Do"));
        } else {
            objects.append(stream(form, marker(level) + "0 0 1 rg 50 50 100 100 re f"));
        }
    }
    objects.append(unused_object());
    return pdf_from_objects(objects);
}

// Page 1 shows an inline image in an indexed colour space, which MuPDF reads but cannot write
// back as content; page 2 is plain.
QByteArray inline_indexed_image() {
    const QByteArray image = marker(1) + "q 100 0 0 100 50 50 cm BI /W 2 /H 1 /BPC 8 "
                                         "/CS [/I /RGB 1 <FF000000FF00>] ID \x01\x01 EI Q";
    return pdf_from_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>", stream("", image),
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>",
         stream("", marker(2) + "1 0 0 rg 20 20 60 60 re f"), unused_object()});
}

} // namespace

class CompressRewriteTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a fixture");
        return path;
    }

    // True when the output holds stream `n` exactly as the source wrote it.
    static bool kept(const QByteArray& qdf, int n) { return qdf.contains(marker(n)); }

    static void verify_same_pages(const QString& source, const QString& out) {
        const engine::Document before = engine::Document::open(source);
        const engine::Document after = engine::Document::open(out);
        QCOMPARE(after.page_count(), before.page_count());
        for (int i = 0; i < before.page_count(); ++i)
            QCOMPARE(after.render_page(i, 1.0), before.render_page(i, 1.0));
        QVERIFY(qpdf_check(out));
    }

private slots:
    void nested_forms_within_the_budget_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("nesting");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<int>("rewritten"); // forms below the page that come out rewritten
        // Forty levels: 2^40 forms for a walk that forgets where it has been.
        QTest::newRow("deeper than followed") << 40 << 5 << 60'000 << 5;
        QTest::newRow("within the nesting") << 12 << 16 << 60'000 << 12;
        QTest::newRow("no time at all") << 40 << 16 << 0 << -1;
    }
    void nested_forms_within_the_budget() {
        QFETCH(int, depth);
        QFETCH(int, nesting);
        QFETCH(int, milliseconds);
        QFETCH(int, rewritten);
        const QString source = write("nested.pdf", nested_forms(depth));
        const QString out = dir.filePath("nested_compressed.pdf");
        {
            engine::Document doc = engine::Document::open(source);
            ops::compress_document(doc, source, out,
                                   engine::RewriteBudget{std::chrono::milliseconds(milliseconds), nesting});
        }
        verify_same_pages(source, out);
        const QByteArray qdf = qpdf_uncompressed(out);
        // The page's own content is rewritten whenever there is time; a form only within the nesting.
        QCOMPARE(kept(qdf, 0), rewritten < 0);
        for (int level = 1; level <= depth; ++level)
            QVERIFY2(kept(qdf, level) == (level > rewritten), qPrintable(QString("form %1").arg(level)));
    }

    void content_that_cannot_be_rewritten_is_kept() {
        const QString source = write("inline.pdf", inline_indexed_image());
        {
            // What a plain save with MuPDF's own cleaning makes of it: a failure.
            engine::Document doc = engine::Document::open(source);
            QVERIFY_THROWS_EXCEPTION(engine::Error,
                                     engine::save_document(doc, dir.filePath("plain.pdf"),
                                                           engine::SaveOptions{4, true, true, {}}));
        }
        const QString out = dir.filePath("inline_compressed.pdf");
        {
            engine::Document doc = engine::Document::open(source);
            const engine::RewriteOutcome outcome = engine::rewrite_contents(doc);
            QCOMPARE(outcome.rewritten, 1);
            QCOMPARE(outcome.kept, 1);
            QVERIFY(!outcome.out_of_budget);
        }
        {
            engine::Document doc = engine::Document::open(source);
            ops::compress_document(doc, source, out);
        }
        verify_same_pages(source, out);
        const QByteArray qdf = qpdf_uncompressed(out);
        QVERIFY(kept(qdf, 1));
        QVERIFY(!kept(qdf, 2));
    }
};

QTEST_MAIN(CompressRewriteTest)
#include "test_compress_rewrite.moc"
