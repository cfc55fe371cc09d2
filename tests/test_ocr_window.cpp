// "Riconosci testo (OCR)…" from the main window: the language asked and remembered, the work file
// it makes current and its undo step, "Annulla" during the reading, and its failures.

#include "app/main_window.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/scan_fixtures.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QFile>
#include <QtTest>

namespace {

// Also keeps what the item questions offered: their items and choice.
class OfferingPrompt : public ScriptedPrompt {
public:
    QStringList offered;
    std::optional<QString> item(QWidget* parent, const QString& title, const QString& label,
                                const QStringList& choices, int current) override {
        offered << QString("%1 current=%2").arg(choices.join('|')).arg(current);
        return ScriptedPrompt::item(parent, title, label, choices, current);
    }
};

const Shown LANGUAGE{"item", "Riconosci testo (OCR)", "Lingua del testo"};
const QString LANGUAGES = QStringLiteral("Italiano|Inglese|Italiano + Inglese");

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class OcrWindowTest : public WindowTest {
    Q_OBJECT

    OfferingPrompt* p = nullptr;
    QString scan, three;

    QString state() const {
        return QString("%1|%2|%3").arg(f->window->current_pdf, f->window->original_pdf).arg(f->window->dirty);
    }
    void open(const QString& file) {
        p->paths << file;
        w().open_pdf();
        p->shown.clear();
        p->offered.clear();
    }

private slots:
    void initTestCase() {
        const QString text = path("text.pdf");
        write_text_pdf(text, {italian_lines()});
        scan = path("scan.pdf");
        write_scan(text, scan);
        const QString text3 = path("text3.pdf");
        write_text_pdf(text3, {italian_lines(), italian_lines(), italian_lines()});
        three = path("three.pdf");
        write_scan(text3, three);
    }
    void init() {
        auto offering = std::make_unique<OfferingPrompt>();
        p = offering.get();
        init_with(std::move(offering));
    }

    // The scan's words come into the work file, one undo step; the language is remembered.
    void recognises_into_its_work_file() {
        open(scan);
        const QByteArray original = contents(scan);
        p->items << "Italiano + Inglese";
        w().recognise_text_pdf();
        QCOMPARE(p->shown, QList<Shown>{LANGUAGE});
        QCOMPARE(p->offered, QStringList{LANGUAGES + " current=0"});
        const QString work = w().temp_pdf("ocr");
        QCOMPARE(state(), QString("%1|%2|1").arg(work, scan));
        QVERIFY(poppler_text(work).contains("CONTRATTO"));
        QCOMPARE(contents(scan), original);
        QCOMPARE(w().undo_action->text().remove(QChar('&')), QString("Annulla riconoscimento testo"));
        QVERIFY(p->progress_titles.contains("Riconosci testo (OCR)"));
        QVERIFY2(p->progress_updates.contains("Pagina 1 di 1|1|1"),
                 qPrintable(p->progress_updates.join(',')));

        // Read again, every page now has text: nothing to do, said under the operation's title.
        p->shown.clear();
        p->offered.clear();
        p->items << "Italiano";
        w().recognise_text_pdf();
        QCOMPARE(p->offered, QStringList{LANGUAGES + " current=2"});
        QCOMPARE(p->shown.size(), 2);
        QCOMPARE(p->shown[1].kind, QString("critical"));
        QCOMPARE(p->shown[1].title, QString("Errore riconoscimento testo"));
        QVERIFY(p->shown[1].text.contains("nessuna pagina da riconoscere"));
        QCOMPARE(state(), QString("%1|%2|1").arg(work, scan));
    }

    // "Annulla" while the pages are read, or at the question: nothing changes and nothing is said.
    void cancelled_data() {
        QTest::addColumn<std::optional<QString>>("language");
        QTest::addColumn<std::optional<int>>("cancel_at");
        QTest::newRow("at the language") << std::optional<QString>() << std::optional<int>();
        QTest::newRow("at the second page") << std::optional<QString>("Italiano") << std::optional<int>(2);
    }
    void cancelled() {
        QFETCH(std::optional<QString>, language);
        QFETCH(std::optional<int>, cancel_at);
        open(three);
        const QString before = state();
        p->items << language;
        p->cancel_at_update = cancel_at;
        w().recognise_text_pdf();
        QCOMPARE(p->shown, QList<Shown>{LANGUAGE});
        QCOMPARE(state(), before);
        QCOMPARE(w().undo_action->text().remove(QChar('&')), QString("Annulla"));
    }

    // A missing language pack: the box names the package, and the document stays as it was.
    void missing_language_pack() {
        open(scan);
        const QString before = state();
        QTemporaryDir empty;
        const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
        qputenv("TESSDATA_PREFIX", QFile::encodeName(empty.path()));
        p->items << "Inglese";
        w().recognise_text_pdf();
        if (prefix.isEmpty())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", prefix);
        QCOMPARE(p->shown.size(), 2);
        QCOMPARE(p->shown[1].title, QString("Errore riconoscimento testo"));
        QVERIFY2(p->shown[1].text.contains("tesseract-ocr-eng"), qPrintable(p->shown[1].text));
        QCOMPARE(state(), before);
    }
};

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
ZELKORA_WINDOW_TEST_MAIN(OcrWindowTest)
#include "test_ocr_window.moc"
