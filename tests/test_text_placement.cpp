// What is seen is what is stamped: a text box placed on the page preview lands, once applied, on
// the very pixels where the preview showed its glyphs, upright, on every kind of page.

#include "app/application.h"
#include "engine/document.h"
#include "overlay/draggable_text_box.h"
#include "overlay/multi_text_edit_dialog.h"
#include "overlay/stamping.h"
#include "overlay/temporary_files.h"
#include "tests/support/glyph_compare.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/placement_check.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/windows_left.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// Checks that text boxes placed in the dialog come out in the saved PDF at the pixels where the
// preview drew them. Both tests work in the same order: write a source PDF, place a box in a
// dialog, take its modification records, let the dialog go, then apply the records to a freshly
// opened document and render the result at the dialog's scale. Sharing that scale lets preview and
// output be compared pixel by pixel. The data rows vary the page geometry and text; the second
// test covers the white background.
class TextPlacementTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { install_font_substitutions(); }
    // Runs after every data row too, so a window left open fails the row that left it.
    void cleanup() { QVERIFY(no_windows_left()); }

    void lands_where_the_preview_showed_it_data();
    void lands_where_the_preview_showed_it();
    void white_background_covers_the_page();
};

// Points are in preview pixels, not page units. A quarter turn lays a portrait page on its side,
// which makes it less tall at the same width, so those rows place the box higher, at y 250.
void TextPlacementTest::lands_where_the_preview_showed_it_data() {
    QTest::addColumn<PageSpec>("page");
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<QString>("text");
    const QString lines = "Wg Prova 123\nseconda riga";
    PageSpec plain;
    const PageSpec cropped = cropped_page();
    const PageSpec turned90 = turned_page(90), turned180 = turned_page(180), turned270 = turned_page(270);
    PageSpec unbalanced;
    // Scales, moves and recolours everything after it, and never restores the state.
    unbalanced.content_prefix = "0.5 0 0 0.5 40 60 cm 1 0 0 rg\n";
    QTest::newRow("plain") << plain << QPoint(300, 420) << lines;
    QTest::newRow("crop box inside a larger media box") << cropped << QPoint(250, 400) << lines;
    QTest::newRow("rotate 90") << turned90 << QPoint(260, 250) << lines;
    QTest::newRow("rotate 180") << turned180 << QPoint(300, 420) << lines;
    QTest::newRow("rotate 270") << turned270 << QPoint(260, 250) << lines;
    // Markup is shown formatted on the preview, and stamped the same way.
    QTest::newRow("rich-text markup") << plain << QPoint(200, 500) << "<b>Grassetto</b> e <i>corsivo</i>";
    // Drawn under the page's leftover matrix, a stamp meant for (100, 100) would land at (90, 110)
    // and at half size, and fail the placement check.
    QTest::newRow("unbalanced cm") << unbalanced << QPoint(300, 420) << lines;
}

