// "✍ Firma grafica": the options dialog, the placement dialog's slider and acceptance, both modes
// through the window's prompt, the warnings, the pictures inserted as they are, and bad input.

#include "app/application.h"
#include "engine/document.h"
#include "overlay/draggable_signature.h"
#include "overlay/signature_dialog.h"
#include "overlay/signature_placement_dialog.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_in_folder.h"
#include "tests/support/signature_images.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An unreadable file gives an empty array, which cannot match the bytes of a real picture stream.
QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `pdfimages -list` rows of a file: page, number, type, width, height, colour, comp, bpc, enc, ...
QList<QStringList> image_rows(const QString& pdf) {
    // If the program cannot be run the output is empty and so is the list, which the callers'
    // checks on the number of rows turn into a failure.
    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    list.waitForFinished();
    QList<QStringList> rows;
    // The first two lines are the heading and its rule. Columns are then addressed by position: 0
    // page, 2 type, 3 width, 4 height, 8 encoding, 10 object number.
    for (const QString& line : QString(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(2))
        rows << line.simplified().split(' ');
    return rows;
}

// A system that has the real face uses it. Elsewhere the substitution installed in `initTestCase`
// must lead to Dancing Script.
QString face_expected() {
    return QFontDatabase::families().contains("Segoe Script") ? "Segoe Script" : "Dancing Script";
}

} // namespace

// `addColumn` and `QFETCH` carry the options inside a `QVariant`, which needs the type declared
// here, at global scope and ahead of its first use.
Q_DECLARE_METATYPE(SignatureOptions)

class SignatureTest : public WindowTest {
    Q_OBJECT
    QTemporaryDir pictures_dir;

    QString document(const QString& name, const QList<PageSpec>& pages) {
        return write_pdf_in(dir.path(), name, pages);
    }
    void open(const QString& path) {
        open_through_window(*f, path);
        QCOMPARE(w().current_pdf, path);
    }
    // Queues the options dialog's answer, then the placement dialog's (which `place` may act on).
    void when_signing(std::function<void(SignatureDialog&)> choose,
                      std::function<void(SignaturePlacementDialog&)> place = {},
                      int placed = QDialog::Accepted) {
        // The answers run later, inside `sign_pdf()`, so the callables are captured by value.
        // Locals that a caller's lambda captures by reference must still be alive then. The cast
        // to a reference throws if another kind of dialog is shown.
        prompt().dialogs << [choose](QDialog& d) {
            choose(dynamic_cast<SignatureDialog&>(d));
            return int(QDialog::Accepted);
        };
        // Without `place` and without a rejection no second answer is queued. The tests for
        // missing input rely on this: a placement dialog opened by mistake would find no answer
        // waiting.
        if (place || placed == QDialog::Rejected)
            prompt().dialogs << [place, placed](QDialog& d) {
                auto& placement = dynamic_cast<SignaturePlacementDialog&>(d);
                // `place` may call `accept()` itself to read the computed results. The dialog's
                // result is then already Accepted, and the acceptance below is skipped instead of
                // being run twice.
                if (place)
                    place(placement);
                // As the OK button does: the results are computed on acceptance.
                if (placed == QDialog::Accepted && placement.result() != QDialog::Accepted)
                    placement.accept();
                return placed;
            };
    }

private slots:
    void initTestCase() {
        install_font_substitutions();
        // Qt takes its temporary folder from TMPDIR, so the pictures made of written signatures
        // land in a folder of this test's own, where `cleanup` can look for leftovers.
        qputenv("TMPDIR", QFile::encodeName(pictures_dir.path()));
        QVERIFY(write_signature_image(dir.filePath("firma.png")));
        QVERIFY(write_signature_image(dir.filePath("firma.jpg")));
    }
    void cleanup() {
        WindowTest::cleanup();
        // A written signature passes through a temporary PNG. Signing has to delete it whether it
        // succeeds or not, and a test that exports one directly must delete it itself before it
        // ends.
        QVERIFY(QDir(pictures_dir.path()).entryList({"*_firma_zelkora.png"}, QDir::Files).isEmpty());
    }

    void options_dialog();
    void options_values_data();
    void options_values();
    void slider_sizes_data();
    void slider_sizes();
    void acceptance_on_a_page_of_380_points();
    void script_face_is_the_substitute();
    void start_position_data();
    void start_position();
    void warnings_and_modes();
    void written_signature_becomes_the_work_file();
    void image_files_go_in_as_they_are_data();
    void image_files_go_in_as_they_are();
    void second_signature_in_a_row();
    void bad_input_data();
    void bad_input();
    void huge_image_stays_bounded();
};

