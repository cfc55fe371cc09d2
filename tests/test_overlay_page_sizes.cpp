// Pages of every size, from a single point to the largest a PDF allows: the signature (image and
// written) and a text box fit inside the preview that shows them, the preview stays a bounded
// image, and the stamp lands where the preview showed it.

#include "app/application.h"
#include "engine/document.h"
#include "overlay/draggable_signature.h"
#include "overlay/draggable_text_box.h"
#include "overlay/multi_text_edit_dialog.h"
#include "overlay/page_preview.h"
#include "overlay/signature_placement_dialog.h"
#include "overlay/stamping.h"
#include "overlay/temporary_files.h"
#include "tests/support/glyph_compare.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/placement_check.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/signature_images.h"
#include "tests/support/windows_left.h"

#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// Chooses the path through the test: text_box goes through MultiTextEditDialog, while image and
// written share SignaturePlacementDialog and differ in where the stamped picture and its size come
// from.
enum class Item { image, written, text_box };

// Carries what the final comparison needs out of the blocks in which the dialogs live, since the
// dialogs are destroyed before the stamped document is rendered.
struct Stamped {
    QImage shown; // the overlay as the user saw it
    double scale = 0;
    QString out; // the stamped document
};

} // namespace

// Needed for Item to be a column of the data table and to be fetched from it.
Q_DECLARE_METATYPE(Item)

class OverlayPageSizesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // geometry() is relative to the parent widget, so the item must be a direct child of the
    // overlay for this to mean anything. A failed check returns only from this helper: the test is
    // marked as failed, but its caller runs on.
    void verify_inside(const QWidget& item, const QWidget& overlay) {
        QVERIFY2(QRect(QPoint(), overlay.size()).contains(item.geometry()),
                 qPrintable(QString("item %1,%2 %3x%4 on a preview of %5x%6")
                                .arg(item.x())
                                .arg(item.y())
                                .arg(item.width())
                                .arg(item.height())
                                .arg(overlay.width())
                                .arg(overlay.height())));
    }

private slots:
    // Runs once, before the data table is built, so the images exist for all the rows that name
    // them.
    void initTestCase() {
        install_font_substitutions();
        QVERIFY(write_signature_image(dir.filePath("firma.png")));
        // Tall and thin: scaled to a preview's width it would be far taller than the preview.
        QVERIFY(write_signature_image(dir.filePath("alta.png"), 30, 3000));
    }
    // Runs after each row, so a window left open is reported against the row that left it.
    void cleanup() { QVERIFY(no_windows_left()); }

    void items_fit_and_land_where_seen_data();
    void items_fit_and_land_where_seen();
};

void OverlayPageSizesTest::items_fit_and_land_where_seen_data() {
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<Item>("item");
    QTest::addColumn<QString>("image");
    // -1 leaves the slider where the dialog put it. Other values are clamped by the slider to its
    // own range, so 1'000'000 means its top on any page size.
    QTest::addColumn<int>("slider");
    const QList<std::pair<const char*, QSizeF>> sizes{{"1 x 1 point", QSizeF(1, 1)},
                                                      {"10 x 1000", QSizeF(10, 1000)},
                                                      {"A4", QSizeF(595, 842)},
                                                      {"14400 x 14400", QSizeF(14400, 14400)}};
    // Four page sizes with five items each give 20 rows.
    for (const auto& [name, size] : sizes) {
        QTest::addRow("%s, image at the start", name)
            << size << Item::image << dir.filePath("firma.png") << -1;
        QTest::addRow("%s, image at the slider's top", name)
            << size << Item::image << dir.filePath("firma.png") << 1'000'000;
        QTest::addRow("%s, tall image", name) << size << Item::image << dir.filePath("alta.png") << 1'000'000;
        QTest::addRow("%s, written", name) << size << Item::written << QString() << 700;
        QTest::addRow("%s, text box", name) << size << Item::text_box << QString() << -1;
    }
}

