// Turning pages: stored, inherited and out-of-range rotations plus the angle, written on the page
// itself and read back from the saved file by the engine and by poppler; only the selected pages
// turn; the document may be rewritten onto its own file.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_rotation.h"
#include "ops/page_selection.h"
#include "ops/rotation.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/page_tree_pdf.h"
#include "tests/support/windows_left.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using Rotation = std::optional<int>;
// Qt Test carries table values as QVariant, so the optional has to be registered before a column
// or QFETCH can use it. An empty value means no rotation is given at that level, which is not the
// same as a given 0.
Q_DECLARE_METATYPE(Rotation)

class RotationTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Hidden files are listed too, because a partial file whose name starts with a dot would
    // otherwise go unnoticed.
    QStringList leftovers() const {
        return QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
    }

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }
    void adds_the_angle_data();
    void adds_the_angle();
    void turns_the_selected_pages_only();
    void rewrites_its_own_file();
    void bad_selection_writes_nothing();
    void keeps_the_protection();
};

// The column before is the turn as a viewer shows it, brought into 0 to 270. The column after is
// that value plus the angle, modulo 360.
void RotationTest::adds_the_angle_data() {
    QTest::addColumn<Rotation>("tree");
    QTest::addColumn<Rotation>("page");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    const Rotation none;
    QTest::newRow("none + 90") << none << none << 90 << 0 << 90;
    QTest::newRow("0 + 270") << none << Rotation(0) << 270 << 0 << 270;
    // 270 + 180 = 450, and 450 - 360 = 90.
    QTest::newRow("270 + 180") << none << Rotation(270) << 180 << 270 << 90;
    QTest::newRow("180 + 180") << none << Rotation(180) << 180 << 180 << 0;
    // -90 counts as 270, and 270 + 90 = 360 comes back to 0.
    QTest::newRow("stored -90 + 90") << none << Rotation(-90) << 90 << 270 << 0;
    QTest::newRow("stored 450 + 90") << none << Rotation(450) << 90 << 90 << 180;
    // 100 is no multiple of 90. The angle is added to the 90 that is shown, which gives 180 and
    // not 190.
    QTest::newRow("stored 100, shown as 90, + 90") << none << Rotation(100) << 90 << 90 << 180;
    QTest::newRow("stored 720 + 270") << none << Rotation(720) << 270 << 0 << 270;
    QTest::newRow("inherited 90 + 90") << Rotation(90) << none << 90 << 90 << 180;
    QTest::newRow("inherited 270 + 180") << Rotation(270) << none << 180 << 270 << 90;
    QTest::newRow("inherited -90 + 180") << Rotation(-90) << none << 180 << 270 << 90;
    // A page's own 0 hides the tree's 90, so the result is 0 + 90 = 90. Taking that 0 for a
    // missing value would inherit 90 and end at 180.
    QTest::newRow("page 0 overrides tree 90") << Rotation(90) << Rotation(0) << 90 << 0 << 90;
    QTest::newRow("page 180 overrides tree 90") << Rotation(90) << Rotation(180) << 270 << 180 << 90;
}

void RotationTest::adds_the_angle() {
    QFETCH(Rotation, tree);
    QFETCH(Rotation, page);
    QFETCH(int, angle);
    QFETCH(int, before);
    QFETCH(int, after);
    const QString source = dir.filePath("source.pdf");
    const QString target = dir.filePath("rotated.pdf");
    write_page_tree_pdf(source, {TreePage{595, 842, page, {}}}, tree);

    engine::Document doc = engine::Document::open(source);
    // Checked before the write, so that a wrong reading of the source is told apart from a wrong
    // sum.
    QCOMPARE(engine::page_rotation(doc, 0), before);
    ops::write_rotation(doc, RotationOptions{angle, "tutte"}, target);

    const engine::Document written = engine::Document::open(target);
    QCOMPARE(engine::page_rotation(written, 0), after);
    // Poppler reads the file independently of the engine, so a mistake the engine makes alike in
    // writing and reading still shows.
    QCOMPARE(poppler_rotations(target), QList<int>{after});
    // The value lives on the page itself, whatever the tree above it says.
    const QByteArray objects = qpdf_uncompressed(target);
    // The entry must be there even when the sum is 0, as in the row 180 + 180. A failure prints
    // the objects.
    QVERIFY2(objects.contains("/Rotate " + QByteArray::number(after)), objects.constData());
    QVERIFY(qpdf_check(target));
}