void SignatureTest::options_dialog() {
    // The second argument is the document's page count. It becomes the upper limit of the page
    // box, checked below as 7.
    SignatureDialog d(prompt(), 7);
    QCOMPARE(d.windowTitle(), QString("Firma grafica"));
    auto* form = qobject_cast<QFormLayout*>(d.layout());
    QVERIFY(form);
    QStringList labels;
    // A row that spans both columns has no label item, so `itemAt` returns null for it and the row
    // is left out of the list.
    for (int row = 0; row < form->rowCount(); ++row)
        if (auto* item = form->itemAt(row, QFormLayout::LabelRole))
            labels << qobject_cast<QLabel*>(item->widget())->text();
    QCOMPARE(labels, QStringList({"Tipo firma", "Immagine firma", "Testo firma", "Pagina", "Larghezza firma",
                                  "Dimensione testo", "Distanza da sinistra", "Distanza dall'alto"}));
    QCOMPARE(d.mode->count(), 2);
    QCOMPARE(d.mode->itemText(0), QString("Firma da immagine"));
    QCOMPARE(d.mode->itemText(1), QString("Firma scritta"));
    QCOMPARE(d.mode->currentIndex(), 0);
    QVERIFY(d.file->text().isEmpty());
    QCOMPARE(d.pick_btn->text(), QString("Scegli firma PNG/JPG"));
    QCOMPARE(d.text->text(), QString("Firma"));
    // Each entry holds the box, its minimum, its maximum and the value it starts with.
    const QList<std::tuple<QSpinBox*, int, int, int>> spins{{d.page, 1, 7, 1},
                                                            {d.width, 40, 700, 180},
                                                            {d.font_size, 10, 96, 34},
                                                            {d.x, 0, 2000, 80},
                                                            {d.y, 0, 2000, 80}};
    for (const auto& [box, low, high, value] : spins) {
        QCOMPARE(box->minimum(), low);
        QCOMPARE(box->maximum(), high);
        QCOMPARE(box->value(), value);
    }
    QCOMPARE(d.hint->text(),
             QString("Per la firma scritta, dopo Attiva potrai spostarla con il mouse sulla pagina."));
    QVERIFY(d.hint->wordWrap());
    QCOMPARE(d.buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    // The picker goes through the prompt: a choice replaces the path, a cancel leaves it.
    ScriptedPrompt picker;
    // Two answers for two requests: the click takes the path, and the direct `pick()` takes the
    // empty string, which stands for a cancelled file dialog.
    picker.paths = {"/tmp/una firma.png", ""};
    SignatureDialog picking(picker, 2);
    picking.file->setText("scritto a mano");
    picking.pick_btn->click();
    QCOMPARE(picking.file->text(), QString("/tmp/una firma.png"));
    picking.pick();
    QCOMPARE(picking.file->text(), QString("/tmp/una firma.png"));
    const Shown asked{"open_file", "Scegli firma", "Immagini (*.png *.jpg *.jpeg)"};
    // Both requests reached the prompt, so the path that stayed after the second one was kept in
    // spite of a cancel, not because nothing was asked.
    QCOMPARE(picker.shown, QList<Shown>({asked, asked}));
}

// Options shown in the dialog come back as shown (numbers kept within their ranges), and what is
// missing before signing is named as the warning says it.
void SignatureTest::options_values_data() {
    QTest::addColumn<SignatureOptions>("shown");
    QTest::addColumn<SignatureOptions>("read");
    QTest::addColumn<QString>("problem");
    const QString no_text = "Scrivi il testo della firma.";
    const QString no_image = "Scegli un'immagine di firma PNG/JPG.";
    // These numbers differ from the ones the dialog starts with (page 1, width 180, size 34,
    // position 80, 80), so a value that `set_options` failed to pass on would show up.
    const SignatureOptions image{false, "/tmp/firma.png", "Firma", 3, 200, 20, 10, 15};
    QTest::newRow("image") << image << image << QString();
    SignatureOptions no_file = image;
    no_file.file.clear();
    QTest::newRow("image without a file") << no_file << no_file << no_image;
    // The path is used as typed: blanks alone are a name, not a missing file.
    SignatureOptions blank_file = image;
    blank_file.file = " ";
    QTest::newRow("image named by a blank") << blank_file << blank_file << QString();
    SignatureOptions written_text = image;
    written_text.written = true;
    written_text.file.clear();
    // The blanks around the name must survive the dialog. They are trimmed later, on the way to
    // the placement dialog, as `warnings_and_modes` checks.
    written_text.text = "  Mario Rossi ";
    QTest::newRow("written") << written_text << written_text << QString();
    SignatureOptions blank_text = written_text;
    blank_text.text = " \t ";
    QTest::newRow("written, only blanks") << blank_text << blank_text << no_text;
    // A written signature needs no file, an image no text.
    SignatureOptions image_without_text = image;
    image_without_text.text.clear();
    QTest::newRow("image without text") << image_without_text << image_without_text << QString();
    // The limits are those of a dialog for 7 pages: page 40 becomes 7, width 5000 becomes 700,
    // size 1 becomes 10, and the position -3, 9000 becomes 0, 2000. A number out of range is
    // corrected without being reported as a problem.
    SignatureOptions past = written_text;
    past.page = 40;
    past.width = 5000;
    past.font_size = 1;
    past.x = -3;
    past.y = 9000;
    SignatureOptions clamped = past;
    clamped.page = 7;
    clamped.width = 700;
    clamped.font_size = 10;
    clamped.x = 0;
    clamped.y = 2000;
    QTest::newRow("numbers past their ranges") << past << clamped << QString();
}

void SignatureTest::options_values() {
    QFETCH(SignatureOptions, shown);
    QFETCH(SignatureOptions, read);
    QFETCH(QString, problem);
    SignatureDialog d(prompt(), 7);
    // An untouched dialog must read back as default options, which keeps the defaults of the
    // struct and those of the widgets in step.
    QCOMPARE(d.options(), SignatureOptions{});
    d.set_options(shown);
    QCOMPARE(d.options(), read);
    QCOMPARE(d.mode->currentText(), QString(read.written ? WRITTEN_SIGNATURE : "Firma da immagine"));
    // The problem is judged on what the dialog gives back, as signing would see it, not on the
    // options put in.
    QCOMPARE(overlay::signature_options_problem(d.options()), problem);
}

void SignatureTest::slider_sizes_data() {
    QTest::addColumn<bool>("image");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected"); // text mode: font points; image mode: image width in pixels
    // The sizes keep the proportion of 34 points at 180: 360 × 34 / 180 = 68, and 700 gives 132.2,
    // so 132. At 40 the proportion would give 7.6, and 10 is the least allowed.
    for (const auto& [value, points] : QList<std::pair<int, int>>{{40, 10}, {180, 34}, {360, 68}, {700, 132}})
        QTest::addRow("written, %d", value) << false << value << points;
    // A page 380 points wide: scale 2.0. Its preview shows at most 376 points of image (752
    // pixels inside the item's frame), where the slider stops.
    for (const int value : {40, 180, 360})
        QTest::addRow("image, %d", value) << true << value << value * 2;
    // The preview is 380 × 2 = 760 pixels wide and the frame takes 8 of them, which leaves 752
    // pixels, or 376 points. Asking for 700 therefore ends at 376.
    QTest::addRow("image, 700") << true << 700 << 376 * 2;
}

void SignatureTest::slider_sizes() {
    QFETCH(bool, image);
    QFETCH(int, value);
    QFETCH(int, expected);
    const QString path = document("narrow.pdf", {PageSpec{380, 500}});
    // The mode follows from which of the two fields is filled: a picture that loads gives image
    // mode, an empty path gives text mode.
    SignaturePlacementDialog d({.pdf_path = path,
                                .text = image ? QString() : "Firma",
                                .image_path = image ? dir.filePath("firma.png") : QString()});
    QCOMPARE(d.windowTitle(), QString("Posiziona e ridimensiona firma"));
    QCOMPARE(d.scale, 2.0);
    QCOMPARE(d.size_slider->minimum(), 40);
    // The page's width limits the slider for an image. For text the full range up to 700 remains.
    QCOMPARE(d.size_slider->maximum(), image ? 376 : 700);
    QCOMPARE(d.size_slider->value(), 180);
    QCOMPARE(d.size_value->text(), QString("180"));
    d.size_slider->setValue(value);
    // The label is compared with the slider's own value, not with the one asked: in the last image
    // row 700 is asked and 376 is shown.
    QCOMPARE(d.size_value->text(), QString::number(d.size_slider->value()));
    if (image) {
        QVERIFY(d.sig->image_mode());
        QCOMPARE(d.sig->pixmap().width(), expected);
        // The file is 300 × 120 pixels, so the height is 0.4 of the width: 752 pixels wide gives
        // 300.8, rounded to 301.
        QCOMPARE(d.sig->pixmap().height(), qRound(expected * 120.0 / 300.0));
        // The item is larger than its picture by 4 pixels on each side, for the frame and the
        // padding.
        QCOMPARE(d.sig->size(), d.sig->pixmap().size() + QSize(8, 8));
        // Each size comes from the file's own pixels, not from the last size shown.
        QCOMPARE(d.sig->original_pixmap.size(), QSize(300, 120));
    } else {
        QVERIFY(!d.sig->image_mode());
        QCOMPARE(d.sig->font().pointSize(), expected);
        QCOMPARE(d.sig->size(), d.sig->sizeHint());
    }
}

void SignatureTest::acceptance_on_a_page_of_380_points() {
    const QString path = document("narrow.pdf", {PageSpec{380, 500}});
    {
        SignaturePlacementDialog d({.pdf_path = path, .image_path = dir.filePath("firma.png")});
        // Before acceptance these are still starting values. The height of 60 does not follow the
        // picture, whose proportions would give 180 × 120 / 300 = 72; that figure comes with
        // `accept()`.
        QCOMPARE(d.pdf_x, 80.0);
        QCOMPARE(d.pdf_w, 180.0);
        QCOMPARE(d.pdf_h, 60.0);
        // The starting position is in preview pixels and is not multiplied by the scale, while the
        // width is: 180 points become 360 pixels.
        QCOMPARE(d.sig->pos(), QPoint(80, 80));
        QCOMPARE(d.sig->pixmap().width(), 360);
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The image's own corner inside the dashed frame and its padding, not the frame's.
        const QRect content = d.sig->content_rect();
        QVERIFY(content.x() >= 4 && content.x() <= 6 && content.y() >= 3 && content.y() <= 6);
        // Preview pixels divided by the scale of 2 give points: with a content offset of 4 pixels,
        // (80 + 4) / 2 = 42.
        QCOMPARE(d.pdf_x, (80 + content.x()) / 2.0);
        QCOMPARE(d.pdf_y, (80 + content.y()) / 2.0);
        QCOMPARE(d.pdf_w, 180.0);
        QCOMPARE(d.pdf_h, 180.0 * 144 / 360);
    }
    {
        SignaturePlacementDialog d({.pdf_path = path, .text = "Firma"});
        d.sig->move(100, 120);
        d.accept();
        const QRect content = d.sig->content_rect();
        // For text the result is the corner of the exported picture, which lies above and to the
        // left of the content's corner by these two margins. Without taking them off, the stamped
        // words would be shifted from where the preview showed them.
        QCOMPARE(d.pdf_x, (100 + content.x() - SIGNATURE_TEXT_LEFT) / 2.0);
        QCOMPARE(d.pdf_y, (120 + content.y() - SIGNATURE_TEXT_TOP) / 2.0);
        const RasterText picture = d.export_text_signature_png();
        QVERIFY(picture.png.endsWith("_firma_zelkora.png"));
        // The pixels are loaded here, so the file can be deleted at once. It belongs to the
        // caller, and `cleanup` fails if it stays behind.
        const QImage image(picture.png);
        QFile::remove(picture.png);
        // Three pixels per preview pixel, the size in points from the preview pixels.
        QCOMPARE(image.width() % 3, 0);
        // Dividing by 3 returns to preview pixels and dividing by the scale of 2 gives points: a
        // picture 600 pixels wide would measure 100 points.
        QCOMPARE(picture.w, image.width() / 3 / 2.0);
        QCOMPARE(picture.h, image.height() / 3 / 2.0);
        QVERIFY(image.hasAlphaChannel());
        // The last corner has no ink, so a zero alpha there shows that the background is left
        // transparent and will not cover the page.
        QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    }
}

void SignatureTest::script_face_is_the_substitute() {
    const QString path = document("face.pdf", pages_of(1));
    SignaturePlacementDialog d({.pdf_path = path, .text = "Mario Rossi"});
    // `family()` gives back the name that was asked for, even when another face stands in for it.
    // `QFontInfo` tells which face is really used.
    QCOMPARE(d.sig->font().family(), QString("Segoe Script"));
    // The face actually drawn, on the preview and so in the stamp, which is drawn in the same font.
    QCOMPARE(QFontInfo(d.sig->font()).family(), face_expected());
    // If the substitution failed, the script name could fall back to the same plain face as Arial,
    // and the test would notice it here.
    QVERIFY(QFontInfo(d.sig->font()).family() != QFontInfo(QFont("Arial")).family());
    // The written picture and a plain sans one of the same text differ in shape.
    const RasterText script = d.export_text_signature_png();
    // The size matches the one the preview starts with, 34 points, and the scale is the dialog's
    // own, so the face alone can make the two pictures differ in size.
    QFont sans("Liberation Sans");
    sans.setPointSize(34);
    const RasterText plain = overlay::rasterise_written_signature("Mario Rossi", sans, d.scale);
    const QSize script_size = QImage(script.png).size(), plain_size = QImage(plain.png).size();
    QFile::remove(script.png);
    QFile::remove(plain.png);
    QVERIFY(script_size != plain_size);
}

void SignatureTest::start_position_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("inside");
    // `inside` says whether the position is used as given. Otherwise the item is expected to be
    // pulled back onto the page.
    QTest::newRow("defaults") << 80 << 80 << true;
    QTest::newRow("chosen") << 250 << 400 << true;
    QTest::newRow("past the page") << 2000 << 2000 << false;
}

