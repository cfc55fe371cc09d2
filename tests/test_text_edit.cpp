// "✏️ Modifica PDF": the text boxes' sizing and dragging, the editor's add, delete, clear and page
// rules, the records it hands back, and the whole operation through the window's prompt.

#include "app/application.h"
#include "engine/document.h"
#include "overlay/drag_handling.h"
#include "overlay/draggable_text_box.h"
#include "overlay/multi_text_edit_dialog.h"
#include "overlay/text_raster.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_in_folder.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The cast to a reference throws std::bad_cast when the dialog on show is another one, so a step
// never works on the wrong type.
MultiTextEditDialog& editor(QDialog& dialog) {
    return dynamic_cast<MultiTextEditDialog&>(dialog);
}

// Page 0 keeps the page on show, as real page numbers start at 1. The page is set before
// add_text_box runs, so the new box lands on that page.
void add_box(MultiTextEditDialog& d, const QString& text, int page = 0) {
    if (page)
        d.page->setValue(page);
    d.text->setPlainText(text);
    d.add_text_box();
}

// The pattern is the ending that records_use_their_own_page_scale checks on each record's picture,
// so it finds the stamps an edit has left behind.
QStringList picture_files(const QString& folder) {
    return QDir(folder).entryList({"*_testo_zelkora.png"}, QDir::Files);
}

} // namespace

// The tests work at three levels. Some call a text box or the clamping function directly, some
// build the editor themselves and read its fields, and the rest go through the window: they queue
// the editor's steps with when_editing and then call simple_edit_pdf, which runs them. The queue
// must be filled first, because the dialog is answered from it during that call. All of them share
// the pictures folder, which has to be empty again after each test.
class TextEditTest : public WindowTest {
    Q_OBJECT
    // The pictures go to a temporary folder of this test's own, so leftovers are this test's.
    QTemporaryDir pictures_dir;

    QString document(const QString& name, const QList<PageSpec>& pages) {
        return write_pdf_in(dir.path(), name, pages);
    }
    // A failed comparison returns from this helper alone: the test is marked as failed, but its
    // caller goes on with the next line.
    void open(const QString& path) {
        open_through_window(*f, path);
        QCOMPARE(w().current_pdf, path);
    }
    // Queues the editor's answer: `steps` acts on it, then it is accepted.
    void when_editing(std::function<void(MultiTextEditDialog&)> steps, int answer = QDialog::Accepted) {
        // The steps are copied into the queue but run later, so what they capture by reference
        // must live until simple_edit_pdf returns. A failed check inside them ends the steps
        // early, and the answer is still given.
        prompt().dialogs << [steps, answer](QDialog& d) {
            steps(editor(d));
            return answer;
        };
    }

private slots:
    void initTestCase() {
        install_font_substitutions();
        // Qt takes its temporary folder from TMPDIR on Unix, so this has to be set before the
        // first picture is written. The value is in the encoding of file names, as the system
        // expects.
        qputenv("TMPDIR", QFile::encodeName(pictures_dir.path()));
    }
    // This slot takes the place of the base class's one, which therefore has to be called by hand.
    // The check runs after each test and each data row, so a test that asks for records itself
    // must delete their pictures.
    void cleanup() {
        WindowTest::cleanup();
        QVERIFY(picture_files(pictures_dir.path()).isEmpty());
    }

    void text_box_sizes_itself_data();
    void text_box_sizes_itself();
    void drag_clamp_data();
    void drag_clamp();
    void dragging_with_the_mouse();
    void form_and_defaults();
    void add_delete_and_clear();
    void boxes_of_other_pages_come_back();
    void records_use_their_own_page_scale();
    void applying_makes_the_work_file_current();
    void second_edit_in_a_row();
    void nothing_to_apply_and_cancel();
    void failures_keep_the_state_data();
    void failures_keep_the_state();
    void failed_page_change_stays_on_the_page();
};

