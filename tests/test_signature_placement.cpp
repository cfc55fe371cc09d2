// A signature lands where it was seen: the image, or the written text, stamped on the pixels
// where the preview showed it inside the dashed frame, at the size shown, upright, on every kind
// of page.

#include "app/application.h"
#include "engine/document.h"
#include "overlay/draggable_signature.h"
#include "overlay/signature_placement_dialog.h"
#include "overlay/stamping.h"
#include "overlay/temporary_files.h"
#include "tests/support/glyph_compare.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/placement_check.h"
#include "tests/support/signature_images.h"
#include "tests/support/windows_left.h"

#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

// Stamps a signature through the real placement dialog and compares the result with what the
// dialog drew, as marks added to the same bare page. Each data row writes a one-page PDF, sets the
// dialog's size slider, grabs its overlay and accepts. The rectangle and picture taken from the
// dialog then go to apply_signature. The signed file is rendered at the dialog's own scale, so
// preview and output can be compared pixel by pixel. The signature images are written once into a
// directory that all rows share.
class SignaturePlacementTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() {
        install_font_substitutions();
        QVERIFY(write_signature_image(dir.filePath("firma.png")));
        QVERIFY(write_signature_image(dir.filePath("firma.jpg")));
    }
    void cleanup() { QVERIFY(no_windows_left()); }

    void lands_where_the_preview_showed_it_data();
    void lands_where_the_preview_showed_it();
};

// Five kinds of page by three sources give fifteen rows. An empty image path selects the written
// signature.
void SignaturePlacementTest::lands_where_the_preview_showed_it_data() {
    QTest::addColumn<PageSpec>("page");
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("slider");
    PageSpec plain;
    const PageSpec cropped = cropped_page();
    const PageSpec turned90 = turned_page(90), turned180 = turned_page(180), turned270 = turned_page(270);
    const QList<std::pair<const char*, PageSpec>> kinds{{"plain", plain},
                                                        {"crop box", cropped},
                                                        {"rotate 90", turned90},
                                                        {"rotate 180", turned180},
                                                        {"rotate 270", turned270}};
    for (const auto& [name, page] : kinds) {
        QTest::addRow("%s, written", name) << page << QString() << 300;
        QTest::addRow("%s, png", name) << page << dir.filePath("firma.png") << 200;
        QTest::addRow("%s, jpeg", name) << page << dir.filePath("firma.jpg") << 160;
    }
}

void SignaturePlacementTest::lands_where_the_preview_showed_it() {
    QFETCH(PageSpec, page);
    QFETCH(QString, image);
    QFETCH(int, slider);
    // Rows share one directory, so each names its files after its tag: "crop box, png" becomes
    // "crop_box_png".
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '_').replace(',', "");
    const QString source = dir.filePath(tag + ".pdf");
    write_pdf(source, {page});

    // These outlive the dialog, which is destroyed at the end of the block, before anything is
    // stamped.
    QImage shown;
    QRectF rect;
    QString picture;
    double scale = 0;
    {
        SignaturePlacementDialog dialog({.pdf_path = source,
                                         .text = image.isEmpty() ? "Mario Rossi" : QString(),
                                         .image_path = image,
                                         .start = QPoint(150, 230)});
        dialog.size_slider->setValue(slider);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        scale = dialog.scale;
        // Taken once the window is exposed and before accept() ends the dialog.
        shown = dialog.overlay->grab().toImage();
        dialog.accept();
        if (image.isEmpty()) {
            const RasterText written = dialog.export_text_signature_png();
            picture = written.png;
            // Written text takes its size from the exported picture, an image file from the
            // dialog's pdf_w and pdf_h.
            rect = QRectF(dialog.pdf_x, dialog.pdf_y, written.w, written.h);
        } else {
            picture = image;
            rect = QRectF(dialog.pdf_x, dialog.pdf_y, dialog.pdf_w, dialog.pdf_h);
        }
    }
    // Lists only the exported text picture; later rows still need the shared image files.
    const TemporaryFiles made(image.isEmpty() ? QStringList{picture} : QStringList{});
    const QString out = dir.filePath(tag + "_signed.pdf");
    engine::Document doc = engine::Document::open(source);
    overlay::apply_signature(doc, 0, rect, picture, out);

    const QImage page_alone = engine::Document::open(source).render_page(0, scale);
    const QImage expected = added_marks(page_alone, shown);
    const QImage got = added_marks(page_alone, engine::Document::open(out).render_page(0, scale));
    // Without a minimum width, an empty preview could agree with an empty result.
    QVERIFY(marks_box(expected).width() > 40);
    QVERIFY2(boxes_agree(marks_box(got), marks_box(expected)),
             qPrintable(placement_mismatch(marks_box(expected), marks_box(got))));
    QVERIFY(marks_matched(expected, got) > 0.9);
    // Compared both ways round, so marks present in only one of the two images count whichever
    // image holds them.
    QVERIFY(marks_matched(got, expected) > 0.9);

    // A second renderer draws both files, so its own way of drawing the page cancels out. The
    // limits are looser because the preview was not drawn by it.
    const QImage poppler = added_marks(poppler_render(source, 0, scale), poppler_render(out, 0, scale));
    QVERIFY2(boxes_agree(marks_box(poppler), marks_box(expected), 2), "poppler");
    QVERIFY(marks_matched(expected, poppler) > 0.8);
}

QTEST_MAIN(SignaturePlacementTest)
#include "test_signature_placement.moc"