void SignatureTest::start_position() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, inside);
    open(document("start.pdf", pages_of(1)));
    // These are filled while `sign_pdf()` runs, as the dialog no longer exists once it returns.
    QPoint placed;
    QSize overlay, item;
    when_signing(
        [&](SignatureDialog& d) {
            d.mode->setCurrentText("Firma scritta");
            d.x->setValue(x);
            d.y->setValue(y);
        },
        [&](SignaturePlacementDialog& d) {
            placed = d.sig->pos();
            overlay = d.overlay->size();
            item = d.sig->size();
        },
        QDialog::Rejected);
    w().sign_pdf();
    // A position past the page is brought back until the item's lower right corner meets the
    // overlay's: the overlay's size less the item's, in both directions.
    if (inside)
        QCOMPARE(placed, QPoint(x, y));
    else
        QCOMPARE(placed, QPoint(overlay.width() - item.width(), overlay.height() - item.height()));
    // The placement dialog was rejected, so the document must not count as modified.
    QVERIFY(!w().dirty);
}

void SignatureTest::warnings_and_modes() {
    // With no document open the warning comes before the options dialog, for which no answer is
    // queued here.
    w().sign_pdf();
    QCOMPARE(prompt().boxes().last(), (Shown{"warning", "PDF richiesto", "Apri prima un PDF."}));
    open(document("modes.pdf", pages_of(2)));

    // Blanks only: the warning, and no placement dialog.
    when_signing([](SignatureDialog& d) {
        d.mode->setCurrentText("Firma scritta");
        d.text->setText("   ");
        // A path is filled in as well, to show that it does not make up for the missing text when
        // the written mode is chosen.
        d.file->setText("/non/usato.png");
    });
    w().sign_pdf();
    QCOMPARE(prompt().boxes().last(), (Shown{"warning", "Firma mancante", "Scrivi il testo della firma."}));
    // The warning is the last thing shown, so no dialog followed it.
    QCOMPARE(prompt().shown.last().kind, QString("warning"));

    // The dialog starts in image mode, so the text typed here does not count and the missing file
    // is what gets reported.
    when_signing([](SignatureDialog& d) { d.text->setText("ignorato"); });
    w().sign_pdf();
    QCOMPARE(prompt().boxes().last(),
             (Shown{"warning", "Firma mancante", "Scegli un'immagine di firma PNG/JPG."}));
    QVERIFY(prompt().unanswered.isEmpty());

    // Each mode reads only its own input.
    QString text_given, image_given;
    when_signing(
        [&](SignatureDialog& d) {
            d.mode->setCurrentText("Firma scritta");
            d.text->setText("  Mario  ");
            d.file->setText(dir.filePath("firma.png"));
        },
        [&](SignaturePlacementDialog& d) {
            text_given = d.text;
            image_given = d.image_path;
        },
        QDialog::Rejected);
    w().sign_pdf();
    // The text reaches the placement dialog without the blanks around it, and the path filled in
    // beside it is dropped.
    QCOMPARE(text_given, QString("Mario"));
    QVERIFY(image_given.isEmpty());
    when_signing([&](SignatureDialog& d) { d.file->setText(dir.filePath("firma.png")); },
                 [&](SignaturePlacementDialog& d) {
                     text_given = d.text;
                     image_given = d.image_path;
                 },
                 QDialog::Rejected);
    w().sign_pdf();
    QVERIFY(text_given.isEmpty());
    QCOMPARE(image_given, dir.filePath("firma.png"));
    // Cancelling either dialog writes nothing.
    prompt().dialogs << [](QDialog&) { return int(QDialog::Rejected); };
    w().sign_pdf();
    // The work file must not exist at all: a dialog that is cancelled has to stop the operation
    // before anything is written.
    QVERIFY(!QFile::exists(w().temp_pdf("signed")));
    QVERIFY(!w().dirty);
    QVERIFY(prompt().unanswered.isEmpty());
}