void TextPlacementTest::lands_where_the_preview_showed_it() {
    QFETCH(PageSpec, page);
    QFETCH(QPoint, where);
    QFETCH(QString, text);
    // The directory is shared by all rows, so the row's tag keeps the files apart: "rotate 90"
    // becomes rotate_90.pdf.
    const QString source = dir.filePath(QString("%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
    write_pdf(source, {page});

    QImage shown;
    QImage page_alone;
    QList<Modification> records;
    double scale = 0;
    {
        ScriptedPrompt prompt;
        MultiTextEditDialog dialog(prompt, source, 1);
        dialog.text->setPlainText(text);
        dialog.size->setValue(22);
        dialog.add_text_box();
        // A failed comparison returns from the test, so the indexing below never meets an empty
        // list.
        QCOMPARE(dialog.items.size(), 1);
        dialog.items[0].box->move(where);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        scale = dialog.scale;
        shown = dialog.overlay->grab().toImage();
        // The bare page at the same scale is the baseline that is subtracted from both the preview
        // and the stamped page.
        page_alone = engine::Document::open(source).render_page(0, scale);
        QCOMPARE(shown.size(), page_alone.size());
        QCOMPARE(shown.width(), 760);
        records = dialog.modifications();
    }
    // Taken before the count is checked, so value(0) is used: it gives a default record on an
    // empty list, where an index would be out of range.
    const TemporaryFiles pictures({records.value(0).png});
    QCOMPARE(records.size(), 1);
    // Records hold page units: at a scale of 1.25, a box at pixel 300 is recorded at 240.
    QCOMPARE(records[0].x, where.x() / scale);
    QCOMPARE(records[0].y, where.y() / scale);

    const QString out = dir.filePath(QString("%1_edited.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
    engine::Document doc = engine::Document::open(source);
    overlay::apply_text_boxes(doc, records, out);

    const QImage expected = added_marks(page_alone, shown);
    // Without this, a preview that drew no text could agree with a stamp that drew none.
    QVERIFY(!marks_box(expected).isEmpty());
    const QImage stamped = engine::Document::open(out).render_page(0, scale);
    const QImage got = added_marks(page_alone, stamped);
    QVERIFY2(boxes_agree(marks_box(got), marks_box(expected)),
             qPrintable(placement_mismatch(marks_box(expected), marks_box(got))));
    // The same shapes, not merely the same extent: upright, not turned or mirrored.
    QVERIFY(marks_matched(expected, got) > 0.9);
    // Asked both ways, so that marks found in only one of the two pictures count whichever picture
    // has them.
    QVERIFY(marks_matched(got, expected) > 0.9);

    // Poppler reads the stamp at the same place.
    const QImage poppler_before = poppler_render(source, 0, scale);
    const QImage poppler_after = poppler_render(out, 0, scale);
    QVERIFY(!poppler_after.isNull());
    // Poppler's output is set against its own rendering of the source, so differences between the
    // two renderers on the page itself do not count as marks.
    const QImage poppler_marks = added_marks(poppler_before, poppler_after);
    QVERIFY(std::abs(poppler_after.width() - 760) <= 1);
    // Another renderer smooths glyph edges differently, hence the wider tolerance here and the
    // lower share, 0.8, below.
    QVERIFY2(boxes_agree(marks_box(poppler_marks), marks_box(expected), 2),
             qPrintable(QString("poppler %1,%2 %3x%4 in %5x%6")
                            .arg(marks_box(poppler_marks).x())
                            .arg(marks_box(poppler_marks).y())
                            .arg(marks_box(poppler_marks).width())
                            .arg(marks_box(poppler_marks).height())
                            .arg(poppler_after.width())
                            .arg(poppler_after.height())));
    QVERIFY(marks_matched(expected, poppler_marks) > 0.8);
}

void TextPlacementTest::white_background_covers_the_page() {
    const QString source = dir.filePath("cover.pdf");
    write_pdf(source, pages_of(1));
    QList<Modification> records;
    QRect covered;
    double scale = 0;
    {
        ScriptedPrompt prompt;
        MultiTextEditDialog dialog(prompt, source, 1);
        dialog.text->setPlainText("Corretto");
        dialog.white_bg->setChecked(true);
        dialog.add_text_box();
        // Over the page's own heading text and rule, near the top.
        scale = dialog.scale;
        dialog.items[0].box->move(int(60 * scale), int(60 * scale));
        // The box's geometry is in preview pixels, so it indexes the renderings below directly.
        covered = dialog.items[0].box->geometry();
        records = dialog.modifications();
    }
    const TemporaryFiles pictures({records.value(0).png});
    const QString out = dir.filePath("cover_edited.pdf");
    engine::Document doc = engine::Document::open(source);
    overlay::apply_text_boxes(doc, records, out);

    const QImage before = engine::Document::open(source).render_page(0, scale);
    const QImage after = engine::Document::open(out).render_page(0, scale);
    // Under the box only white and the box's own glyphs remain: nothing of the page's blue or
    // black shows through, though the page had both there.
    const QRect inner = covered.adjusted(2, 2, -2, -2);
    int page_marks_before = 0, foreign_after = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            if (qGray(before.pixel(x, y)) < 128)
                ++page_marks_before;
            const QRgb p = after.pixel(x, y);
            const bool white = qGray(p) > 245;
            // Glyph pixels are told by their lack of colour: (90, 90, 90) has a spread of 0 and
            // passes, while (0, 0, 200) has 200 and counts as foreign. Black passes too, so the
            // strip check further down looks for it.
            const bool glyph =
                std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) < 40;
            if (!white && !glyph)
                ++foreign_after;
        }
    // Proves the page had dark marks under the box; otherwise finding none afterwards would show
    // nothing.
    QVERIFY(page_marks_before > 100);
    QCOMPARE(foreign_after, 0);
    // The page's heading under the box is hidden in the rendering.
    int dark_left_of_text = 0;
    // Scans the four leftmost columns of the inner area, ahead of the first letter, where anything
    // dark can only come from the page.
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x < inner.left() + 4; ++x)
            dark_left_of_text += qGray(after.pixel(x, y)) < 200 ? 1 : 0;
    QCOMPARE(dark_left_of_text, 0);
}

QTEST_MAIN(TextPlacementTest)
#include "test_text_placement.moc"
