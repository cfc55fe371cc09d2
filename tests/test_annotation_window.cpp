// The "Annotazioni" tools and the form on the page, driven through the window as a user does: each
// annotation kind dragged or clicked on an upright, a turned and a cropped page, the four kinds of
// field filled, flattening, an annotation another program made moved and deleted, and each change
// one undo step. What is written is read back with qpdf.

#include "app/app_settings.h"
#include "app/main_window.h"
#include "tests/support/form_pdf.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/reading_fixtures.h"
#include "tests/support/tool_run.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/annotation_layer.h"
#include "view/page_column.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

namespace {

// A 400 × 300 point page with one line of text, upright, turned a quarter clockwise or cropped to
// [50 40 350 260]; `extra` is appended to the page dictionary (its /Annots).
QByteArray text_page_pdf(const QString& sheet, const QByteArray& extra = {},
                         const QList<QByteArray>& more = {}) {
    const QByteArray content = "BT /F1 14 Tf 80 200 Td (Testo da marcare) Tj ET\n";
    const QByteArray turn = sheet == "girata" ? " /Rotate 90" : "";
    const QByteArray crop = sheet == "ritagliata" ? " /CropBox [50 40 350 260]" : "";
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300]" + turn + crop +
            " /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R" + extra + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    objects << more;
    return pdf_from_objects(objects);
}

// A point of PDF space as that page shows it, in points from its top-left corner.
QPointF shown_on(const QString& sheet, QPointF user) {
    if (sheet == "girata")
        return {user.y(), user.x()};
    if (sheet == "ritagliata")
        return {user.x() - 50, 260 - user.y()};
    return {user.x(), 300 - user.y()};
}

QPoint on_screen(const PDFViewer& viewer, const QPointF& place) {
    return viewer.page_origin(0) + (place * viewer.zoom()).toPoint();
}

void drag(PDFViewer* viewer, QPoint from, QPoint to) {
    QTest::mousePress(viewer->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(viewer->viewport(), (from + to) / 2);
    QTest::mouseMove(viewer->viewport(), to);
    QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, {}, to);
}

QList<double> numbers(const QJsonValue& value) {
    QList<double> out;
    for (const QJsonValue& n : value.toArray())
        out << n.toDouble();
    return out;
}

QRectF rect_of(const QJsonValue& value) {
    const QList<double> n = numbers(value);
    return n.size() == 4 ? QRectF(QPointF(n[0], n[1]), QPointF(n[2], n[3])).normalized() : QRectF();
}

// The annotations of page 1 but pop-ups, as qpdf reads them.
QList<QJsonObject> annotations_of(const QString& pdf) {
    const QpdfJson json(pdf);
    QList<QJsonObject> found;
    for (const QJsonValue& annot :
         json.resolve(json.object(json.pages().value(0)).value("/Annots")).toArray()) {
        const QJsonObject dict = json.resolve(annot).toObject();
        if (dict.value("/Subtype").toString() != "/Popup")
            found << dict;
    }
    return found;
}

bool has_appearance(const QString& pdf, const QJsonObject& annot) {
    const QpdfJson json(pdf);
    return json.resolve(annot.value("/AP")).toObject().contains("/N");
}

// How many pixels of `area` (points as page 1 is shown) poppler draws in the annotations' green.
int green_pixels(const QString& pdf, const QString& folder, const QRectF& area) {
    QDir().mkpath(folder);
    tool_output("pdftoppm", {"-png", "-r", "72", "-cropbox", "-singlefile", pdf, folder + "/page"});
    const QImage page(folder + "/page.png");
    int found = 0;
    const QRect pixels = area.toAlignedRect().adjusted(-2, -2, 2, 2) & page.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            found += c.green() > c.red() + 40 && c.green() > c.blue() + 40;
        }
    return found;
}

// A square another program drew: its own appearance, a blue frame.
const QByteArray FOREIGN_SQUARE =
    "<< /Type /Annot /Subtype /Square /Rect [100 100 160 140] /C [0 0 1] /P 3 0 R /AP << /N 7 0 R >> >>";
const QByteArray FOREIGN_LOOK =
    "<< /Type /XObject /Subtype /Form /BBox [100 100 160 140] /Length 32 >>\nstream\n"
    "0 0 1 RG 2 w 101 101 58 38 re S\nendstream";

} // namespace