void SignatureTest::written_signature_becomes_the_work_file() {
    const QString path = document("written.pdf", pages_of(3));
    open(path);
    // Earlier boxes may already be in the list, so the count is taken now and compared after
    // signing.
    const int boxes = prompt().boxes().size();
    when_signing(
        [](SignatureDialog& d) {
            d.mode->setCurrentText("Firma scritta");
            d.text->setText("Mario Rossi");
            d.page->setValue(2);
        },
        [](SignaturePlacementDialog& d) { d.size_slider->setValue(240); });
    w().sign_pdf();
    const QString work = w().temp_pdf("signed");
    // The window moves to the work file but still remembers the user's own file as the original,
    // and the document is marked as modified because that file has not been changed.
    QCOMPARE(w().current_pdf, work);
    QCOMPARE(w().original_pdf, path);
    QVERIFY(w().dirty);
    QVERIFY(w().status->text().startsWith("Aperto: work_signed.pdf — 3 pagine"));
    QVERIFY(w().status->text().endsWith(" — modificato"));
    // No message follows success.
    QCOMPARE(prompt().boxes().size(), boxes);
    QCOMPARE(QProcess::execute("qpdf", {"--check", work}), 0);
    const QList<QStringList> rows = image_rows(work);
    // A picture with transparency takes two rows, the image and its soft mask. The first must be
    // on page 2, the one chosen in the dialog.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][0], QString("2"));
    QCOMPARE(rows[1][2], QString("smask"));
}

