// Annotations added, listed, moved and deleted through the engine, on an upright, a turned and a
// cropped page, each saved and read back by qpdf (subtype, rectangle, quad points, ink, text,
// appearance) and drawn by poppler where the user put it.

#include "engine/annotations.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/flatten.h"
#include "engine/save.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/page_tree_pdf.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/raw_pdf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The three pages: 400 × 300 points upright, the same turned a quarter clockwise, and one cropped
// to the box from (50, 40) to (350, 260).
struct Sheet {
    QString name;
    std::optional<int> rotate;
    QByteArray crop; // "x0 y0 x1 y1"
    QRectF box{0, 0, 400, 300};
};

Sheet sheet_named(const QString& name) {
    if (name == "girata")
        return {name, 90, {}, {0, 0, 400, 300}};
    if (name == "ritagliata")
        return {name, std::nullopt, "50 40 350 260", {50, 40, 300, 220}};
    return {name, std::nullopt, {}, {0, 0, 400, 300}};
}

// A point as the page is shown mapped to the page's own space, worked out here without the engine.
QPointF to_user(const Sheet& sheet, QPointF shown) {
    const QRectF& c = sheet.box;
    if (sheet.rotate == 90)
        return {c.left() + shown.y(), c.top() + shown.x()};
    return {c.left() + shown.x(), c.top() + c.height() - shown.y()};
}

QRectF user_rect(const Sheet& sheet, const QRectF& shown) {
    return QRectF(to_user(sheet, shown.topLeft()), to_user(sheet, shown.bottomRight())).normalized();
}