void OverlayPageSizesTest::items_fit_and_land_where_seen() {
    QFETCH(QSizeF, page);
    QFETCH(Item, item);
    QFETCH(QString, image);
    QFETCH(int, slider);
    // The row's name becomes a file name: "A4, tall image" turns into "A4_tall_image". The rows
    // share one folder, so the names must stay distinct after the replacements.
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '_').replace(',', "").replace('\'', "");
    const QString source = dir.filePath(tag + ".pdf");
    PageSpec blank;
    blank.width = page.width();
    blank.height = page.height();
    blank.text = " ";
    write_pdf(source, {blank});

    Stamped result;
    result.out = dir.filePath(tag + "_stamped.pdf");
    QStringList made;
    if (item == Item::text_box) {
        QList<Modification> records;
        {
            ScriptedPrompt prompt;
            MultiTextEditDialog dialog(prompt, source, 1);
            dialog.text->setPlainText("Wg Prova 123\nseconda riga");
            dialog.size->setValue(40);
            dialog.add_text_box();
            QCOMPARE(dialog.items.size(), 1);
            // The dialog is shown and waited for before anything is measured, so that the sizes
            // and the grabbed image are those of a laid-out window.
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(dialog.overlay->width() <= PREVIEW_WIDTH);
            QVERIFY(dialog.overlay->height() <= PREVIEW_TALLEST);
            verify_inside(*dialog.items[0].box, *dialog.overlay);
            result.scale = dialog.scale;
            result.shown = dialog.overlay->grab().toImage();
            // Copied out as the last step, because the dialog ends with this block while the
            // records are applied after it.
            records = dialog.modifications();
        }
        QCOMPARE(records.size(), 1);
        made << records[0].png;
        engine::Document doc = engine::Document::open(source);
        overlay::apply_text_boxes(doc, records, result.out);
    } else {
        QRectF rect;
        QString picture = image;
        {
            // An empty image path is what makes a row a written signature; the two sources are
            // never given together.
            SignaturePlacementDialog dialog({.pdf_path = source,
                                             .text = image.isEmpty() ? "Mario Rossi" : QString(),
                                             .image_path = image,
                                             .start = QPoint(10, 10)});
            QVERIFY(dialog.size_slider->minimum() <= dialog.size_slider->maximum());
            if (slider >= 0)
                dialog.size_slider->setValue(slider);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(dialog.overlay->width() <= PREVIEW_WIDTH);
            QVERIFY(dialog.overlay->height() <= PREVIEW_TALLEST);
            verify_inside(*dialog.sig, *dialog.overlay);
            // The slider's value times the scale is a width in preview pixels, so even its largest
            // value has to fit the overlay's width.
            if (item == Item::image) {
                // The slider's top shows no more than the preview holds.
                QVERIFY(dialog.size_slider->maximum() * dialog.scale <= dialog.overlay->width());
            }
            result.scale = dialog.scale;
            result.shown = dialog.overlay->grab().toImage();
            dialog.accept();
            // A written signature is first exported as a picture, and its size comes from that
            // export. For an image the dialog's own pdf_w and pdf_h are used.
            if (item == Item::written) {
                const RasterText written = dialog.export_text_signature_png();
                picture = written.png;
                made << picture;
                rect = QRectF(dialog.pdf_x, dialog.pdf_y, written.w, written.h);
            } else {
                rect = QRectF(dialog.pdf_x, dialog.pdf_y, dialog.pdf_w, dialog.pdf_h);
            }
        }
        engine::Document doc = engine::Document::open(source);
        overlay::apply_signature(doc, 0, rect, picture, result.out);
    }
    // Lists only the pictures the dialogs produced. The fixture images firma.png and alta.png stay
    // out of it because later rows read them again.
    const TemporaryFiles pictures(made);

    // Rendering at the dialog's scale makes the page and the grabbed overlay comparable pixel by
    // pixel, which the equal sizes on the next line confirm.
    const QImage page_alone = engine::Document::open(source).render_page(0, result.scale);
    QCOMPARE(page_alone.size(), result.shown.size());
    // Both images are reduced to what they add to the same bare page: `expected` from the screen,
    // `got` from the stamped file.
    const QImage expected = added_marks(page_alone, result.shown);
    const QImage got =
        added_marks(page_alone, engine::Document::open(result.out).render_page(0, result.scale));
    // Without this, an item that was never drawn would agree with a stamp that was never made.
    QVERIFY(!marks_box(expected).isEmpty());
    QVERIFY2(boxes_agree(marks_box(got), marks_box(expected), 2),
             qPrintable(placement_mismatch(marks_box(expected), marks_box(got))));
    // Asked in both directions, so that marks missing from the stamped page and marks found only
    // there both count.
    QVERIFY(marks_matched(expected, got) > 0.85);
    QVERIFY(marks_matched(got, expected) > 0.85);
}

QTEST_MAIN(OverlayPageSizesTest)
#include "test_overlay_page_sizes.moc"