class AnnotationWindowTest : public WindowTest {
    Q_OBJECT

    void open(const QString& name, const QByteArray& bytes) {
        open_written(*f, dir.path(), name, bytes);
        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->items(0) != nullptr, WORK_WAIT_MS);
    }

    // Waits for the edit the last gesture asked for to be current, a work file of `kind`.
    void wait_edit(const QString& kind, int steps) {
        QTRY_COMPARE_WITH_TIMEOUT(w().history().size(), steps + 1, WORK_WAIT_MS);
        QVERIFY(w().dirty);
        QVERIFY2(w().current_pdf.endsWith("work_" + kind + ".pdf"), qPrintable(w().current_pdf));
        QVERIFY2(prompt().boxes().isEmpty(), qPrintable(prompt().boxes().value(0).text));
    }

    void choose(const QString& entry) {
        QAction* action = menu_entry(w(), "Annotazioni", entry);
        QVERIFY2(action, qPrintable(entry));
        action->trigger();
    }

private slots:
    void kinds_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("subtype");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("undo");
        const QList<QStringList> kinds{
            {"Evidenzia", "/Highlight", "annotate-highlight", "Annulla evidenziazione"},
            {"Sottolinea", "/Underline", "annotate-underline", "Annulla sottolineatura"},
            {"Barra", "/StrikeOut", "annotate-strikeout", "Annulla barratura"},
            {"Nota", "/Text", "annotate-note", "Annulla nota"},
            {"Testo libero", "/FreeText", "annotate-freetext", "Annulla testo libero"},
            {"Disegno a mano libera", "/Ink", "annotate-ink", "Annulla disegno"},
            {"Rettangolo", "/Square", "annotate-square", "Annulla rettangolo"},
            {"Ellisse", "/Circle", "annotate-circle", "Annulla ellisse"},
            {"Freccia", "/Line", "annotate-arrow", "Annulla freccia"}};
        for (const QString sheet : {"diritta", "girata", "ritagliata"})
            for (const QStringList& k : kinds)
                QTest::addRow("%s %s", qPrintable(k[0]), qPrintable(sheet))
                    << sheet << k[0] << k[1] << k[2] << k[3];
    }

    // Each tool makes the standard annotation where the user dragged or clicked, with its
    // appearance, the author and the colour chosen; one undo step takes it back.
    void kinds() {
        QFETCH(QString, sheet);
        QFETCH(QString, entry);
        QFETCH(QString, subtype);
        QFETCH(QString, kind);
        QFETCH(QString, undo);
        open(sheet + ".pdf", text_page_pdf(sheet));
        PDFViewer* viewer = w().viewer;
        prompt().colors << QColor(0, 128, 0);
        choose("Colore…");
        choose(entry);
        QVERIFY(w().annotation_layer->mode() != view::AnnotationMode::None);

        // In PDF space: inside the first letter of the text to inside its last; a box below it.
        const QPointF text_from(81, 204), text_to(188, 204);
        const QPointF box_from(100, 80), box_to(180, 140);
        const bool marks = subtype == "/Highlight" || subtype == "/Underline" || subtype == "/StrikeOut";
        const bool asks = subtype == "/Text" || subtype == "/FreeText";
        if (asks) {
            prompt().texts << QString("Da rivedere");
            QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {},
                              on_screen(*viewer, shown_on(sheet, box_from)));
        } else if (marks) {
            drag(viewer, on_screen(*viewer, shown_on(sheet, text_from)),
                 on_screen(*viewer, shown_on(sheet, text_to)));
        } else {
            drag(viewer, on_screen(*viewer, shown_on(sheet, box_from)),
                 on_screen(*viewer, shown_on(sheet, box_to)));
        }
        wait_edit(kind, 1);
        if (asks)
            QCOMPARE(prompt().shown.last().title,
                     subtype == "/Text" ? QString("Nota") : QString("Testo libero"));

        const QList<QJsonObject> annots = annotations_of(w().current_pdf);
        QCOMPARE(annots.size(), 1);
        const QJsonObject a = annots[0];
        QCOMPARE(a.value("/Subtype").toString(), subtype);
        QVERIFY(has_appearance(w().current_pdf, a));
        QCOMPARE(a.value("/T").toString(), "u:" + MainWindow::annotation_author());
        const QList<double> colour = numbers(a.value("/C"));
        // A free text's colour is its text's, in its default appearance.
        if (subtype != "/FreeText")
            QVERIFY(colour.size() == 3 && std::abs(colour[1] - 128 / 255.0) < 0.01 && colour[0] < 0.01);
        const QRectF rect = rect_of(a.value("/Rect"));
        const QRectF dragged = QRectF(box_from, box_to).normalized();
        if (marks) {
            // One box over the line of text, from its first letter to its last.
            const QList<double> q = numbers(a.value("/QuadPoints"));
            QCOMPARE(q.size(), 8);
            QRectF quad;
            for (int i = 0; i < 8; i += 2)
                quad |= QRectF(QPointF(q[i], q[i + 1]), QSizeF(0.01, 0.01));
            QVERIFY2(quad.contains(text_from) && quad.contains(text_to), qPrintable(QString::number(q[0])));
        } else if (asks) {
            QCOMPARE(a.value("/Contents").toString(), QString("u:Da rivedere"));
            // Placed where the user clicked (the note's icon, the text's box from that corner).
            QVERIFY2(std::abs(rect.left() - box_from.x()) < 2 || std::abs(rect.top() - box_from.y()) < 2 ||
                         rect.adjusted(-2, -2, 2, 2).contains(box_from),
                     qPrintable(QString("%1 %2 %3 %4")
                                    .arg(rect.left())
                                    .arg(rect.top())
                                    .arg(rect.right())
                                    .arg(rect.bottom())));
        } else if (subtype == "/Ink") {
            const QJsonArray strokes = a.value("/InkList").toArray();
            QCOMPARE(strokes.size(), 1);
            const QList<double> points = numbers(strokes[0]);
            QVERIFY(points.size() >= 4);
            QVERIFY(std::abs(points[0] - box_from.x()) < 1.5 && std::abs(points[1] - box_from.y()) < 1.5);
        } else if (subtype == "/Line") {
            const QList<double> l = numbers(a.value("/L"));
            QCOMPARE(l.size(), 4);
            QVERIFY(std::abs(l[0] - box_from.x()) < 1.5 && std::abs(l[1] - box_from.y()) < 1.5);
            QVERIFY(std::abs(l[2] - box_to.x()) < 1.5 && std::abs(l[3] - box_to.y()) < 1.5);
        } else {
            QVERIFY2(std::abs(rect.center().x() - dragged.center().x()) < 2 &&
                         std::abs(rect.center().y() - dragged.center().y()) < 2 &&
                         std::abs(rect.width() - dragged.width()) < 4,
                     qPrintable(QString("%1 %2 %3 %4")
                                    .arg(rect.left())
                                    .arg(rect.top())
                                    .arg(rect.right())
                                    .arg(rect.bottom())));
        }

        // Poppler draws it there, in its colour.
        const QRectF drawn_area =
            marks  ? QRectF(shown_on(sheet, {80, 214}), shown_on(sheet, {190, 196})).normalized()
            : asks ? QRectF(shown_on(sheet, box_from), QSizeF(24, 24)).normalized()
                   : QRectF(shown_on(sheet, box_from), shown_on(sheet, box_to)).normalized();
        QVERIFY2(green_pixels(w().current_pdf, path("poppler"), drawn_area) > 10, qPrintable(sheet));

        QCOMPARE(visible_text(w().undo_action), undo);
        w().undo_action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w().dirty, WORK_WAIT_MS);
        QVERIFY(annotations_of(w().current_pdf).isEmpty());
        // Esc leaves the mode.
        viewer->setFocus();
        QTest::keyClick(viewer, Qt::Key_Escape);
        QCOMPARE(w().annotation_layer->mode(), view::AnnotationMode::None);
    }

    // Chosen over a text selection, "Evidenzia" marks it at once.
    void highlight_of_the_selection() {
        open("sel.pdf", text_page_pdf("diritta"));
        PDFViewer* viewer = w().viewer;
        viewer->select_text(0, shown_on("diritta", {81, 204}), shown_on("diritta", {188, 204}));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->selection_pending(), WORK_WAIT_MS);
        QVERIFY(!viewer->selected_text().isEmpty());
        choose("Evidenzia");
        wait_edit("annotate-highlight", 1);
        QCOMPARE(annotations_of(w().current_pdf).value(0).value("/Subtype").toString(),
                 QString("/Highlight"));
        QCOMPARE(w().annotation_layer->mode(), view::AnnotationMode::None);
    }

    // An annotation another program made is selected by a click, moved by a drag with its own
    // appearance kept, deleted with Canc; each an undo step.
    void foreign_annotation_moved_and_deleted() {
        open("altrui.pdf", text_page_pdf("diritta", " /Annots [6 0 R]", {FOREIGN_SQUARE, FOREIGN_LOOK}));
        PDFViewer* viewer = w().viewer;
        const QPoint inside = on_screen(*viewer, shown_on("diritta", {130, 120}));
        const QPoint further = on_screen(*viewer, shown_on("diritta", {150, 100}));
        drag(viewer, inside, further);
        QVERIFY(w().annotation_layer->selected().has_value());
        wait_edit("annotate-move", 1);
        QList<QJsonObject> annots = annotations_of(w().current_pdf);
        QCOMPARE(annots.size(), 1);
        const QRectF moved = rect_of(annots[0].value("/Rect"));
        QVERIFY2(std::abs(moved.left() - 120) < 1.5 && std::abs(moved.bottom() - 120) < 1.5,
                 qPrintable(QString("%1 %2").arg(moved.left()).arg(moved.bottom())));
        QVERIFY(has_appearance(w().current_pdf, annots[0]));
        QCOMPARE(visible_text(w().undo_action), QString("Annulla spostamento annotazione"));
        QVERIFY(w().annotation_layer->selected().has_value());

        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->items(0) != nullptr, WORK_WAIT_MS);
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {},
                          on_screen(*viewer, shown_on("diritta", {150, 100})));
        QVERIFY(w().annotation_layer->selected().has_value());
        QTest::keyClick(viewer, Qt::Key_Delete);
        wait_edit("annotate-delete", 2);
        QVERIFY(annotations_of(w().current_pdf).isEmpty());
        QCOMPARE(visible_text(w().undo_action), QString("Annulla eliminazione annotazione"));
        w().undo_action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(annotations_of(w().current_pdf).size(), 1, WORK_WAIT_MS);
        QVERIFY(!w().annotation_layer->selected().has_value());
    }

    // A double click on a note edits its text through the prompt.
    void note_text_edited() {
        // The author name kept in the settings goes with every new annotation.
        AppSettings().setValue("annotations/author", "Anna Bianchi");
        open("nota.pdf", text_page_pdf("diritta"));
        PDFViewer* viewer = w().viewer;
        choose("Nota");
        prompt().texts << QString("Prima");
        const QPoint at = on_screen(*viewer, shown_on("diritta", {100, 80}));
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
        wait_edit("annotate-note", 1);
        QTest::keyClick(viewer, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->items(0) &&
                                     !w().annotation_layer->items(0)->annotations.empty(),
                                 WORK_WAIT_MS);
        const QRectF icon = w().annotation_layer->items(0)->annotations[0].rect;
        const QPoint on_icon = on_screen(*viewer, icon.center());
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, on_icon);
        prompt().texts << QString("Dopo");
        QTest::mouseDClick(viewer->viewport(), Qt::LeftButton, {}, on_icon);
        wait_edit("annotate-text", 2);
        QCOMPARE(annotations_of(w().current_pdf).value(0).value("/Contents").toString(), QString("u:Dopo"));
        QCOMPARE(annotations_of(w().current_pdf).value(0).value("/T").toString(), QString("u:Anna Bianchi"));
        QCOMPARE(prompt().shown.last().title, QString("Nota"));
    }

    // The four kinds of field filled on the page, each an edit of its own, the limits honoured;
    // then flattened; each step undone.
    void form_filled_on_the_page() {
        const QString source = path("modulo.pdf");
        write_form_pdf(source);
        open_through_window(*f, source);
        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->items(0) != nullptr, WORK_WAIT_MS);
        PDFViewer* viewer = w().viewer;
        auto centre = [&](const QRect& box) { return on_screen(*viewer, QRectF(box).center()); };

        // A read-only field takes no editor.
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, on_screen(*viewer, QPointF(120, 267)));
        QVERIFY(!w().annotation_layer->field_editor());

        // Text: typed into a line editor, cut at /MaxLen, committed by Invio once.
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, centre(NOME_BOX));
        auto* line = qobject_cast<QLineEdit*>(w().annotation_layer->field_editor());
        QVERIFY(line);
        QTest::keyClicks(line, "Massimiliano Rossi");
        QTest::keyClick(line, Qt::Key_Return);
        wait_edit("form", 1);
        QVERIFY(QpdfJson(w().current_pdf).fields().contains("nome=Massimilia@1"));
        QCOMPARE(visible_text(w().undo_action), QString("Annulla compilazione"));

        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->items(0) != nullptr, WORK_WAIT_MS);
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, centre(PRIVACY_BOX));
        wait_edit("form", 2);
        QVERIFY2(QpdfJson(w().current_pdf).fields().contains("privacy=/Si@1"),
                 qPrintable(QpdfJson(w().current_pdf).fields().join(' ')));

        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->items(0) != nullptr, WORK_WAIT_MS);
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, centre(VERDE_BOX));
        wait_edit("form", 3);
        QVERIFY(QpdfJson(w().current_pdf).fields().join(' ').contains("colore=/Verde@1"));

        // A combo box over the field, chosen with the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->items(0) != nullptr, WORK_WAIT_MS);
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, centre(CITTA_BOX));
        auto* combo = qobject_cast<QComboBox*>(w().annotation_layer->field_editor());
        QVERIFY(combo);
        // Left without a choice, a field without a value stays without one.
        QCOMPARE(combo->currentText(), QString());
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, on_screen(*viewer, QPointF(300, 280)));
        QVERIFY(!w().annotation_layer->field_editor());
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, centre(CITTA_BOX));
        combo = qobject_cast<QComboBox*>(w().annotation_layer->field_editor());
        QVERIFY(combo);
        // The arrows only move the choice; Invio fills it in, once.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
            QTest::keyClick(combo, key);
        QCOMPARE(w().annotation_layer->field_editor(), combo);
        QCOMPARE(w().history().size(), 4);
        QTest::keyClick(combo, Qt::Key_Return);
        wait_edit("form", 4);
        QVERIFY2(QpdfJson(w().current_pdf).fields().contains("citta=Milano@1"),
                 qPrintable(QpdfJson(w().current_pdf).fields().join(' ')));

        choose("Appiattisci modulo");
        wait_edit("flatten", 5);
        QVERIFY(QpdfJson(w().current_pdf).fields().isEmpty());
        QVERIFY(annotations_of(w().current_pdf).isEmpty());
        QCOMPARE(visible_text(w().undo_action), QString("Annulla appiattimento modulo"));

        for (int step = 5; step > 0; --step)
            w().undo_action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w().dirty, WORK_WAIT_MS);
        QCOMPARE(w().current_pdf, source);
        QVERIFY(!QpdfJson(w().current_pdf).fields().join(' ').contains("Massimilia"));
    }

    // Tab commits the field and opens the next one; a form with scripts says once they do not run.
    void tab_moves_on_and_scripts_are_noted() {
        const QString source = path("script.pdf");
        write_form_pdf(source, false, true);
        open_through_window(*f, source);
        QTRY_VERIFY_WITH_TIMEOUT(w().annotation_layer->items(0) != nullptr, WORK_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(w().statusBar()->currentMessage().contains("JavaScript"), WORK_WAIT_MS);
        PDFViewer* viewer = w().viewer;
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {},
                          on_screen(*viewer, QRectF(NOME_BOX).center()));
        auto* line = qobject_cast<QLineEdit*>(w().annotation_layer->field_editor());
        QVERIFY(line);
        QTest::keyClicks(line, "Anna");
        QTest::keyClick(line, Qt::Key_Tab);
        wait_edit("form", 1);
        // The next field with an editor, the combo box, opens once the page is read again.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QComboBox*>(w().annotation_layer->field_editor()),
                                 WORK_WAIT_MS);
        QVERIFY(QpdfJson(w().current_pdf).fields().contains("nome=Anna@1"));
    }
};

ZELKORA_WINDOW_TEST_MAIN(AnnotationWindowTest)
#include "test_annotation_window.moc"