QString write_sheet(const QString& folder, const Sheet& sheet) {
    const QString path = folder + "/" + sheet.name + ".pdf";
    write_page_tree_pdf(path, {TreePage{400, 300, sheet.rotate, {}, sheet.crop}});
    return path;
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

bool near_point(QPointF a, QPointF b, double tolerance = 0.5) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// The box of the pixels poppler draws that are not white, page 1 at one pixel per point.
QRect drawn_box(const QString& pdf, const QString& folder) {
    // As the page is shown: its crop box, turned.
    QDir().mkpath(folder);
    tool_output("pdftoppm", {"-png", "-r", "72", "-cropbox", "-singlefile", pdf, folder + "/page"});
    const QImage page(folder + "/page.png");
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (!near(page.pixelColor(x, y), Qt::white, 24))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The one annotation of page 1 as qpdf reads it.
QJsonObject only_annotation(const QpdfJson& json) {
    const QJsonArray annots = json.resolve(json.object(json.pages().value(0)).value("/Annots")).toArray();
    for (const QJsonValue& annot : annots) {
        const QJsonObject dict = json.resolve(annot).toObject();
        if (dict.value("/Subtype").toString() != "/Popup")
            return dict;
    }
    return {};
}

const QRectF DRAGGED(60, 50, 100, 60); // where the user dragged, as the page is shown

} // namespace

class AnnotationsTest : public QObject {
    Q_OBJECT

private slots:
    void kinds_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("subtype");
        const QList<std::pair<engine::AnnotationKind, QString>> kinds{
            {engine::AnnotationKind::Highlight, "/Highlight"},
            {engine::AnnotationKind::Underline, "/Underline"},
            {engine::AnnotationKind::StrikeOut, "/StrikeOut"},
            {engine::AnnotationKind::Note, "/Text"},
            {engine::AnnotationKind::FreeText, "/FreeText"},
            {engine::AnnotationKind::Ink, "/Ink"},
            {engine::AnnotationKind::Square, "/Square"},
            {engine::AnnotationKind::Circle, "/Circle"},
            {engine::AnnotationKind::Arrow, "/Line"}};
        for (const QString sheet : {"diritta", "girata", "ritagliata"})
            for (const auto& [kind, subtype] : kinds)
                QTest::addRow("%s %s", qPrintable(subtype.mid(1)), qPrintable(sheet))
                    << sheet << int(kind) << subtype;
    }

    // Each kind lands where it was dragged, is the standard annotation other readers know, carries
    // its appearance, and poppler draws it there.
    void kinds() {
        QFETCH(QString, sheet);
        QFETCH(int, kind);
        QFETCH(QString, subtype);
        const Sheet s = sheet_named(sheet);
        QTemporaryDir dir;
        const QString source = write_sheet(dir.path(), s);
        const QString target = dir.filePath("annotata.pdf");

        engine::NewAnnotation a;
        a.kind = engine::AnnotationKind(kind);
        a.page = 0;
        a.lines = {DRAGGED};
        a.rect = DRAGGED;
        a.at = DRAGGED.topLeft();
        a.strokes = {{DRAGGED.topLeft(), DRAGGED.center(), DRAGGED.bottomRight()}};
        a.line = QLineF(DRAGGED.topLeft(), DRAGGED.bottomRight());
        a.text = "Nota è qui";
        a.author = "Anna";
        {
            engine::Document doc = engine::Document::open(source);
            QCOMPARE(engine::add_annotation(doc, a), 0);
            engine::save_document(doc, target);
        }

        const QpdfJson json(target);
        const QJsonObject annot = only_annotation(json);
        QCOMPARE(annot.value("/Subtype").toString(), subtype);
        QVERIFY(json.resolve(annot.value("/AP")).toObject().contains("/N"));
        QCOMPARE(annot.value("/T").toString(), QString("u:Anna"));
        // A note's icon is drawn upright from its rectangle's upper-left corner in the page's space.
        const QPointF corner = to_user(s, DRAGGED.topLeft());
        const QRectF expected = a.kind == engine::AnnotationKind::Note
                                    ? QRectF(corner.x(), corner.y() - 20, 20, 20)
                                    : user_rect(s, DRAGGED);
        const bool markup = a.kind == engine::AnnotationKind::Highlight ||
                            a.kind == engine::AnnotationKind::Underline ||
                            a.kind == engine::AnnotationKind::StrikeOut;
        const QStringList expected_words = a.kind == engine::AnnotationKind::Note
                                               ? QStringList{"Text", "Popup"}
                                               : QStringList{subtype.mid(1)};
        QCOMPARE(json.annotations(0), expected_words);
        const QRectF rect = rect_of(annot.value("/Rect"));
        // MuPDF's rectangle takes in line widths and arrowheads, a few points at most.
        QVERIFY2(
            rect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(expected.adjusted(2, 2, -2, -2)),
            qPrintable(
                QString("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
        // A markup's rectangle also takes in the rounded ends MuPDF gives a line of text.
        const double margin = markup ? 12 + DRAGGED.height() / 4 : 12;
        QVERIFY2(
            expected.adjusted(-margin, -margin, margin, margin).contains(rect),
            qPrintable(
                QString("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
        if (markup) {
            const QList<double> q = numbers(annot.value("/QuadPoints"));
            QCOMPARE(q.size(), 8);
            // Upper left, upper right, lower left, lower right of the line as the reader sees it.
            QVERIFY(near_point({q[0], q[1]}, to_user(s, DRAGGED.topLeft())));
            QVERIFY(near_point({q[2], q[3]}, to_user(s, DRAGGED.topRight())));
            QVERIFY(near_point({q[4], q[5]}, to_user(s, DRAGGED.bottomLeft())));
            QVERIFY(near_point({q[6], q[7]}, to_user(s, DRAGGED.bottomRight())));
        }
        if (a.kind == engine::AnnotationKind::Ink) {
            const QJsonArray strokes = json.resolve(annot.value("/InkList")).toArray();
            QCOMPARE(strokes.size(), 1);
            const QList<double> p = numbers(json.resolve(strokes.at(0)));
            QCOMPARE(p.size(), 6);
            QVERIFY(near_point({p[4], p[5]}, to_user(s, DRAGGED.bottomRight())));
        }
        if (a.kind == engine::AnnotationKind::Arrow) {
            const QList<double> l = numbers(annot.value("/L"));
            QCOMPARE(l.size(), 4);
            QVERIFY(near_point({l[2], l[3]}, to_user(s, DRAGGED.bottomRight())));
            QCOMPARE(json.resolve(annot.value("/LE")).toArray().at(1).toString(), QString("/OpenArrow"));
        }
        if (a.kind == engine::AnnotationKind::Note || a.kind == engine::AnnotationKind::FreeText)
            QCOMPARE(annot.value("/Contents").toString(), QString("u:Nota è qui"));

        // Poppler draws it inside the dragged box (the note: its icon at the point).
        const QRect drawn = drawn_box(target, dir.filePath("png"));
        QVERIFY(!drawn.isEmpty());
        const QRectF shown =
            a.kind == engine::AnnotationKind::Note ? QRectF(DRAGGED.topLeft(), QSizeF(20, 20)) : DRAGGED;
        const double side = markup ? 8 + DRAGGED.height() / 4 : 8; // a highlight's rounded ends
        QVERIFY2(
            shown.adjusted(-side, -8, side, 8).contains(QRectF(drawn)),
            qPrintable(
                QString("%1,%2 %3x%4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
    }

    // The list gives what the window hit-tests; a move shifts the rectangle and the points the
    // annotation carries, on a turned page as the user moved it; a deletion removes one alone.
    void list_move_delete() {
        const Sheet s = sheet_named("girata");
        QTemporaryDir dir;
        const QString source = write_sheet(dir.path(), s);
        const QString target = dir.filePath("mossa.pdf");
        {
            engine::Document doc = engine::Document::open(source);
            engine::NewAnnotation mark;
            mark.kind = engine::AnnotationKind::Highlight;
            mark.lines = {DRAGGED};
            mark.text = "evidenziato";
            engine::add_annotation(doc, mark);
            engine::NewAnnotation ink;
            ink.kind = engine::AnnotationKind::Ink;
            ink.strokes = {{QPointF(200, 150), QPointF(240, 180)}};
            QCOMPARE(engine::add_annotation(doc, ink), 1);

            const std::vector<engine::AnnotationInfo> listed = engine::page_annotations(doc, 0);
            QCOMPARE(int(listed.size()), 2);
            QCOMPARE(listed[0].kind, engine::AnnotationKind::Highlight);
            QCOMPARE(listed[0].contents, QString("evidenziato"));
            QVERIFY(listed[0].rect.adjusted(-1, -1, 1, 1).contains(DRAGGED));
            QCOMPARE(listed[1].kind, engine::AnnotationKind::Ink);
            QVERIFY(listed[1].rect.contains(QPointF(220, 165)));

            engine::move_annotation(doc, 0, 1, QPointF(-100, -100));
            engine::delete_annotation(doc, 0, 0);
            QVERIFY_THROWS_EXCEPTION(engine::Error, engine::delete_annotation(doc, 0, 5));
            // A note goes with its pop-up window.
            engine::NewAnnotation note;
            note.kind = engine::AnnotationKind::Note;
            note.at = QPointF(300, 20);
            const int number = engine::add_annotation(doc, note);
            QCOMPARE(int(engine::page_annotations(doc, 0).size()), 2);
            engine::delete_annotation(doc, 0, number);
            engine::save_document(doc, target);
        }
        const QpdfJson json(target);
        QCOMPARE(json.annotations(0), QStringList{"Ink"});
        const QJsonObject annot = only_annotation(json);
        const QList<double> p = numbers(json.resolve(json.resolve(annot.value("/InkList")).toArray().at(0)));
        QVERIFY(near_point({p[0], p[1]}, to_user(s, QPointF(100, 50))));
        QVERIFY(near_point({p[2], p[3]}, to_user(s, QPointF(140, 80))));
        QVERIFY(rect_of(annot.value("/Rect"))
                    .contains(user_rect(s, QRectF(100, 50, 40, 30)).adjusted(1, 1, -1, -1)));
        const QRect drawn = drawn_box(target, dir.filePath("png"));
        QVERIFY(QRectF(90, 40, 60, 50).contains(QRectF(drawn)));
    }

    // Flattened, the annotations are page content that looks as they did, a turned note's icon
    // upright where it was, and no annotation is left.
    void flatten_data() {
        QTest::addColumn<QString>("sheet");
        for (const QString sheet : {"diritta", "girata", "ritagliata"})
            QTest::addRow("%s", qPrintable(sheet)) << sheet;
    }
    void flatten() {
        QFETCH(QString, sheet);
        const Sheet s = sheet_named(sheet);
        QTemporaryDir dir;
        const QString source = write_sheet(dir.path(), s);
        const QString annotated = dir.filePath("annotata.pdf");
        const QString flat = dir.filePath("piatta.pdf");
        engine::Document doc = engine::Document::open(source);
        engine::NewAnnotation mark;
        mark.lines = {DRAGGED};
        engine::add_annotation(doc, mark);
        engine::NewAnnotation note;
        note.kind = engine::AnnotationKind::Note;
        note.at = QPointF(200, 150);
        note.text = "qui";
        engine::add_annotation(doc, note);
        engine::NewAnnotation ink;
        ink.kind = engine::AnnotationKind::Ink;
        ink.strokes = {{QPointF(20, 200), QPointF(120, 240)}};
        engine::add_annotation(doc, ink);
        engine::save_document(doc, annotated);
        engine::flatten_annotations(doc);
        QVERIFY(engine::page_annotations(doc, 0).empty());
        engine::save_document(doc, flat);

        QVERIFY(!QpdfJson(flat).object(QpdfJson(flat).pages().value(0)).contains("/Annots"));
        const auto render = [&](const QString& pdf, const QString& stem) {
            tool_output("pdftoppm", {"-png", "-r", "72", "-cropbox", "-singlefile", pdf, dir.filePath(stem)});
            return QImage(dir.filePath(stem + ".png"));
        };
        const QImage before = render(annotated, "prima");
        const QImage after = render(flat, "dopo");
        QCOMPARE(after.size(), before.size());
        int inked = 0, differing = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) {
                inked += !near(before.pixelColor(x, y), Qt::white, 24);
                differing += !near(before.pixelColor(x, y), after.pixelColor(x, y), 60);
            }
        QVERIFY(inked > 1000);
        QVERIFY2(differing < inked / 50, qPrintable(QString("%1 of %2").arg(differing).arg(inked)));
    }

    // A free text's text changed: the new text in /Contents and an appearance drawn again for it.
    void edit_text() {
        QTemporaryDir dir;
        const QString source = write_sheet(dir.path(), sheet_named("diritta"));
        const QString target = dir.filePath("modificata.pdf");
        engine::Document doc = engine::Document::open(source);
        engine::NewAnnotation box;
        box.kind = engine::AnnotationKind::FreeText;
        box.rect = DRAGGED;
        box.text = "prima";
        engine::add_annotation(doc, box);
        engine::save_document(doc, dir.filePath("prima.pdf"));
        engine::set_annotation_text(doc, 0, 0, "dopo, più lungo");
        engine::save_document(doc, target);
        const QJsonObject annot = only_annotation(QpdfJson(target));
        QCOMPARE(annot.value("/Contents").toString(), QString("u:dopo, più lungo"));
        // Poppler draws the new appearance: the box is drawn otherwise than with the first text.
        QVERIFY(poppler_page(target, 1, 72, dir.filePath("dopo")) !=
                poppler_page(dir.filePath("prima.pdf"), 1, 72, dir.filePath("prima")));
        QCOMPARE(engine::page_annotations(doc, 0).at(0).contents, QString("dopo, più lungo"));
    }

    // An annotation another program made (a stamp with its own red appearance) is listed, moved
    // with its look as it was, and deleted.
    void foreign_annotation() {
        QTemporaryDir dir;
        const QString source = dir.filePath("timbro.pdf");
        const QByteArray look = "1 0 0 rg 0 0 50 30 re f";
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf_from_objects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Annots [4 0 R] >>",
             "<< /Type /Annot /Subtype /Stamp /Rect [100 100 150 130] /F 4 /P 3 0 R /Contents (timbro) /AP "
             "<< "
             "/N 5 0 R >> >>",
             "<< /Type /XObject /Subtype /Form /BBox [0 0 50 30] /Length " + QByteArray::number(look.size()) +
                 " >>\nstream\n" + look + "\nendstream"}));
        file.close();
        const QString moved = dir.filePath("spostato.pdf");
        const QString removed = dir.filePath("tolto.pdf");
        engine::Document doc = engine::Document::open(source);
        const std::vector<engine::AnnotationInfo> listed = engine::page_annotations(doc, 0);
        QCOMPARE(int(listed.size()), 1);
        QCOMPARE(listed[0].kind, engine::AnnotationKind::Other);
        QCOMPARE(listed[0].subtype, QString("Stamp"));
        QCOMPARE(listed[0].contents, QString("timbro"));
        QCOMPARE(listed[0].rect, QRectF(100, 170, 50, 30));
        engine::move_annotation(doc, 0, 0, QPointF(50, 20));
        engine::save_document(doc, moved);
        const QpdfJson json(moved);
        const QJsonObject annot = only_annotation(json);
        QCOMPARE(rect_of(annot.value("/Rect")), QRectF(150, 80, 50, 30));
        QCOMPARE(
            json.resolve(json.resolve(annot.value("/AP")).toObject().value("/N")).toObject().value("/BBox"),
            QJsonValue(QJsonArray{0, 0, 50, 30}));
        QCOMPARE(drawn_box(moved, dir.filePath("png")), QRect(150, 190, 50, 30));
        engine::delete_annotation(doc, 0, 0);
        engine::save_document(doc, removed);
        QVERIFY(QpdfJson(removed).annotations(0).isEmpty());
    }

    // Nothing to draw, or a page the document lacks, is refused in Italian with the page as it was.
    void refusals_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("page");
        QTest::addRow("evidenziazione vuota") << int(engine::AnnotationKind::Highlight) << 0;
        QTest::addRow("rettangolo vuoto") << int(engine::AnnotationKind::Square) << 0;
        QTest::addRow("disegno senza tratti") << int(engine::AnnotationKind::Ink) << 0;
        QTest::addRow("freccia nulla") << int(engine::AnnotationKind::Arrow) << 0;
        QTest::addRow("pagina assente") << int(engine::AnnotationKind::Note) << 3;
    }
    void refusals() {
        QFETCH(int, kind);
        QFETCH(int, page);
        QTemporaryDir dir;
        const QString source = write_sheet(dir.path(), sheet_named("diritta"));
        engine::Document doc = engine::Document::open(source);
        engine::NewAnnotation a;
        a.kind = engine::AnnotationKind(kind);
        a.page = page;
        a.lines = {QRectF(10, 10, 0, 5)};
        a.rect = QRectF(10, 10, 30, 0);
        a.strokes = {{}};
        a.line = QLineF(QPointF(5, 5), QPointF(5, 5));
        QVERIFY_THROWS_EXCEPTION(engine::Error, engine::add_annotation(doc, a));
        QVERIFY(engine::page_annotations(doc, 0).empty());
    }

    // The extremes of page size: a 1 × 1 point page and a 14,400 point one.
    void page_sizes_data() {
        QTest::addColumn<double>("side");
        QTest::addRow("1 pt") << 1.0;
        QTest::addRow("14400 pt") << 14400.0;
    }
    void page_sizes() {
        QFETCH(double, side);
        QTemporaryDir dir;
        const QString source = dir.filePath("lato.pdf");
        write_page_tree_pdf(source, {TreePage{side, side, std::nullopt, {}, {}}});
        const QString target = dir.filePath("annotata.pdf");
        {
            engine::Document doc = engine::Document::open(source);
            engine::NewAnnotation a;
            a.kind = engine::AnnotationKind::Square;
            a.rect = QRectF(0, 0, side / 2, side / 2);
            engine::add_annotation(doc, a);
            engine::save_document(doc, target);
        }
        QCOMPARE(QpdfJson(target).annotations(0), QStringList{"Square"});
    }
};

QTEST_GUILESS_MAIN(AnnotationsTest)
#include "test_annotations.moc"
