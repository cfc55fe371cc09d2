// Several pages per sheet and booklets keep what rides on the pages: each annotation and widget
// moved with its page's drawing (read back by qpdf beside where pdftotext finds the words they
// cover, and an appearance on a turned page drawn by pdftoppm as the page showed it), the form's
// fields with their values, the bookmarks leading to the sheets, the document information and XMP.

#include "engine/document.h"
#include "ops/nup.h"
#include "tests/support/fixtures.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray stream(const QByteArray& dict, const QByteArray& data) {
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

QByteArray page(const QByteArray& extra) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Resources << /Font << /F1 24 0 R >> >> " +
           extra + " >>";
}

QByteArray word_at(const char* word) {
    return QByteArray("BT /F1 12 Tf 20 150 Td (") + word + ") Tj ET";
}

// Four pages 200 × 300. Page 1: a highlight over "Evidenziato", the text field "nome" ("Maria")
// over "Campo", a link to page 3 and a note with its popup; page 2 an ink stroke and a circle
// written into the page's own list (a direct dictionary); page 3, turned a quarter clockwise, a
// square over "Ruotato" whose appearance is red on its left half only and a stamp 40 × 20 that
// neither turns nor zooms with its page.
// Bookmarks "Inizio" (page 1), "Terza" (page 3, a GoTo action) and below it "Quarta" (page 4);
// the named destination "due" (page 2), and the file opens at page 4.
QByteArray four_pages() {
    const QByteArray xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                           "<x:xmpmeta xmlns:x='adobe:ns:meta/'></x:xmpmeta><?xpacket end='w'?>";
    return pdf_from_objects(
        {
            "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Metadata 25 0 R /OpenAction [6 0 R /Fit]"
            " /Names << /Dests << /Names [(due) [4 0 R /XYZ 0 300 null]] >> >>"
            " /AcroForm << /Fields [9 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 24 0 R >> >> >> >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
            page("/Contents 7 0 R /Annots [8 0 R 9 0 R 10 0 R 11 0 R 12 0 R]"),
            page("/Contents 13 0 R /Annots [14 0 R << /Type /Annot /Subtype /Circle /Rect [100 100 150 150] "
                 ">>]"),
            page("/Rotate 90 /Contents 15 0 R /Annots [16 0 R 28 0 R]"),
            page("/Contents 17 0 R"),
            // 7
            stream("", "BT /F1 12 Tf 20 250 Td (Evidenziato) Tj ET BT /F1 12 Tf 20 100 Td (Campo) Tj ET"),
            "<< /Type /Annot /Subtype /Highlight /Rect [18 246 90 262] /QuadPoints [18 262 90 262 18 246 90 "
            "246]"
            " /C [1 1 0] /AP << /N 18 0 R >> >>",
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (nome) /V (Maria) /F 4 /P 3 0 R /Rect [18 96 80 114]"
            " /DA (/Helv 10 Tf 0 g) /AP << /N 19 0 R >> >>",
            "<< /Type /Annot /Subtype /Link /Rect [150 10 190 30] /Border [0 0 0] /Dest [5 0 R /Fit] >>",
            "<< /Type /Annot /Subtype /Text /Rect [150 260 170 280] /Contents (Una nota) /Popup 12 0 R >>",
            // 12
            "<< /Type /Annot /Subtype /Popup /Rect [150 150 200 250] /Parent 11 0 R >>",
            stream("", word_at("Seconda")),
            "<< /Type /Annot /Subtype /Ink /Rect [18 18 102 62] /InkList [[20 20 60 60 100 20]] >>",
            stream("", word_at("Ruotato")),
            "<< /Type /Annot /Subtype /Square /Rect [18 146 70 164] /C [1 0 0] /AP << /N 21 0 R >> >>",
            // 17
            stream("", word_at("Quarta")),
            stream("/Type /XObject /Subtype /Form /BBox [0 0 72 16]", "1 1 0 rg 0 0 72 16 re f"),
            stream(
                "/Type /XObject /Subtype /Form /BBox [0 0 62 18] /Resources << /Font << /Helv 24 0 R >> >>",
                "/Tx BMC BT /Helv 10 Tf 0 g 2 5 Td (Maria) Tj ET EMC"),
            "<< /Type /Outlines /First 22 0 R /Last 23 0 R /Count 3 >>",
            stream("/Type /XObject /Subtype /Form /BBox [0 0 52 18]", "1 0 0 rg 0 0 26 18 re f"),
            // 22
            "<< /Title (Inizio) /Parent 20 0 R /Next 23 0 R /Dest [3 0 R /XYZ 0 300 null] >>",
            "<< /Title (Terza) /Parent 20 0 R /Prev 22 0 R /First 26 0 R /Last 26 0 R /Count 1"
            " /A << /S /GoTo /D [5 0 R /Fit] >> >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            stream("/Type /Metadata /Subtype /XML", xmp),
            "<< /Title (Quarta) /Parent 23 0 R /Dest [6 0 R /XYZ 0 300 null] >>",
            "<< /Title (Quattro pagine) >>",
            // 28: a stamp that neither turns nor scales with the page
            "<< /Type /Annot /Subtype /Stamp /Name /Approved /F 28 /Rect [150 260 190 280] >>",
        },
        "/Info 27 0 R");
}