void RotationTest::turns_the_selected_pages_only() {
    const QString source = dir.filePath("five.pdf");
    const QString target = dir.filePath("five_rotated.pdf");
    // Pages 1, 2 and 4 inherit 90 from the tree; page 3 has its own 180, page 5 its own 0.
    write_page_tree_pdf(
        source, {TreePage{}, TreePage{}, TreePage{612, 792, 180, {}}, TreePage{}, TreePage{842, 595, 0, {}}},
        90);
    engine::Document doc = engine::Document::open(source);
    // Page 2 goes from 90 + 270 = 360 to 0, page 3 from 180 + 270 = 450 to 90, and page 5 from 0
    // to 270. Pages 1 and 4 keep the inherited 90.
    ops::write_rotation(doc, RotationOptions{270, "2-3, 5"}, target);
    QCOMPARE(poppler_rotations(target), (QList<int>{90, 0, 90, 90, 270}));
    const engine::Document written = engine::Document::open(target);
    QList<int> engine_view;
    for (int i = 0; i < written.page_count(); ++i)
        engine_view << engine::page_rotation(written, i);
    QCOMPARE(engine_view, (QList<int>{90, 0, 90, 90, 270}));
    // The page sizes MuPDF reports follow the turn.
    QCOMPARE(written.page_bounds()[4].size(), QSizeF(595, 842));
}

// Source and target are the same path. Each pass opens the file anew, so the second adds to what
// the first wrote: page 1 goes 0, 90, 180, and page 2 stays at 0.
void RotationTest::rewrites_its_own_file() {
    const QString path = dir.filePath("work_rotate.pdf");
    write_page_tree_pdf(path, {TreePage{}, TreePage{}});
    for (int run = 0; run < 2; ++run) {
        engine::Document doc = engine::Document::open(path);
        ops::write_rotation(doc, RotationOptions{90, "1"}, path);
    }
    QCOMPARE(poppler_rotations(path), (QList<int>{180, 0}));
    QVERIFY(qpdf_check(path));
    QVERIFY(leftovers().isEmpty());
}

void RotationTest::bad_selection_writes_nothing() {
    const QString source = dir.filePath("bad.pdf");
    const QString target = dir.filePath("bad_target.pdf");
    write_page_tree_pdf(source, {TreePage{}});
    // Leaves an empty file at the target, so any byte written in spite of the bad selection shows
    // in its size.
    QVERIFY(QFile(target).open(QIODevice::WriteOnly));
    engine::Document doc = engine::Document::open(source);
    QVERIFY_THROWS_EXCEPTION(PageSelectionError,
                             ops::write_rotation(doc, RotationOptions{90, "1,,2"}, target));
    QCOMPARE(QFileInfo(target).size(), 0);
    // Page indexes start at 0, so 1 is already past the end of this one-page document.
    QVERIFY_THROWS_EXCEPTION(engine::Error, engine::page_rotation(doc, 1));
    QVERIFY(leftovers().isEmpty());
}

void RotationTest::keeps_the_protection() {
    engine::Document doc = engine::Document::open(protected_pdf_path());
    QVERIFY(doc.authenticate(engine::Secret(PROTECTED_PASSWORD)));
    const QString target = dir.filePath("protected_rotated.pdf");
    ops::write_rotation(doc, RotationOptions{90, "2"}, target);
    // qpdf exits with 0 here only when the file cannot be opened without a password.
    QCOMPARE(QProcess::execute("qpdf", {"--requires-password", target}), 0);
    QCOMPARE(poppler_rotations(target, PROTECTED_PASSWORD), (QList<int>{0, 90}));
}

QTEST_GUILESS_MAIN(RotationTest)
#include "test_rotation.moc"