void TextEditTest::text_box_sizes_itself_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("point_size");
    QTest::newRow("one word") << "Sì" << 12;
    QTest::newRow("long line") << "Una riga di testo decisamente più lunga del minimo" << 16;
    QTest::newRow("three lines") << "uno\ndue\ntre" << 30;
    // QLabel's default format recognises markup, so the tags are not measured as letters in the
    // reference label, and the box has to agree with that.
    QTest::newRow("markup") << "<b>Grassetto</b>" << 16;
}

void TextEditTest::text_box_sizes_itself() {
    QFETCH(QString, text);
    QFETCH(int, point_size);
    QFont font("Arial");
    font.setPointSize(point_size);
    DraggableTextBox box(text, font);
    // The label fitted to its contents, as the box does before growing.
    QLabel fitted(text);
    fitted.setFont(font);
    fitted.setWordWrap(true);
    fitted.setStyleSheet(box.styleSheet());
    // This comes last because the font, the wrapping and the style's padding and border all change
    // the size that adjustSize picks.
    fitted.adjustSize();
    // The margins are added before the minimum is applied: contents of 100 × 20 give 160 × 40, as
    // 120 and 34 are both too small, while 200 × 60 give 220 × 74.
    QCOMPARE(box.size(), QSize(std::max(160, fitted.width() + 20), std::max(40, fitted.height() + 14)));
    QVERIFY(box.width() >= 160 && box.height() >= 40);
    QVERIFY(box.wordWrap());
    QCOMPARE(box.cursor().shape(), Qt::OpenHandCursor);
    QCOMPARE(box.color_hex, QString("#111827"));
    QVERIFY(!box.white_bg);
    QCOMPARE(
        box.styleSheet(),
        QString("background:rgba(255,255,255,0); color:#111827; border:1px dashed #2563eb; padding:4px;"));
    // A box is not shown or placed by its constructor; whoever adds it to a page does both.
    QVERIFY(box.isHidden() && box.pos() == QPoint(0, 0));
}

void TextEditTest::drag_clamp_data() {
    QTest::addColumn<QPoint>("proposed");
    QTest::addColumn<QSize>("item");
    QTest::addColumn<QSize>("parent");
    QTest::addColumn<QPoint>("placed");
    const QSize page(760, 1075), box(229, 100);
    QTest::newRow("inside") << QPoint(300, 400) << box << page << QPoint(300, 400);
    // The largest x is the page's width less the box's: 760 - 229 = 531. In the next row the
    // largest y is 1075 - 100 = 975.
    QTest::newRow("right edge") << QPoint(600, 10) << box << page << QPoint(531, 10);
    QTest::newRow("bottom edge") << QPoint(10, 2000) << box << page << QPoint(10, 975);
    QTest::newRow("above and left") << QPoint(-50, -3) << box << page << QPoint(0, 0);
    // Here the largest x would be 760 - 900 = -140, below the smallest, 0. The left edge wins, so
    // the start of the box stays on the page; the next row asks the same of the top edge.
    QTest::newRow("wider than the page") << QPoint(120, 50) << QSize(900, 100) << page << QPoint(0, 50);
    QTest::newRow("taller than the page") << QPoint(40, 90) << QSize(100, 1200) << page << QPoint(40, 0);
}

void TextEditTest::drag_clamp() {
    QFETCH(QPoint, proposed);
    QFETCH(QSize, item);
    QFETCH(QSize, parent);
    QFETCH(QPoint, placed);
    QCOMPARE(overlay::clamp_to_parent(proposed, item, parent), placed);
}