// The box of the first annotation of `subtype` on sheet `sheet` (0-based), in points from the
// sheet's top-left corner, as qpdf reads its /Rect.
QRectF annotation_box(const QpdfJson& json, int sheet, const QString& subtype) {
    const QJsonObject page = json.object(json.pages().value(sheet));
    const QJsonArray media = json.resolve(page.value("/MediaBox")).toArray();
    const double height = media.at(3).toDouble();
    for (const QJsonValue& annot : json.resolve(page.value("/Annots")).toArray()) {
        const QJsonObject dict = json.resolve(annot).toObject();
        if (dict.value("/Subtype").toString() != subtype)
            continue;
        const QJsonArray r = json.resolve(dict.value("/Rect")).toArray();
        return QRectF(QPointF(r.at(0).toDouble(), height - r.at(3).toDouble()),
                      QPointF(r.at(2).toDouble(), height - r.at(1).toDouble()));
    }
    return {};
}

QRectF word_box(const QString& path, int sheet, const QString& text) {
    for (const PopplerWord& word : poppler_words(path, sheet + 1))
        if (word.text == text)
            return word.box;
    return {};
}

// `box` in units of `word`'s box, from its top-left corner: the same on the sheet as on the page
// when both were scaled and moved together.
QRectF relative_to(const QRectF& box, const QRectF& word) {
    return QRectF((box.x() - word.x()) / word.width(), (box.y() - word.y()) / word.height(),
                  box.width() / word.width(), box.height() / word.height());
}

bool near_box(const QRectF& a, const QRectF& b) {
    const double tolerance = 0.08;
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance &&
           std::abs(a.width() - b.width()) < tolerance && std::abs(a.height() - b.height()) < tolerance;
}

// The catalog as qpdf reads it.
QJsonObject catalog_of(const QString& path, const QpdfJson& json) {
    const QJsonObject objects =
        QJsonDocument::fromJson(tool_output("qpdf", {"--json=2", "--json-key=qpdf", path}))
            .object()
            .value("qpdf")
            .toArray()
            .at(1)
            .toObject();
    return json.object(
        objects.value("trailer").toObject().value("value").toObject().value("/Root").toString());
}

// The sheets (from 1) that the named destination "due" and the opening action lead to; 0 for one
// that leads to no page.
QPair<int, int> held_destination_sheets(const QpdfJson& json, const QJsonObject& catalog) {
    const QJsonArray opening = json.resolve(catalog.value("/OpenAction")).toArray();
    const QJsonObject names = json.resolve(catalog.value("/Names")).toObject();
    const QJsonObject tree = json.resolve(names.value("/Dests")).toObject();
    const QJsonArray pairs = json.resolve(tree.value("/Names")).toArray();
    const QJsonArray named = json.resolve(pairs.at(1)).toArray();
    return {json.page_number(named.at(0).toString()), json.page_number(opening.at(0).toString())};
}