void SignatureTest::image_files_go_in_as_they_are_data() {
    QTest::addColumn<QString>("image");
    QTest::newRow("jpeg") << "firma.jpg";
    QTest::newRow("png with transparency") << "firma.png";
}

void SignatureTest::image_files_go_in_as_they_are() {
    QFETCH(QString, image);
    const QString file = dir.filePath(image);
    const QString source = document("image.pdf", pages_of(1));
    open(source);
    QRect stamped; // in preview pixels
    double scale = 0;
    when_signing([&](SignatureDialog& d) { d.file->setText(file); },
                 [&](SignaturePlacementDialog& d) {
                     // Over the page's heading rule.
                     d.sig->move(30, 80);
                     // Accepting here computes the position and the size in points, which are read
                     // just below. The helper sees that the dialog is already accepted and does
                     // not repeat it.
                     d.accept();
                     scale = d.scale;
                     // Points times the scale give preview pixels again, so this rectangle can be
                     // applied directly to pages rendered at the same scale.
                     stamped =
                         QRectF(d.pdf_x * scale, d.pdf_y * scale, d.pdf_w * scale, d.pdf_h * scale).toRect();
                 });
    w().sign_pdf();
    const QString work = w().temp_pdf("signed");
    QCOMPARE(w().current_pdf, work);
    const QList<QStringList> rows = image_rows(work);
    QVERIFY(!rows.isEmpty());
    // The picture keeps the file's 300 × 120 pixels, whatever size it was given in the preview.
    QCOMPARE(rows[0][3], QString("300"));
    QCOMPARE(rows[0][4], QString("120"));
    if (image.endsWith(".jpg")) {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][8], QString("jpeg"));
        // The very bytes of the file, as qpdf reads the stream.
        QProcess raw;
        // Raw stream data comes without its filter being undone, and for a JPEG stream that is the
        // JPEG file itself. Column 10 gives the object number.
        raw.start("qpdf", {QString("--show-object=%1").arg(rows[0][10]), "--raw-stream-data", work});
        QVERIFY(raw.waitForFinished());
        QCOMPARE(raw.readAllStandardOutput(), bytes_of(file));
        return;
    }
    // The transparency travels as a soft mask: around the strokes the page shows through, its
    // rule and its blank paper alike.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1][2], QString("smask"));
    // Both pages are rendered at the dialog's scale, so that one pixel here is one pixel of
    // `stamped`.
    const QImage before = engine::Document::open(source).render_page(0, scale);
    const QImage after = engine::Document::open(work).render_page(0, scale);
    // The original strokes are brought to the exact size of the stamp. The ratio is ignored
    // because rounding the rectangle may have changed it by a fraction.
    const QImage strokes =
        signature_image().scaled(stamped.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int around = 0, unchanged = 0;
    for (int y = 0; y < stamped.height(); ++y)
        for (int x = 0; x < stamped.width(); ++x) {
            if (qAlpha(strokes.pixel(x, y)) > 0)
                continue;
            // Away from the strokes' antialiased edges.
            bool clear = true;
            // A pixel counts if the 7 × 7 square around it holds no ink. Neighbours outside the
            // picture count as clear, so its border is examined too.
            for (int dy = -3; dy <= 3 && clear; ++dy)
                for (int dx = -3; dx <= 3 && clear; ++dx)
                    clear = !strokes.valid(x + dx, y + dy) || qAlpha(strokes.pixel(x + dx, y + dy)) == 0;
            if (!clear)
                continue;
            const QPoint p = stamped.topLeft() + QPoint(x, y);
            ++around;
            // A difference below 8 grey levels is accepted as rendering noise.
            unchanged += std::abs(qGray(before.pixel(p)) - qGray(after.pixel(p))) < 8 ? 1 : 0;
        }
    // Enough pixels must have been examined for the share below to mean something. An opaque
    // background would hide the heading rule and lower that share.
    QVERIFY(around > 1000);
    QVERIFY(unchanged > around * 0.98);
}