void TextEditTest::dragging_with_the_mouse() {
    QWidget page;
    page.resize(760, 500);
    // The page owns the box and deletes it. As a child made before page.show(), the box is shown
    // together with the page and needs no show() of its own.
    auto* box = new DraggableTextBox("Trascinami", QFont("Arial"), "#111827", false, &page);
    box->move(100, 100);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // A right press starts nothing, and moves without a grab are ignored.
    QTest::mousePress(box, Qt::RightButton, {}, QPoint(10, 10));
    QVERIFY(!box->drag_pos);
    // The event is built by hand to fix its button state: no button is held, and the right press
    // before it has set no grab point, so the box must stay at (100, 100).
    QMouseEvent stray(QEvent::MouseMove, QPointF(50, 50), box->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                      Qt::NoButton, {});
    QApplication::sendEvent(box, &stray);
    QCOMPARE(box->pos(), QPoint(100, 100));
    QTest::mouseRelease(box, Qt::RightButton, {}, QPoint(10, 10));

    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 12));
    QCOMPARE(box->drag_pos, std::optional<QPoint>(QPoint(10, 12)));
    QCOMPARE(box->cursor().shape(), Qt::ClosedHandCursor);
    // The grab point stays under the pointer: 30 right and 40 down.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 52), box->mapToGlobal(QPointF(40, 52)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(box, &move);
    // The new place is the old one plus the pointer's offset from the grab point: 100 + 40 - 10 =
    // 130 across and 100 + 52 - 12 = 140 down.
    QCOMPARE(box->pos(), QPoint(130, 140));
    // Far past the corner: held inside the page.
    QMouseEvent away(QEvent::MouseMove, QPointF(2000, 2000), box->mapToGlobal(QPointF(2000, 2000)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(box, &away);
    // Unclamped, the left edge would be at 130 + 2000 - 10 = 2120. The limit depends on the box's
    // own size, which follows the font, so it is computed here and not written as a number.
    QCOMPARE(box->pos(), QPoint(760 - box->width(), 500 - box->height()));
    // A release of any button lets go.
    QTest::mouseRelease(box, Qt::MiddleButton, {}, QPoint(5, 5));
    QVERIFY(!box->drag_pos);
    QCOMPARE(box->cursor().shape(), Qt::OpenHandCursor);
}

void TextEditTest::form_and_defaults() {
    const QString path = document("form.pdf", pages_of(3));
    MultiTextEditDialog d(prompt(), path, 3);
    QCOMPARE(d.windowTitle(), QString("Modifica PDF - testi multipli"));
    // The dialog has a member called size, the point size's spin box, which hides QWidget::size().
    // The cast reaches the widget's own function.
    QCOMPARE(static_cast<QWidget&>(d).size(), QSize(1080, 820));
    QCOMPARE(d.text->placeholderText(), QString("Scrivi il testo da aggiungere al PDF..."));
    QCOMPARE(d.text->height(), 70);
    QCOMPARE(d.page->minimum(), 1);
    QCOMPARE(d.page->maximum(), 3);
    QCOMPARE(d.page->value(), 1);
    QCOMPARE(d.size->minimum(), 8);
    QCOMPARE(d.size->maximum(), 96);
    QCOMPARE(d.size->value(), 16);
    QCOMPARE(QStringList({d.bold->text(), d.italic->text(), d.underline->text()}),
             QStringList({"Grassetto", "Corsivo", "Sottolineato"}));
    QVERIFY(!d.bold->isChecked() && !d.italic->isChecked() && !d.underline->isChecked());
    QStringList colours;
    for (int i = 0; i < d.color->count(); ++i)
        colours << d.color->itemText(i);
    QCOMPARE(colours, QStringList({"Nero", "Blu", "Rosso", "Verde", "Grigio"}));
    QStringList hexes;
    // color_hex() answers for the current choice, so each entry is selected in turn; the first one
    // is then put back for the checks that follow.
    for (int i = 0; i < d.color->count(); ++i) {
        d.color->setCurrentIndex(i);
        hexes << d.color_hex();
    }
    QCOMPARE(hexes, QStringList({"#111827", "#1d4ed8", "#dc2626", "#15803d", "#4b5563"}));
    d.color->setCurrentIndex(0);
    QCOMPARE(d.white_bg->text(), QString("Sfondo bianco per coprire il testo sotto"));
    QVERIFY(!d.white_bg->isChecked());
    QCOMPARE(QStringList({d.add_btn->text(), d.delete_btn->text(), d.clear_btn->text()}),
             QStringList({"Aggiungi testo", "Elimina testo selezionato", "Svuota modifiche"}));
    QCOMPARE(d.buttons->button(QDialogButtonBox::Ok)->text(), QString("Applica modifiche"));
    QCOMPARE(d.buttons->button(QDialogButtonBox::Cancel)->text(), QString("Annulla"));

    // "Arial" is its installed substitute in the combo, the boxes and so the stamps.
    const QString arial = QFontInfo(QFont("Arial")).family();
    // The substitute's name can be checked only where Arial itself is not installed; elsewhere
    // QFontInfo may well report Arial.
    if (!QFontDatabase::families().contains("Arial"))
        QCOMPARE(arial, QString("Liberation Sans"));
    QCOMPARE(d.font_combo->currentFont().family(), arial);
    d.size->setValue(20);
    d.bold->setChecked(true);
    d.underline->setChecked(true);
    const QFont chosen = d.selected_font();
    QCOMPARE(chosen.pointSize(), 20);
    QVERIFY(chosen.bold() && !chosen.italic() && chosen.underline());
    QCOMPARE(QFontInfo(chosen).family(), arial);

    // The preview: page 1 760 pixels wide, centred with 20 pixels around it, in a scroll area.
    QCOMPARE(d.current_page, 0);
    // The height comes from the engine's own raster_size, so the test does not repeat its
    // rounding. Only the width is known in advance: 612 points at 760 / 612 pixels per point make
    // 760.
    const QSize rendered = engine::raster_size(QRectF(0, 0, 612, 792), 760.0 / 612.0);
    QCOMPARE(rendered.width(), 760);
    QCOMPARE(d.overlay->size(), rendered);
    QCOMPARE(d.scale, 760.0 / 612.0);
    QVERIFY(d.preview.scroll->widgetResizable());
    QCOMPARE(d.preview.scroll->widget(), d.preview.holder);
    QCOMPARE(d.preview.holder_layout->contentsMargins(), QMargins(20, 20, 20, 20));
    QCOMPARE(d.preview.holder_layout->alignment(), Qt::AlignCenter);
    QCOMPARE(d.preview.holder_layout->count(), 1);
    QCOMPARE(d.preview.holder_layout->itemAt(0)->widget(), d.overlay);
    // No text box has been added yet, so the label found is the page's picture. It must fill the
    // overlay at its own size, since a stretched picture would put the boxes' places out of step
    // with the scale.
    auto* background = d.overlay->findChild<QLabel*>();
    QVERIFY(background);
    QCOMPARE(background->geometry(), QRect(QPoint(0, 0), rendered));
    QCOMPARE(background->pixmap().size(), rendered);
}

void TextEditTest::add_delete_and_clear() {
    open(document("rules.pdf", pages_of(3)));
    // The dialog is rejected at the end, so these steps try the editor's rules without writing a
    // work file.
    when_editing(
        [&](MultiTextEditDialog& d) {
            // Blanks and line breaks only count as empty.
            add_box(d, "  \n\t \n ");
            QVERIFY(d.items.isEmpty());
            add_box(d, "  primo\nsu due righe  ");
            QCOMPARE(d.items.size(), 1);
            // Blanks are trimmed at both ends, while the line break inside the text is kept.
            QCOMPARE(d.items[0].box->text_value, QString("primo\nsu due righe"));
            QCOMPARE(d.items[0].box->pos(), QPoint(80, 80));
            QVERIFY(d.items[0].box->isHidden() == false);
            QVERIFY(d.text->toPlainText().isEmpty());
            d.color->setCurrentText("Rosso");
            d.white_bg->setChecked(true);
            add_box(d, "secondo");
            QCOMPARE(d.items[1].box->color_hex, QString("#dc2626"));
            QVERIFY(d.items[1].box->white_bg);
            // Choices stay for the next box.
            QCOMPARE(d.color->currentText(), QString("Rosso"));
            QVERIFY(d.white_bg->isChecked());
            add_box(d, "su pagina 3", 3);
            // The spin box counts pages from 1 and current_page from 0, so page 3 is index 2.
            QCOMPARE(d.current_page, 2);

            // Page 2 has none, though other pages do.
            d.page->setValue(2);
            // Three boxes exist, two on page 1 and one on page 3. Deleting looks at the page on
            // show, so nothing goes and a message is given instead.
            d.delete_selected();
            QCOMPARE(d.items.size(), 3);
            // Page 1: the most recently added goes first.
            d.page->setValue(1);
            // The choice is the last box added to this page, not the last in the list: items[2]
            // belongs to page 3, so items[1], "secondo", is taken.
            QCOMPARE(d.selected_box(), d.items[1].box);
            d.delete_selected();
            QCOMPARE(d.items.size(), 2);
            QCOMPARE(d.items[0].box->text_value, QString("primo\nsu due righe"));

            // No keeps every box, Yes drops them all.
            d.clear_items();
            QCOMPARE(d.items.size(), 2);
            d.clear_items();
            QVERIFY(d.items.isEmpty());
            d.clear_items(); // nothing left: nothing asked
        },
        QDialog::Rejected);
    // These answer the two questions of clear_items in order. They are queued before the call
    // because the steps run inside simple_edit_pdf.
    prompt().answers << false << true;
    w().simple_edit_pdf();
    // mid(1) leaves out the entry recorded before the editor came up. The full list is compared,
    // so a third question from the last clear_items, on an empty list, would fail here.
    QCOMPARE(prompt().shown.mid(1),
             (QList<Shown>{
                 {"dialog", "Modifica PDF - testi multipli", ""},
                 {"warning", "Testo mancante", "Scrivi il testo da inserire nel PDF."},
                 {"information", "Nessun testo", "Non ci sono testi da eliminare su questa pagina."},
                 {"question", "Svuota modifiche", "Vuoi eliminare tutti i testi inseriti?"},
                 {"question", "Svuota modifiche", "Vuoi eliminare tutti i testi inseriti?"},
             }));
    QVERIFY(!w().dirty);
}

void TextEditTest::boxes_of_other_pages_come_back() {
    const QString path = document("pages.pdf", pages_of(3));
    MultiTextEditDialog d(prompt(), path, 3);
    add_box(d, "pagina due", 2);
    DraggableTextBox* box = d.items[0].box;
    box->move(200, 300);
    d.page->setValue(1);
    QCOMPARE(d.current_page, 0);
    QVERIFY(box->isHidden());
    // A hidden box is still a child of the overlay on show, whichever page it belongs to. Its page
    // decides whether it is visible, not whether it is kept.
    QCOMPARE(box->parentWidget(), d.overlay);
    d.page->setValue(2);
    QVERIFY(!box->isHidden());
    QCOMPARE(box->pos(), QPoint(200, 300));
    QCOMPARE(d.preview.holder_layout->count(), 1);
    QCOMPARE(d.preview.holder_layout->itemAt(0)->widget(), d.overlay);
    // Later boxes lie above earlier ones.
    add_box(d, "sopra");
    // Qt draws sibling widgets in the order of their parent's children, so the last child lies on
    // top.
    QCOMPARE(d.overlay->children().last(), d.items[1].box);
    d.page->setValue(3);
    d.page->setValue(2);
    // Turning pages must keep that order: if the boxes were put back in another one, "sopra" could
    // end up below the earlier box.
    QCOMPARE(d.overlay->children().last(), d.items[1].box);
}

void TextEditTest::records_use_their_own_page_scale() {
    // 380 points wide: scale 2.0; 760 points: scale 1.0; 190 points: scale 4.0.
    const QString path = document("widths.pdf", {PageSpec{380, 500}, PageSpec{760, 500}, PageSpec{190, 300}});
    MultiTextEditDialog d(prompt(), path, 3);
    // The preview is 760 pixels wide for any page, so the scale is 760 divided by the page's width
    // in points: 760 / 380 = 2.0.
    QCOMPARE(d.scale, 2.0);
    add_box(d, "A");
    add_box(d, "B", 2);
    QCOMPARE(d.scale, 1.0);
    add_box(d, "C", 3);
    d.items[2].box->move(100, 60);
    // Page 1 has scale 2.0. If the records used the scale on show, the box on page 3 would come
    // out at (50, 30) and not at (25, 15).
    d.page->setValue(1); // whichever page is on show
    const QList<Modification> records = d.modifications();
    QCOMPARE(records.size(), 3);
    const QList<double> scales{2.0, 1.0, 4.0};
    for (int i = 0; i < 3; ++i) {
        const Modification& r = records[i];
        const DraggableTextBox* box = d.items[i].box;
        QCOMPARE(r.page, i);
        QCOMPARE(r.x, box->x() / scales[i]);
        QCOMPARE(r.y, box->y() / scales[i]);
        QCOMPARE(r.w, box->width() / scales[i]);
        QCOMPARE(r.h, box->height() / scales[i]);
        QVERIFY(r.png.endsWith("_testo_zelkora.png"));
        // Three pixels per preview pixel; the size in points is unchanged by it.
        const QImage picture(r.png);
        // A box of 160 × 40 preview pixels gives a picture of 480 × 120, while its record still
        // has the size in points, 80 × 20 at scale 2.0.
        QCOMPARE(picture.size(), box->size() * 3);
        QVERIFY(picture.hasAlphaChannel());
        // Pixel (1, 1) lies inside the box's first preview pixel, where the screen shows its
        // border. It must be transparent, as the dashed frame is a help for editing and no part of
        // the stamp.
        QCOMPARE(qAlpha(picture.pixel(1, 1)), 0);
        // modifications() leaves its pictures to the caller, so they are deleted here; cleanup()
        // would otherwise find them.
        QFile::remove(r.png);
    }
    // New boxes start at (80, 80) in preview pixels, which is 80 / 2.0 = 40 points on page 1.
    QCOMPARE(records[0].x, 40.0);
    QCOMPARE(records[0].y, 40.0);
    // The box on page 3 was moved to (100, 60), and its scale is 4.0: 100 / 4 = 25 and 60 / 4 =
    // 15.
    QCOMPARE(records[2].x, 25.0);
    QCOMPARE(records[2].y, 15.0);
}

void TextEditTest::applying_makes_the_work_file_current() {
    const QString path = document("apply.pdf", pages_of(2));
    open(path);
    const QByteArray original = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    when_editing([&](MultiTextEditDialog& d) {
        add_box(d, "Timbro uno");
        add_box(d, "Timbro due", 2);
    });
    w().simple_edit_pdf();
    const QString work = w().temp_pdf("edited");
    // After an edit the window shows the work file, while original_pdf goes on naming the file the
    // user opened. Both have to be right: the first is what the next edit reads.
    QCOMPARE(w().current_pdf, work);
    QCOMPARE(w().original_pdf, path);
    QVERIFY(w().dirty);
    QVERIFY(w().status->text().endsWith(" — modificato"));
    QVERIFY(w().status->text().startsWith("Aperto: work_edited.pdf — 2 pagine"));
    QCOMPARE(prompt().boxes().last(),
             (Shown{"information", "Modifiche applicate",
                    "Tutti i testi inseriti sono stati applicati al PDF. Ora puoi salvare il documento."}));
    // The user's file is untouched; the work file is sound for an independent reader.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);
    // qpdf ends with 0 when it finds neither errors nor warnings. QProcess::execute gives a
    // negative number if the program cannot be started, so a machine without qpdf fails here too.
    QCOMPARE(QProcess::execute("qpdf", {"--check", work}), 0);
    // Each page got one picture three times as dense as the preview.
    QProcess images;
    images.start("pdfimages", {"-list", work});
    QVERIFY(images.waitForFinished());
    // pdfimages prints two heading lines before its table, and mid(2) drops them. In the rows,
    // simplified() turns the padding into single blanks, leaving the page, the image number and
    // the type in front.
    const QStringList rows = QString(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(rows.size(), 2 + 2); // each picture and its transparency mask
    QVERIFY(rows[0].simplified().startsWith("1 0 image"));
    QVERIFY(rows[1].simplified().startsWith("1 1 smask"));
    QVERIFY(rows[2].simplified().startsWith("2 2 image"));
}

void TextEditTest::second_edit_in_a_row() {
    open(document("twice.pdf", pages_of(1)));
    when_editing([&](MultiTextEditDialog& d) { add_box(d, "Prima"); });
    w().simple_edit_pdf();
    const QString work = w().temp_pdf("edited");
    QCOMPARE(w().current_pdf, work);
    when_editing([&](MultiTextEditDialog& d) {
        // The second edit reads the very file it is going to replace, so the new result must not
        // damage its source while it is being written.
        QCOMPARE(d.pdf_path, work);
        add_box(d, "Seconda");
        d.items[0].box->move(80, 300);
    });
    w().simple_edit_pdf();
    QCOMPARE(w().current_pdf, work);
    QCOMPARE(prompt().boxes().last().title, QString("Modifiche applicate"));
    QCOMPARE(QProcess::execute("qpdf", {"--check", work}), 0);
    QProcess images;
    images.start("pdfimages", {"-list", work});
    QVERIFY(images.waitForFinished());
    // One mask for each stamp: the picture of the first edit is still there after the second.
    QCOMPARE(QString(images.readAllStandardOutput()).count(" smask "), 2);
    // Hidden files are listed as well, so a partial file whose name starts with a dot would be
    // found.
    QVERIFY(QDir(w().temp_dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}

void TextEditTest::nothing_to_apply_and_cancel() {
    // No document is open and no dialog is queued: the warning has to come before any editor is
    // made.
    w().simple_edit_pdf();
    QCOMPARE(prompt().boxes(), (QList<Shown>{{"warning", "PDF richiesto", "Apri prima un PDF."}}));

    open(document("nothing.pdf", pages_of(1)));
    // The dialog is accepted without a box, which gives a message and no work file. That is
    // different from cancelling, which says nothing at all.
    when_editing([](MultiTextEditDialog&) {});
    w().simple_edit_pdf();
    QCOMPARE(prompt().boxes().last(),
             (Shown{"information", "Nessuna modifica", "Non hai inserito nessun testo nel PDF."}));
    QVERIFY(!QFile::exists(w().temp_pdf("edited")));

    when_editing([](MultiTextEditDialog& d) { add_box(d, "annullato"); }, QDialog::Rejected);
    const int boxes = prompt().boxes().size();
    w().simple_edit_pdf();
    // The count is the same as before the call, so cancelling with a box on the page shows no
    // message.
    QCOMPARE(prompt().boxes().size(), boxes);
    QVERIFY(!QFile::exists(w().temp_pdf("edited")));
    QVERIFY(!w().dirty);
}

void TextEditTest::failures_keep_the_state_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("document deleted after opening") << "deleted";
    QTest::newRow("document damaged after opening") << "damaged";
    QTest::newRow("work file cannot be written") << "work file";
    QTest::newRow("temporary folder cannot be written") << "temporary folder";
}

void TextEditTest::failures_keep_the_state() {
    QFETCH(QString, failure);
    const QString path = document("fragile.pdf", pages_of(2));
    open(path);
    // A previous edit's work file, which a failure must leave as it was.
    when_editing([&](MultiTextEditDialog& d) { add_box(d, "prima"); });
    w().simple_edit_pdf();
    const QString work = w().temp_pdf("edited");
    QFile previous(work);
    QVERIFY(previous.open(QIODevice::ReadOnly));
    const QByteArray before = previous.readAll();
    previous.close();
    const QString status = w().status->text();
    const int shown = prompt().boxes().size();

    // The damage is done while the editor is open, after it has read the document and before its
    // answer is given, so the failure falls in the applying step. The box is added first, when
    // nothing is wrong yet.
    when_editing([&](MultiTextEditDialog& d) {
        add_box(d, "poi fallisce");
        if (failure == "deleted" || failure == "damaged") {
            QVERIFY(QFile::remove(work));
            if (failure == "damaged") {
                QFile bad(work);
                QVERIFY(bad.open(QIODevice::WriteOnly));
                bad.write("%PDF-1.7\nnon un PDF\n");
            }
        } else if (failure == "work file") {
            // A folder where the work file should go.
            QVERIFY(QFile::remove(work));
            // A folder of the work file's name cannot be replaced by a file, so the result has
            // nowhere to go.
            QVERIFY(QDir().mkpath(work));
        } else {
            // A file where the temporary folder should be.
            QFile plain(dir.filePath("not_a_folder"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            // No file can be created below a path that is a plain file, so writing the picture
            // fails before the work file is touched.
            qputenv("TMPDIR", QFile::encodeName(plain.fileName()));
        }
    });
    w().simple_edit_pdf();
    // TMPDIR is put back before the checks, because a failed check leaves the function at once and
    // the later tests need the folder.
    qputenv("TMPDIR", QFile::encodeName(pictures_dir.path()));

    // Exactly one more box: a failure is reported once, and no message of success follows it.
    QCOMPARE(prompt().boxes().size(), shown + 1);
    const Shown box = prompt().boxes().last();
    QCOMPARE(box.kind, QString("critical"));
    QCOMPARE(box.title, QString("Errore modifica PDF"));
    QVERIFY(box.text.startsWith("Errore modifica PDF\n\nDettagli: "));
    QCOMPARE(w().current_pdf, work);
    QCOMPARE(w().original_pdf, path);
    QVERIFY(w().dirty);
    QCOMPARE(w().status->text(), status);
    QCOMPARE(w().viewer->page_count(), 2);
    // In the other rows the steps themselves removed or replaced the work file, so its bytes can
    // be compared only here.
    if (failure == "temporary folder") {
        QFile again(work);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), before);
    }
    // rmdir removes only an empty folder, so this also shows that the failed edit left nothing
    // inside it.
    if (failure == "work file")
        QVERIFY(QDir().rmdir(work));
}

void TextEditTest::failed_page_change_stays_on_the_page() {
    const QString path = document("vanishing.pdf", pages_of(3));
    open(path);
    when_editing([&](MultiTextEditDialog& d) {
        add_box(d, "resta");
        QWidget* overlay = d.overlay;
        QVERIFY(QFile::remove(path));
        d.page->setValue(2);
        // The spin box goes back to the page that is still on show, so its number and the preview
        // agree after the failure.
        QCOMPARE(d.page->value(), 1);
        QCOMPARE(d.current_page, 0);
        // The same overlay object must remain: the old page may be taken down only once the new
        // one has been rendered, or the box would lose its page.
        QCOMPARE(d.overlay, overlay);
        QVERIFY(d.items[0].box->isHidden() == false);
        // Adding on another page fails the same way, and adds nothing.
        {
            // With its signals blocked the spin box says 3 while page 1 stays on show.
            // add_text_box then has to change the page itself, and so meets the missing file on
            // its own path.
            const QSignalBlocker quiet(d.page);
            d.page->setValue(3);
        }
        add_box(d, "altrove");
        QCOMPARE(d.items.size(), 1);
        // The document is written again before the dialog is accepted, because applying the stamps
        // reads it.
        write_pdf(path, pages_of(3));
    });
    w().simple_edit_pdf();
    QList<Shown> errors;
    for (const Shown& box : prompt().boxes())
        if (box.kind == "critical")
            errors << box;
    // One error comes from turning to page 2 and one from adding on page 3. Setting the spin box
    // back to 1 must not start another page change, which would report a third.
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors[0].title, QString("Errore modifica PDF"));
    // Once the document is back, applying works.
    QCOMPARE(prompt().boxes().last().title, QString("Modifiche applicate"));
}

ZELKORA_WINDOW_TEST_MAIN(TextEditTest)
#include "test_text_edit.moc"