// The point the first bookmark's /XYZ destination names, in points from its page's top-left corner.
QPointF first_bookmark_point(const QpdfJson& json, const QJsonObject& catalog) {
    const QJsonObject outlines = json.resolve(catalog.value("/Outlines")).toObject();
    const QJsonObject first = json.resolve(outlines.value("/First")).toObject();
    const QJsonArray dest = json.resolve(first.value("/Dest")).toArray();
    const QJsonObject page = json.object(dest.at(0).toString());
    const double height = json.resolve(page.value("/MediaBox")).toArray().at(3).toDouble();
    return {dest.at(2).toDouble(), height - dest.at(3).toDouble()};
}

QString box_text(const QRectF& r) {
    return QString("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class SheetKeepingTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString source;

private slots:
    void initTestCase() { source = write_file(dir.path(), "quattro.pdf", four_pages()); }
    void kept_on_the_sheets_data();
    void kept_on_the_sheets();
};

using Sheets = QList<QStringList>;

void SheetKeepingTest::kept_on_the_sheets_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<Sheets>("annotations"); // of each sheet
    QTest::addColumn<QString>("outline");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("turned_sheet"); // the sheet of page 3, from 0
    QTest::addColumn<int>("named");        // the sheet of page 2, from 1
    QTest::addColumn<int>("opening");      // the sheet of page 4, from 1
    const QStringList first{"Highlight", "Widget", "Link>%1", "Text", "Popup"};
    const auto with_link = [&](int sheet) { return first.join(' ').arg(sheet).split(' '); };
    QTest::newRow("2 a sheet") << "2"
                               << Sheets{with_link(2) + QStringList{"Ink", "Circle"}, {"Square", "Stamp"}}
                               << "Inizio>1 Terza>2 (Quarta>2)"
                               << "nome=Maria@1" << 1 << 1 << 2;
    QTest::newRow("4 a sheet") << "4"
                               << Sheets{with_link(1) + QStringList{"Ink", "Circle", "Square", "Stamp"}}
                               << "Inizio>1 Terza>1 (Quarta>1)"
                               << "nome=Maria@1" << 0 << 1 << 1;
    // Sides 4|1 and 2|3.
    QTest::newRow("booklet") << "booklet" << Sheets{with_link(2), {"Ink", "Circle", "Square", "Stamp"}}
                             << "Inizio>1 Terza>2 (Quarta>1)"
                             << "nome=Maria@1" << 1 << 2 << 1;
}