void SignatureTest::second_signature_in_a_row() {
    open(document("twice.pdf", pages_of(1)));
    auto written = [](SignatureDialog& d) {
        d.mode->setCurrentText("Firma scritta");
        d.text->setText("Prima");
    };
    // An empty action is enough to queue an acceptance, which leaves the signature at its starting
    // place and size.
    when_signing(written, [](SignaturePlacementDialog&) {});
    w().sign_pdf();
    const QString work = w().temp_pdf("signed");
    QCOMPARE(w().current_pdf, work);
    QString read_from;
    when_signing([&](SignatureDialog& d) { d.file->setText(dir.filePath("firma.jpg")); },
                 [&](SignaturePlacementDialog& d) { d.sig->move(300, 500); });
    w().sign_pdf();
    // The second signature starts from the work file and ends in that same file, so the source is
    // replaced by its own result and both signatures must be in it.
    QCOMPARE(w().current_pdf, work);
    QCOMPARE(QProcess::execute("qpdf", {"--check", work}), 0);
    QCOMPARE(image_rows(work).size(), 3); // the written picture, its mask, the JPEG
    QVERIFY(QDir(w().temp_dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}

void SignatureTest::bad_input_data() {
    QTest::addColumn<QString>("case_name");
    QTest::newRow("not an image") << "not an image";
    QTest::newRow("missing file") << "missing file";
    QTest::newRow("damaged document") << "damaged document";
    QTest::newRow("work file cannot be written") << "work file";
}

void SignatureTest::bad_input() {
    QFETCH(QString, case_name);
    const QString path = document("bad.pdf", pages_of(2));
    // The document is opened while it is still good. Damage done to the file afterwards is met by
    // the signing and not by the opening.
    open(path);
    const QString text_file = dir.filePath("note.png");
    {
        QFile note(text_file);
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("solo testo, non un'immagine\n");
    }
    QString image = dir.filePath("firma.png");
    if (case_name == "not an image")
        image = text_file;
    else if (case_name == "missing file")
        image = dir.filePath("non_esiste.png");
    if (case_name == "damaged document") {
        QFile bad(path);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("%PDF-1.7\nrovinato\n");
    }
    double height = 0;
    bool empty_item = false;
    when_signing([&](SignatureDialog& d) { d.file->setText(image); },
                 [&](SignaturePlacementDialog& d) {
                     // A picture that cannot be loaded does not stop the dialog: it stays out of
                     // image mode with an empty text item, and this is noted before acceptance.
                     empty_item = !d.sig->image_mode() && d.sig->text().isEmpty();
                     d.accept();
                     height = d.pdf_h;
                 });
    // A folder standing at the work file's path makes the final write fail, after both dialogs
    // have been answered.
    if (case_name == "work file")
        QVERIFY(QDir().mkpath(w().temp_pdf("signed")));
    w().sign_pdf();
    const Shown box = prompt().boxes().last();
    QCOMPARE(box.kind, QString("critical"));
    QCOMPARE(box.title, QString("Errore firma"));
    // The beginning of the message is fixed; the details after it depend on the failure and are
    // not compared.
    QVERIFY(box.text.startsWith("Errore firma\n\nDettagli: "));
    QCOMPARE(w().current_pdf, path);
    QVERIFY(!w().dirty);
    QCOMPARE(w().viewer->page_count(), 2);
    // `rmdir` removes a folder only when it is empty, so this also shows that nothing was left
    // inside it. The path must then be free, as in the other cases.
    if (case_name == "work file")
        QVERIFY(QDir().rmdir(w().temp_pdf("signed")));
    QVERIFY(!QFile::exists(w().temp_pdf("signed")));
    if (case_name == "not an image" || case_name == "missing file") {
        QVERIFY(empty_item);
        // With no picture to take proportions from, acceptance keeps the starting height of 60.
        QCOMPARE(height, 60.0);
    }
    // If the error comes before the placement dialog is shown, its answer is still queued. It is
    // dropped so that it cannot reach a later test.
    prompt().dialogs.clear();
}

void SignatureTest::huge_image_stays_bounded() {
    // 10,000 × 10,000 pixels, grey, which compresses to a small file.
    const QString huge = dir.filePath("enorme.png");
    {
        QImage image(10000, 10000, QImage::Format_Grayscale8);
        image.fill(255);
        // A dark band over rows 4000 to 5999 gives the picture some content, while long runs of
        // equal pixels keep the file small.
        for (int y = 4000; y < 6000; ++y)
            std::fill_n(image.scanLine(y), 10000, uchar(20));
        QVERIFY(image.save(huge, "PNG", 9));
    }
    const QString path = document("huge.pdf", pages_of(1));
    SignaturePlacementDialog d({.pdf_path = path, .image_path = huge});
    QVERIFY(d.sig->image_mode());
    // The preview works from a copy of at most 4096 pixels a side, so moving the slider does not
    // scale the full 100 million pixels.
    QVERIFY(std::max(d.sig->original_pixmap.width(), d.sig->original_pixmap.height()) <= 4096);
    // The sizes go up and then down again, and the square shape is checked at each step, so an
    // error that built up from one size to the next would show.
    for (const int value : {40, 300, 700, 41}) {
        d.size_slider->setValue(value);
        QCOMPARE(d.size_slider->value(), std::min(value, d.size_slider->maximum()));
        // The width in pixels is the slider's value times the scale, cut to a whole number and
        // never below 40.
        QCOMPARE(d.sig->pixmap().width(), std::max(40, int(d.size_slider->value() * d.scale)));
        QVERIFY(d.sig->width() <= d.overlay->width());
        QCOMPARE(d.sig->pixmap().height(), d.sig->pixmap().width());
    }
    d.accept();
    // The picture is square, so its height in points must equal its width.
    QCOMPARE(d.pdf_h, d.pdf_w);

    // Signed through the window, the file itself goes in at its full size.
    open(path);
    when_signing([&](SignatureDialog& options) { options.file->setText(huge); },
                 [](SignaturePlacementDialog& placement) { placement.size_slider->setValue(100); });
    w().sign_pdf();
    QCOMPARE(w().current_pdf, w().temp_pdf("signed"));
    const QList<QStringList> rows = image_rows(w().current_pdf);
    QCOMPARE(rows.size(), 1);
    // The reduced copy serves the preview alone: the picture in the signed document still has its
    // 10,000 pixels of width, in a single row without a mask.
    QCOMPARE(rows[0][3], QString("10000"));
}

ZELKORA_WINDOW_TEST_MAIN(SignatureTest)
#include "test_signature.moc"
