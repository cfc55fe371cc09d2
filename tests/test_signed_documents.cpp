// Digitally signed documents: which forms count as signed, and the question asked once before
// the first edit would break the signature.

#include "engine/document.h"
#include "engine/signature_fields.h"
#include "tests/support/fixtures.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"

#include <QtTest>

namespace {

// A one-page PDF whose form lists `fields`; `objects` are numbered from 5 on, and object 4 is a
// signature dictionary that a field can hold as its value. No form at all when `fields` is empty.
QByteArray form_pdf(const QByteArray& fields, const QList<QByteArray>& objects = {}) {
    QList<QByteArray> all{
        "<< /Type /Catalog /Pages 2 0 R" +
            (fields.isEmpty() ? QByteArray() : " /AcroForm << /Fields " + fields + " /SigFlags 3 >>") + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", blank_page(300),
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 20 10] "
        "/Contents <00000000> /M (D:20240101120000Z) >>"};
    all += objects;
    return pdf_from_objects(all);
}

// `levels` fields, each the only kid of the one before; the first is a signature field and the
// last holds the signature.
QByteArray nested_signed(int levels) {
    QList<QByteArray> chain;
    for (int i = 0; i < levels; ++i) {
        const int number = 5 + i;
        QByteArray field = "<< /T (f" + QByteArray::number(i) + ")";
        if (i == 0)
            field += " /FT /Sig";
        else
            field += " /Parent " + QByteArray::number(number - 1) + " 0 R";
        field += i + 1 < levels ? " /Kids [" + QByteArray::number(number + 1) + " 0 R]" : " /V 4 0 R";
        chain << field + " >>";
    }
    return form_pdf("[5 0 R]", chain);
}

const QByteArray SIGNED = form_pdf("[5 0 R]", {"<< /FT /Sig /T (Firma) /V 4 0 R >>"});

const Shown QUESTION{
    "question", "Documento firmato",
    "Il documento è firmato digitalmente: la modifica renderà non valida la firma. Continuare?"};

} // namespace

class SignedDocumentsTest : public WindowTest {
    Q_OBJECT

    void rotate() {
        prompt().items << "90";
        prompt().texts << "tutte";
        w().rotate_pages();
    }
    int questions() const {
        int count = 0;
        for (const Shown& s : f->prompt->shown)
            count += s == QUESTION;
        return count;
    }

private slots:

    void which_forms_are_signed_data() {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<bool>("is_signed");
        QTest::newRow("a signed signature field") << SIGNED << true;
        QTest::newRow("a signature field not signed")
            << form_pdf("[5 0 R]", {"<< /FT /Sig /T (Firma) >>"}) << false;
        QTest::newRow("a signature field whose value is null")
            << form_pdf("[5 0 R]", {"<< /FT /Sig /T (Firma) /V null >>"}) << false;
        QTest::newRow("a filled text field")
            << form_pdf("[5 0 R]", {"<< /FT /Tx /T (Nome) /V (Mario) >>"}) << false;
        QTest::newRow("no form") << form_pdf({}) << false;
        QTest::newRow("a form without fields") << form_pdf("[]") << false;
        QTest::newRow("the signed field after others")
            << form_pdf("[5 0 R 6 0 R]", {"<< /FT /Tx /T (Nome) >>", "<< /FT /Sig /T (Firma) /V 4 0 R >>"})
            << true;
        QTest::newRow("the signature type inherited from the parent")
            << form_pdf("[5 0 R]", {"<< /FT /Sig /T (Firme) /Kids [6 0 R] >>",
                                    "<< /T (Prima) /Parent 5 0 R /V 4 0 R >>"})
            << true;
        QTest::newRow("fields ten levels deep") << nested_signed(10) << true;
        // Deeper than any real form: read as far as the bound, and the walk ends.
        QTest::newRow("fields a thousand levels deep") << nested_signed(1000) << false;
        QTest::newRow("fields that loop")
            << form_pdf("[5 0 R]", {"<< /FT /Sig /T (a) /Kids [6 0 R] >>",
                                    "<< /T (b) /Parent 5 0 R /Kids [5 0 R 6 0 R] >>"})
            << false;
        QTest::newRow("a field that is not a dictionary") << form_pdf("[5 0 R 7]", {"(testo)"}) << false;
    }
    void which_forms_are_signed() {
        QFETCH(QByteArray, pdf);
        QFETCH(bool, is_signed);
        const engine::Document doc = engine::Document::open(write_file(dir.path(), "form.pdf", pdf));
        QCOMPARE(engine::has_signed_signature(doc), is_signed);
    }

    // Every edit asks before its own questions; "No" changes nothing, "Sì" goes on.
    void each_edit_asks_first_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("next"); // what the edit shows once the user goes on
        QTest::newRow("rotation") << "rotate"
                                  << "item";
        QTest::newRow("watermark") << "watermark"
                                   << "dialog";
        QTest::newRow("text boxes") << "text"
                                    << "dialog";
        QTest::newRow("signature") << "signature"
                                   << "dialog";
    }
    void each_edit_asks_first() {
        QFETCH(QString, edit);
        QFETCH(QString, next);
        const QString signed_pdf = write_file(dir.path(), "signed.pdf", SIGNED);
        open_through_window(*f, signed_pdf);
        for (const bool go_on : {false, true}) {
            prompt().shown.clear();
            prompt().answers << go_on;
            if (edit == "rotate")
                w().rotate_pages();
            else if (edit == "watermark")
                w().watermark_pdf();
            else if (edit == "text")
                w().simple_edit_pdf();
            else
                w().sign_pdf();
            QCOMPARE(prompt().shown.first(), QUESTION);
            QCOMPARE(prompt().shown.size(), go_on ? 2 : 1);
            if (go_on)
                QCOMPARE(prompt().shown[1].kind, next);
            QCOMPARE(w().current_pdf, signed_pdf);
            QVERIFY(!w().dirty);
            prompt().unanswered.clear();
        }
    }

    // Asked once for a base document and every file made from it; asked again for a new base.
    void asked_once_per_base_document() {
        const QString signed_pdf = write_file(dir.path(), "signed.pdf", SIGNED);
        const QString other = write_file(dir.path(), "other.pdf", SIGNED);
        open_through_window(*f, signed_pdf);

        prompt().answers << false;
        rotate();
        QCOMPARE(questions(), 1);
        QVERIFY(!w().dirty);
        QVERIFY(!QFile::exists(w().temp_pdf("rotate")));

        // Refused once is not agreed: the next edit asks again.
        prompt().answers << true;
        rotate();
        QCOMPARE(questions(), 2);
        QVERIFY(w().dirty);

        rotate(); // the work file, made from the signed document
        prompt().paths << dir.filePath("copy.pdf");
        w().save_as_pdf();
        rotate(); // a copy saved from it
        prompt().save_choices << SaveChoice::Discard;
        w().reset_original();
        rotate(); // the base document again
        QCOMPARE(questions(), 2);

        prompt().save_choices << SaveChoice::Discard;
        open_through_window(*f, other);
        prompt().answers << true;
        rotate();
        QCOMPARE(questions(), 3);
        QVERIFY(w().dirty);
    }

    void unsigned_documents_ask_nothing() {
        open_through_window(*f, write_file(dir.path(), "plain.pdf", build_pdf(pages_of(2))));
        rotate();
        QVERIFY(w().dirty);
        QCOMPARE(questions(), 0);
    }
};

ZELKORA_WINDOW_TEST_MAIN(SignedDocumentsTest)
#include "test_signed_documents.moc"