void SheetKeepingTest::kept_on_the_sheets() {
    QFETCH(QString, layout);
    QFETCH(Sheets, annotations);
    QFETCH(QString, outline);
    QFETCH(QString, field);
    QFETCH(int, turned_sheet);
    QFETCH(int, named);
    QFETCH(int, opening);
    const QString target = dir.filePath("fogli_" + layout + ".pdf");
    {
        engine::Document doc = engine::Document::open(source);
        if (layout == "booklet") {
            ops::write_booklet(doc, BookletOptions{}, target);
        } else {
            NupOptions options;
            options.per_sheet = layout.toInt();
            ops::write_nup(doc, options, target);
        }
    }
    QVERIFY(qpdf_check(target));
    const QpdfJson json(target);
    QCOMPARE(json.pages().size(), annotations.size());
    for (int sheet = 0; sheet < annotations.size(); ++sheet)
        QCOMPARE(json.annotations(sheet), annotations[sheet]);
    QCOMPARE(json.outline(), outline);
    QCOMPARE(json.fields(), QStringList{field});
    QCOMPARE(json.info("/Title"), QString("Quattro pagine"));
    QVERIFY(json.has_metadata());
    const QJsonObject catalog = catalog_of(target, json);
    QCOMPARE(held_destination_sheets(json, catalog), qMakePair(named, opening));
    // No old page is left in the file, reached from somewhere else than the page tree.
    static const QRegularExpression page_object(R"(/Type /Page\s*\n)");
    QCOMPARE(QString::fromLatin1(qpdf_uncompressed(target)).count(page_object), int(annotations.size()));

    // The highlight and the widget lie over their words as on the page, scaled with them.
    const QpdfJson original(source);
    const struct {
        const char* subtype;
        const char* word;
    } covers[] = {{"/Highlight", "Evidenziato"}, {"/Widget", "Campo"}};
    for (const auto& cover : covers) {
        const QRectF on_page =
            relative_to(annotation_box(original, 0, cover.subtype), word_box(source, 0, cover.word));
        const QRectF on_sheet =
            relative_to(annotation_box(json, 0, cover.subtype), word_box(target, 0, cover.word));
        QVERIFY2(near_box(on_sheet, on_page), qPrintable(box_text(on_sheet) + " / " + box_text(on_page)));
    }
    // The field's text, drawn anew, takes the size of its scaled box: its 10 points scaled as its
    // 18-point height was.
    const QJsonArray sheet_annots = json.resolve(json.object(json.pages()[0]).value("/Annots")).toArray();
    for (const QJsonValue& annot : sheet_annots) {
        const QJsonObject widget = json.resolve(annot).toObject();
        if (widget.value("/Subtype") != "/Widget")
            continue;
        static const QRegularExpression size(R"(([0-9.]+) Tf)");
        const double font = size.match(widget.value("/DA").toString()).captured(1).toDouble();
        const double height = annotation_box(json, 0, "/Widget").height();
        QVERIFY2(std::abs(font / 10 - height / 18) < 0.01, qPrintable(widget.value("/DA").toString()));
    }
    // The first bookmark, to page 1's upper left corner, leads there on the sheet.
    const QRectF point_on_page =
        relative_to(QRectF(first_bookmark_point(original, catalog_of(source, original)), QSizeF()),
                    word_box(source, 0, "Evidenziato"));
    const QRectF point_on_sheet = relative_to(QRectF(first_bookmark_point(json, catalog), QSizeF()),
                                              word_box(target, 0, "Evidenziato"));
    QVERIFY2(near_box(point_on_sheet, point_on_page),
             qPrintable(box_text(point_on_sheet) + " / " + box_text(point_on_page)));

    // On the turned page the square covers "Ruotato", which runs down the sheet, and its
    // appearance is turned with it: red over the word's first half, the top.
    const QRectF square = annotation_box(json, turned_sheet, "/Square");
    const QRectF word = word_box(target, turned_sheet, "Ruotato");
    QVERIFY2(square.contains(word.center()) && square.height() > square.width(),
             qPrintable(box_text(square) + " / " + box_text(word)));
    // The stamp stays upright and of its own size.
    const QRectF stamp = annotation_box(json, turned_sheet, "/Stamp");
    QVERIFY2(std::abs(stamp.width() - 40) < 0.01 && std::abs(stamp.height() - 20) < 0.01,
             qPrintable(box_text(stamp)));
    const int dpi = 144;
    const QImage drawn = poppler_page(target, turned_sheet + 1, dpi, dir.path());
    QVERIFY(!drawn.isNull());
    const double px = dpi / 72.0;
    double red = 0, sum_x = 0, sum_y = 0;
    for (int y = int(square.top() * px); y < int(square.bottom() * px); ++y)
        for (int x = int(square.left() * px); x < int(square.right() * px); ++x)
            if (near(drawn.pixelColor(x, y), Qt::red, 60)) {
                ++red;
                sum_x += x / px;
                sum_y += y / px;
            }
    QVERIFY(red > 0);
    const QPointF middle(sum_x / red, sum_y / red);
    QVERIFY2(middle.y() < square.center().y() &&
                 std::abs(middle.x() - square.center().x()) < square.width() / 6,
             qPrintable(QString("%1,%2 in %3").arg(middle.x()).arg(middle.y()).arg(box_text(square))));
}

QTEST_GUILESS_MAIN(SheetKeepingTest)
#include "test_sheet_keeping.moc"
