// The form's fields listed, filled (text cut to its length, check box, radio group, combo box) and
// flattened through the engine, read back by qpdf, drawn by poppler and read by pdftotext; the
// refusals that leave the form as it was; a damaged form filled as far as it goes.

#include "engine/detail/document_access.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/flatten.h"
#include "engine/form_fields.h"
#include "engine/save.h"
#include "tests/support/form_pdf.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/qpdf_json.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList described(const std::vector<engine::FormField>& fields) {
    QStringList lines;
    for (const engine::FormField& f : fields)
        lines << QString("%1 %2 %3 [%4]%5%6")
                     .arg(f.name, engine::field_kind_word(f.kind), f.value, f.choices.join(','))
                     .arg(f.read_only ? " ro" : "")
                     .arg(f.max_length ? QString(" max%1").arg(f.max_length) : QString());
    return lines;
}

const std::vector<std::pair<QString, QString>> FILLED{
    {"nome", "Anna Bianchi Rossi"}, {"privacy", "Si"}, {"colore", "Verde"}, {"citta", "Milano"}};

// Page 1 as poppler shows it, one pixel per point.
QImage drawn(const QString& pdf, const QString& folder) {
    return poppler_page(pdf, 1, 72, folder);
}

bool has_ink(const QImage& page, const QRect& box) {
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (!near(page.pixelColor(x, y), Qt::white, 60))
                return true;
    return false;
}

// The object of the written file whose dictionary names `key` (say "/T (orfano)"), in qpdf's
// uncompressed form.
QByteArray object_holding(const QString& path, const QByteArray& key) {
    const QByteArray all = qpdf_uncompressed(path);
    const qsizetype at = all.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype start = all.lastIndexOf(" obj", at);
    const qsizetype end = all.indexOf("endobj", at);
    return all.mid(start, end - start);
}

// The widgets of the field named `name` on page 1, in the page's order.
QList<QJsonObject> widgets_named(const QpdfJson& json, const QString& name) {
    QList<QJsonObject> widgets;
    for (const QJsonValue& ref :
         json.resolve(json.object(json.pages().value(0)).value("/Annots")).toArray()) {
        const QJsonObject widget = json.resolve(ref).toObject();
        const QJsonObject owner =
            widget.contains("/T") ? widget : json.resolve(widget.value("/Parent")).toObject();
        if (owner.value("/T").toString() == "u:" + name)
            widgets << widget;
    }
    return widgets;
}

} // namespace

class FormFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void listing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("modulo.pdf");
        write_form_pdf(path);
        const engine::Document doc = engine::Document::open(path);
        QCOMPARE(
            described(engine::form_fields(doc)),
            (QStringList{"nome text  [] max10", "privacy checkbox Off [Si]", "colore radio Off [Rosso,Verde]",
                         "citta combo  [Roma,Milano,Torino]", "codice text X1 [] ro"}));
    }

    // Each widget where the page shows it, for the window's editors.
    void widgets() {
        QTemporaryDir dir;
        const QString path = dir.filePath("modulo.pdf");
        write_form_pdf(path);
        const engine::Document doc = engine::Document::open(path);
        QStringList found;
        for (const engine::FieldWidget& w : engine::page_widgets(doc, 0))
            found << QString("%1 %2 %3 %4,%5 %6x%7")
                         .arg(w.field, engine::field_kind_word(w.kind), w.on_state)
                         .arg(w.rect.x())
                         .arg(w.rect.y())
                         .arg(w.rect.width())
                         .arg(w.rect.height());
        const auto box = [](const QRect& r) {
            return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QCOMPARE(found,
                 (QStringList{"nome text  " + box(NOME_BOX), "privacy checkbox Si " + box(PRIVACY_BOX),
                              "colore radio Rosso " + box(ROSSO_BOX), "colore radio Verde " + box(VERDE_BOX),
                              "citta combo  " + box(CITTA_BOX), "codice text  20,255 200x25"}));
    }

    // The four kinds of field filled: qpdf reads each value and button state, poppler draws the
    // new text and the buttons turned on.
    void fill_kinds() {
        QTemporaryDir dir;
        const QString source = dir.filePath("modulo.pdf");
        const QString target = dir.filePath("compilato.pdf");
        write_form_pdf(source);
        const QImage before = drawn(source, dir.filePath("prima"));
        {
            engine::Document doc = engine::Document::open(source);
            engine::fill_form(doc, FILLED);
            engine::save_document(doc, target);
            QCOMPARE(
                described(engine::form_fields(engine::Document::open(target))).mid(0, 4),
                (QStringList{"nome text Anna Bianc [] max10", "privacy checkbox Si [Si]",
                             "colore radio Verde [Rosso,Verde]", "citta combo Milano [Roma,Milano,Torino]"}));
        }
        const QpdfJson json(target);
        // qpdf lists a radio group once for each of its buttons.
        QCOMPARE(json.fields(), (QStringList{"nome=Anna Bianc@1", "privacy=/Si@1", "colore=/Verde@1",
                                             "colore=/Verde@1", "citta=Milano@1", "codice=X1@1"}));
        QCOMPARE(widgets_named(json, "privacy").value(0).value("/AS").toString(), QString("/Si"));
        const QList<QJsonObject> buttons = widgets_named(json, "colore");
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0].value("/AS").toString(), QString("/Off"));
        QCOMPARE(buttons[1].value("/AS").toString(), QString("/Verde"));
        for (const char* name : {"nome", "citta"})
            QVERIFY(json.resolve(widgets_named(json, name).value(0).value("/AP")).toObject().contains("/N"));

        const QImage after = drawn(target, dir.filePath("dopo"));
        QVERIFY(!has_ink(before, NOME_BOX.adjusted(3, 3, -3, -3)));
        QVERIFY(has_ink(after, NOME_BOX.adjusted(3, 3, -3, -3)));
        QVERIFY(has_ink(after, CITTA_BOX.adjusted(3, 3, -3, -3)));
        QVERIFY(near(after.pixelColor(PRIVACY_BOX.center()), Qt::blue));
        QVERIFY(near(after.pixelColor(VERDE_BOX.center()), Qt::blue));
        QVERIFY(near(after.pixelColor(ROSSO_BOX.center()), Qt::white));
    }

    // Flattened, the fields are page content: no annotations, no form, the same look, and the
    // text a reader extracts.
    void flatten() {
        QTemporaryDir dir;
        const QString source = dir.filePath("modulo.pdf");
        const QString target = dir.filePath("piatto.pdf");
        write_form_pdf(source);
        {
            engine::Document doc = engine::Document::open(source);
            engine::fill_form(doc, FILLED);
            engine::flatten_annotations(doc);
            engine::save_document(doc, target);
            QVERIFY(engine::form_fields(engine::Document::open(target)).empty());
        }
        const QpdfJson json(target);
        QVERIFY(!json.object(json.pages().value(0)).contains("/Annots"));
        QVERIFY(json.fields().isEmpty());
        QVERIFY(!json.resolve(json.object("1 0 R")).toObject().contains("/AcroForm"));
        const QString text = poppler_text(target);
        QVERIFY2(text.contains("Anna Bianc") && text.contains("Milano"), qPrintable(text));
        const QImage page = drawn(target, dir.filePath("png"));
        QVERIFY(near(page.pixelColor(PRIVACY_BOX.center()), Qt::blue));
        QVERIFY(near(page.pixelColor(VERDE_BOX.center()), Qt::blue));
        QVERIFY(has_ink(page, NOME_BOX.adjusted(3, 3, -3, -3)));
    }

    // A field, a choice or a state the form lacks, or a field that takes no value, is refused
    // naming it, and nothing changes, not even the fields named before it.
    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addRow("campo assente") << "cognome"
                                       << "Rossi"
                                       << "il modulo non ha il campo «cognome»";
        QTest::addRow("scelta assente") << "citta"
                                        << "Napoli"
                                        << "il campo «citta» non offre la scelta «Napoli»";
        QTest::addRow("stato assente") << "colore"
                                       << "Blu"
                                       << "il campo «colore» non ha lo stato «Blu»";
        QTest::addRow("sola lettura") << "codice"
                                      << "Y2"
                                      << "il campo «codice» è di sola lettura";
    }
    void refusals() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString source = dir.filePath("modulo.pdf");
        write_form_pdf(source);
        engine::Document doc = engine::Document::open(source);
        const QStringList before = described(engine::form_fields(doc));
        try {
            engine::fill_form(doc, {{"nome", "Anna"}, {name, value}});
            QFAIL("filled");
        } catch (const engine::Error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(message), e.what());
        }
        QCOMPARE(described(engine::form_fields(doc)), before);
    }

    // No script of the document runs: not the keystroke check that refuses every text, not the
    // calculation, not the opening action; the document's JavaScript stays off.
    void scripts_not_run() {
        QTemporaryDir dir;
        const QString source = dir.filePath("script.pdf");
        const QString target = dir.filePath("compilato.pdf");
        write_form_pdf(source, false, true);
        {
            engine::Document doc = engine::Document::open(source);
            engine::fill_form(doc, {{"nome", "Anna"}, {"citta", "Milano"}});
            QVERIFY(!pdf_js_supported(engine::detail::context(), engine::detail::pdf_of(doc)));
            engine::save_document(doc, target);
        }
        const QStringList fields = QpdfJson(target).fields();
        QVERIFY2(fields.contains("nome=Anna@1") && fields.contains("citta=Milano@1"),
                 qPrintable(fields.join(' ')));
    }

    // A damaged form: a field without a widget, kids that loop, a widget with no default
    // appearance. Each is listed once and filled; nothing crashes.
    void broken_form() {
        QTemporaryDir dir;
        const QString source = dir.filePath("rotto.pdf");
        const QString target = dir.filePath("compilato.pdf");
        write_form_pdf(source, true);
        {
            engine::Document doc = engine::Document::open(source);
            const QStringList listed = described(engine::form_fields(doc));
            QCOMPARE(listed.mid(5),
                     (QStringList{"orfano text  []", "anello text  []", "senza_aspetto text  []"}));
            engine::fill_form(
                doc, {{"orfano", "solo"}, {"anello", "giro"}, {"senza_aspetto", "testo"}, {"nome", "Anna"}});
            engine::save_document(doc, target);
        }
        QVERIFY(qpdf_check(target));
        // Without a default appearance MuPDF draws the text in its own default face.
        QVERIFY(object_holding(target, "/T (senza_aspetto)").contains("/AP"));
        // qpdf lists only fields with a widget: the one without is read in the file's objects.
        QVERIFY(object_holding(target, "/T (orfano)").contains("/V (solo)"));
        const QStringList fields = QpdfJson(target).fields();
        for (const char* expected : {"anello=giro@1", "senza_aspetto=testo@1", "nome=Anna@1"})
            QVERIFY2(!fields.filter(expected).isEmpty(), qPrintable(fields.join(' ')));
    }
};

QTEST_GUILESS_MAIN(FormFieldsTest)
#include "test_form_fields.moc"
