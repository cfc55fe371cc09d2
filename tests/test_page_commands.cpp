// "🔄 Ruota pagine" and "💧 Filigrana" from the main window: their questions through the prompt,
// the work files they make current, a second run on their own work file, and every failure
// reported once under the operation's title with the state left as it was.

#include "app/main_window.h"
#include "ops/dialogs/watermark_dialog.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/window_test.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

namespace {

// Also keeps what the text and item questions offered: their initial text, items and choice.
class OfferingPrompt : public ScriptedPrompt {
public:
    // One line per question, in the order asked, such as "text tutte secret=0" or "item 90|180|270
    // current=0".
    QStringList offered;
    std::optional<QString> text(QWidget* parent, const QString& title, const QString& label, bool secret,
                                const QString& initial) override {
        // Recorded before the base class answers, so a question that ends up cancelled is kept as
        // well.
        offered << QString("text %1 secret=%2").arg(initial).arg(secret);
        return ScriptedPrompt::text(parent, title, label, secret, initial);
    }
    std::optional<QString> item(QWidget* parent, const QString& title, const QString& label,
                                const QStringList& choices, int current) override {
        offered << QString("item %1 current=%2").arg(choices.join('|')).arg(current);
        return ScriptedPrompt::item(parent, title, label, choices, current);
    }
};

// A file that cannot be opened gives an empty array, the same as an empty file. The failure tests
// rely on this: a work file absent both before and after the operation compares equal.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The questions as the prompt records them: kind, title, then label. They are compared whole, so a
// change of wording in the program has to be repeated here.
const Shown ANGLE{"item", "Ruota pagine", "Angolo"};
const Shown PAGES{"text", "Pagine", "Pagine da ruotare: tutte oppure es. 1,3,5-8"};
const Shown WATERMARK{"dialog", "Filigrana testo", {}};

// Sets the dialog's fields as a user would, then confirms it.
std::function<int(QDialog&)> fill(const QString& text, int angle = 0, int position = 0) {
    // Captures by copy, because the function is queued now and runs later, when the arguments of
    // fill() are gone.
    return [=](QDialog& dialog) {
        // Casting to a reference throws std::bad_cast if some other dialog is shown, instead of
        // going on with a null pointer.
        auto& d = dynamic_cast<WatermarkDialog&>(dialog);
        d.text->setText(text);
        // 30 here and 40 for the opacity lie inside the controls' ranges of 8 to 120 and 5 to 70,
        // so neither is clamped.
        d.size->setValue(30);
        d.opacity->setValue(40);
        d.angle->setValue(angle);
        d.position->setCurrentIndex(position);
        return int(QDialog::Accepted);
    };
}

} // namespace

// Lets WatermarkOptions be a column of the data table.
Q_DECLARE_METATYPE(WatermarkOptions)

class PageCommandsTest : public WindowTest {
    Q_OBJECT
    OfferingPrompt* p = nullptr;
    QString base;

    // One string of the current file, the original file, the modified flag as 0 or 1, and the
    // status text. Failure and cancellation tests take it before and after the operation, so a
    // change in any of the four shows.
    QString state() const {
        return QString("%1|%2|%3|%4")
            .arg(f->window->current_pdf, f->window->original_pdf)
            .arg(f->window->dirty)
            .arg(f->window->status->text());
    }
    // Opens `base`, a document of 12 Letter pages, as the user would.
    void open_base() {
        // The path is queued first because open_pdf() asks for it. The record is then cleared, so
        // that tests see only the questions of the operation they run.
        p->paths << base;
        w().open_pdf();
        p->shown.clear();
    }
    // Queues one answer for each question, then runs the command. When no document is open, use
    // rotate_pages() directly, as the answers would be left waiting in the queues.
    void rotate(const QString& angle, const QString& pages) {
        p->items << angle;
        p->texts << pages;
        w().rotate_pages();
    }

private slots:
    // Runs before each test and each data row. The raw pointer is taken before the prompt is moved
    // into init_with(), which leaves `offering` empty; `p` only observes the prompt and does not
    // own it.
    void init() {
        auto offering = std::make_unique<OfferingPrompt>();
        p = offering.get();
        init_with(std::move(offering));
        base = dir.filePath("dodici.pdf");
        // Written anew for each row, because the rows with a damaged document empty this file.
        write_pdf(base, pages_of(12));
    }

    void rotates_into_its_work_file();
    void rotates_its_own_work_file_again();
    void rotation_failures_data();
    void rotation_failures();
    void cancelled_or_without_document_data();
    void cancelled_or_without_document();
    void watermark_dialog_rows();
    void watermark_options_data();
    void watermark_options();
    void watermarks_into_its_work_file();
    void watermarks_its_own_work_file_again();
    void watermark_failures_data();
    void watermark_failures();
};

void PageCommandsTest::rotates_into_its_work_file() {
    open_base();
    // Kept to prove at the end that the rotation wrote only its work file and left the user's
    // document byte for byte as it was.
    const QByteArray original = contents(base);
    rotate("180", "1,3");
    QCOMPARE(p->shown, (QList<Shown>{ANGLE, PAGES}));
    // The first angle, 90, is preselected, and the page question starts from "tutte", which means
    // all the pages.
    QCOMPARE(p->offered, (QStringList{"item 90|180|270 current=0", "text tutte secret=0"}));
    const QString work = w().temp_pdf("rotate");
    // The current file becomes the work file while the original stays `base`, and the 1 is the
    // modified flag.
    QCOMPARE(state(), QString("%1|%2|1|Aperto: work_rotate.pdf — 12 pagine — modificato").arg(work, base));
    // Page numbers in the selection count from 1: "1,3" turns the first and third entries of this
    // list.
    QCOMPARE(poppler_rotations(work), (QList<int>{180, 0, 180, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(contents(base), original);
}

void PageCommandsTest::rotates_its_own_work_file_again() {
    open_base();
    rotate("270", "tutte");
    // Rotations add up: pages 2 to 12 go from 270 by another 180 to 450, which is 90 after a full
    // turn, while page 1 keeps 270. The upper end of the range is too large for a 64-bit integer,
    // yet it is taken as the last page and not refused.
    rotate("180", "2-99999999999999999999");
    QVERIFY(p->boxes().isEmpty());
    const QString work = w().temp_pdf("rotate");
    QCOMPARE(w().current_pdf, work);
    QCOMPARE(poppler_rotations(work), (QList<int>{270, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90}));
    // The second run reads and replaces the same path, so this checks that no partial file
    // remains; QDir::Hidden also lists names beginning with a dot.
    QVERIFY(QDir(w().temp_dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}

void PageCommandsTest::rotation_failures_data() {
    QTest::addColumn<bool>("on_work_file"); // a first rotation has made its work file current
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("details");
    QTest::newRow("malformed selection") << false << ""
                                         << "1,,2"
                                         << "selezione di pagine non valida: c'è una voce vuota";
    QTest::newRow("malformed selection on the work file")
        << true << ""
        << "3-"
        << "selezione di pagine non valida: «3-» non è un numero di pagina né un intervallo";
    QTest::newRow("damaged document") << false << "damaged"
                                      << "tutte"
                                      << "non è un file PDF";
    QTest::newRow("temporary folder gone") << false << "no temp"
                                           << "tutte"
                                           << "impossibile scrivere";
}

void PageCommandsTest::rotation_failures() {
    QFETCH(bool, on_work_file);
    QFETCH(QString, fault);
    QFETCH(QString, pages);
    QFETCH(QString, details);
    open_base();
    // An earlier successful rotation makes the work file current, so the failing one has something
    // to lose. Its own questions are cleared, because the checks below count from zero.
    if (on_work_file) {
        rotate("90", "1");
        p->shown.clear();
    }
    // Read before the fault is injected. Where no rotation has run yet there is no work file, and
    // the array is empty.
    const QString work = w().temp_pdf("rotate");
    const QByteArray work_before = contents(work);
    // Opening for writing truncates the file, and the temporary QFile closes it at the end of the
    // statement. The window still has the document as current, so the operation meets the damage
    // only when it reads the file.
    if (fault == "damaged")
        QVERIFY(QFile(base).open(QIODevice::WriteOnly)); // emptied after it was opened
    if (fault == "no temp")
        QVERIFY(QDir(w().temp_dir.path()).removeRecursively());
    // Taken after the fault and just before the command, so a difference can only come from the
    // failed operation.
    const QString before = state();

    rotate("90", pages);
    // Two questions and one error box: the failure is reported once. Checking the number first
    // also makes the access to index 2 below valid.
    QCOMPARE(p->shown.size(), 3);
    QCOMPARE(p->shown.mid(0, 2), (QList<Shown>{ANGLE, PAGES}));
    const Shown box = p->shown[2];
    QCOMPARE(box.kind, QString("critical"));
    QCOMPARE(box.title, QString("Errore rotazione"));
    // The opening is compared exactly, while the detail may stand anywhere in the text.
    QVERIFY2(box.text.startsWith("Errore rotazione\n\nDettagli: ") && box.text.contains(details),
             qPrintable(box.text));
    QCOMPARE(state(), before);
    QCOMPARE(contents(work), work_before);
    // Both questions had a queued answer, so the error comes from the operation and not from a
    // question left without one.
    QVERIFY(p->unanswered.isEmpty());
}

void PageCommandsTest::cancelled_or_without_document_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QList<Shown>>("expected");
    // Without a document the command warns and stops before asking anything, so this is the only
    // thing shown.
    const Shown no_pdf{"warning", "PDF richiesto", "Apri prima un PDF."};
    QTest::newRow("rotation without document") << "rotate" << false << QList<Shown>{no_pdf};
    QTest::newRow("angle cancelled") << "rotate" << true << QList<Shown>{ANGLE};
    // "rotate pages" also runs the rotation, but with an angle queued, so the cancellation falls
    // on the second question and not on the first.
    QTest::newRow("pages cancelled") << "rotate pages" << true << QList<Shown>{ANGLE, PAGES};
    QTest::newRow("watermark without document") << "watermark" << false << QList<Shown>{no_pdf};
    QTest::newRow("watermark cancelled") << "watermark" << true << QList<Shown>{WATERMARK};
}

void PageCommandsTest::cancelled_or_without_document() {
    QFETCH(QString, operation);
    QFETCH(bool, open);
    QFETCH(QList<Shown>, expected);
    if (open)
        open_base();
    const QString before = state();
    if (operation == "rotate pages")
        p->items << "90"; // then the page question is cancelled
    if (operation.startsWith("rotate"))
        w().rotate_pages();
    else
        w().watermark_pdf();
    QCOMPARE(p->shown, expected);
    // The question cancelled is the one asked with no answer queued.
    QCOMPARE(p->unanswered.size(), open ? 1 : 0);
    p->unanswered.clear();
    QCOMPARE(state(), before);
    // Cancelling must leave no work file behind, not even one that never became current.
    QVERIFY(!QFile::exists(w().temp_pdf("rotate")));
    QVERIFY(!QFile::exists(w().temp_pdf("watermark")));
}

// Options shown in the dialog come back as shown, each number kept within its control's range.
void PageCommandsTest::watermark_options_data() {
    QTest::addColumn<WatermarkOptions>("shown");
    QTest::addColumn<WatermarkOptions>("read");
    QTest::newRow("defaults") << WatermarkOptions{} << WatermarkOptions{};
    // The numbers are size, opacity and angle. The spaces around the text are part of the check:
    // they must come back untrimmed.
    const WatermarkOptions top{" Riservato ", 120, 70, -90, WatermarkPosition::Top};
    QTest::newRow("top, at the upper ends") << top << top;
    const WatermarkOptions bottom{"Bozza", 8, 5, 90, WatermarkPosition::Bottom};
    QTest::newRow("bottom, at the lower ends") << bottom << bottom;
    // Each number stops at the nearer end of its range: size 500 becomes 120, opacity 100 becomes
    // 70 and angle 180 becomes 90. The empty text is returned as it is.
    QTest::newRow("past every range") << WatermarkOptions{"", 500, 100, 180, WatermarkPosition::Centre}
                                      << WatermarkOptions{"", 120, 70, 90, WatermarkPosition::Centre};
    // The same at the lower ends: 1 becomes 8, 0 becomes 5 and -400 becomes -90.
    QTest::newRow("below every range") << WatermarkOptions{"x", 1, 0, -400, WatermarkPosition::Top}
                                       << WatermarkOptions{"x", 8, 5, -90, WatermarkPosition::Top};
}

void PageCommandsTest::watermark_options() {
    QFETCH(WatermarkOptions, shown);
    QFETCH(WatermarkOptions, read);
    WatermarkDialog dialog(&w());
    // The dialog is never shown: setting and reading its options works on the controls alone.
    dialog.set_options(shown);
    const WatermarkOptions got = dialog.options();
    QCOMPARE(got.text, read.text);
    QCOMPARE(got.size, read.size);
    QCOMPARE(got.opacity, read.opacity);
    QCOMPARE(got.angle, read.angle);
    QCOMPARE(got.position, read.position);
}

void PageCommandsTest::watermark_dialog_rows() {
    WatermarkDialog dialog(&w());
    QCOMPARE(dialog.windowTitle(), QString("Filigrana testo"));
    auto* form = qobject_cast<QFormLayout*>(dialog.layout());
    QVERIFY(form);
    // Five rows with a label and a field, then one in which the buttons span both columns.
    QCOMPARE(form->rowCount(), 6);
    QStringList labels;
    QList<QWidget*> fields;
    for (int row = 0; row < 5; ++row) {
        labels << qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
        fields << form->itemAt(row, QFormLayout::FieldRole)->widget();
    }
    QCOMPARE(labels, (QStringList{"Testo", "Dimensione", "Opacità", "Angolo", "Posizione"}));
    // Compares pointers, so each label stands beside the very control the dialog reads and not
    // merely one of the same type.
    QCOMPARE(fields,
             (QList<QWidget*>{dialog.text, dialog.size, dialog.opacity, dialog.angle, dialog.position}));
    QCOMPARE(dialog.text->text(), QString("Zelkora"));
    QCOMPARE((QList<int>{dialog.size->minimum(), dialog.size->maximum(), dialog.size->value()}),
             (QList<int>{8, 120, 48}));
    QCOMPARE(dialog.opacity->orientation(), Qt::Horizontal);
    QCOMPARE((QList<int>{dialog.opacity->minimum(), dialog.opacity->maximum(), dialog.opacity->value()}),
             (QList<int>{5, 70, 18}));
    QCOMPARE((QList<int>{dialog.angle->minimum(), dialog.angle->maximum(), dialog.angle->value()}),
             (QList<int>{-90, 90, 35}));
    QStringList positions;
    for (int i = 0; i < dialog.position->count(); ++i)
        positions << dialog.position->itemText(i);
    // The order matters beyond the display, because tests choose a position by its index: 0 is
    // Centre, 1 is Top and 2 is Bottom.
    QCOMPARE(positions, (QStringList{"Centro", "Alto", "Basso"}));
    QCOMPARE(dialog.position->currentIndex(), 0);
    auto* buttons = qobject_cast<QDialogButtonBox*>(form->itemAt(5, QFormLayout::SpanningRole)->widget());
    QVERIFY(buttons);
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Clicking the real button checks that it is connected to accept(), which setting the result
    // directly would not show.
    buttons->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const WatermarkOptions o = dialog.options();
    QCOMPARE(o.text, QString("Zelkora"));
    QCOMPARE((QList<int>{o.size, o.opacity, o.angle}), (QList<int>{48, 18, 35}));
    QCOMPARE(o.position, WatermarkPosition::Centre);
    // Surrounding spaces are kept, and index 2 must read back as Bottom.
    dialog.text->setText("  Bozza  ");
    dialog.position->setCurrentIndex(2);
    QCOMPARE(dialog.options().text, QString("  Bozza  "));
    QCOMPARE(dialog.options().position, WatermarkPosition::Bottom);
}

void PageCommandsTest::watermarks_into_its_work_file() {
    open_base();
    const QByteArray original = contents(base);
    // The dash, the euro sign and the Cyrillic letters do not fit together in one Latin encoding,
    // so the text has to survive both drawing and extraction as Unicode.
    p->dialogs << fill("Bozza – €15 · Черновик");
    w().watermark_pdf();
    QCOMPARE(p->shown, QList<Shown>{WATERMARK});
    const QString work = w().temp_pdf("watermark");
    QCOMPARE(state(), QString("%1|%2|1|Aperto: work_watermark.pdf — 12 pagine — modificato").arg(work, base));
    const QString text = poppler_text(work);
    // One occurrence for each of the 12 pages; a missed page or a doubled mark would change the
    // number.
    QCOMPARE(text.count("Bozza – €15 · Черновик"), 12);
    QCOMPARE(contents(base), original);
}

void PageCommandsTest::watermarks_its_own_work_file_again() {
    open_base();
    // The two functions are used in order, one per run. Position 2 puts the second mark at the
    // bottom, away from the centred first one.
    p->dialogs << fill("Prima") << fill("Seconda", 0, 2);
    w().watermark_pdf();
    w().watermark_pdf();
    QVERIFY(p->boxes().isEmpty());
    const QString work = w().temp_pdf("watermark");
    QCOMPARE(w().current_pdf, work);
    const QString text = poppler_text(work);
    // Finding both texts on all 12 pages shows that the second run worked on the output of the
    // first and did not start again from the original.
    QCOMPARE(text.count("Prima"), 12);
    QCOMPARE(text.count("Seconda"), 12);
}

void PageCommandsTest::watermark_failures_data() {
    QTest::addColumn<bool>("on_work_file");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");
    // U+E000 is the first code point of Unicode's private use area, which has no standard
    // character assigned to it.
    const QString unknown = QString("Zelkora ") + QChar(0xE000);
    QTest::newRow("character no font has") << false << "" << unknown << "il carattere «";
    QTest::newRow("character no font has, on the work file") << true << "" << unknown << "il carattere «";
    QTest::newRow("damaged document") << false << "damaged"
                                      << "Zelkora"
                                      << "non è un file PDF";
    QTest::newRow("temporary folder gone") << false << "no temp"
                                           << "Zelkora"
                                           << "impossibile scrivere";
}

void PageCommandsTest::watermark_failures() {
    QFETCH(bool, on_work_file);
    QFETCH(QString, fault);
    QFETCH(QString, text);
    QFETCH(QString, details);
    open_base();
    // As in the rotation test, a first watermark that succeeds makes the work file current, and
    // its dialog is cleared from the record.
    if (on_work_file) {
        p->dialogs << fill("Prima");
        w().watermark_pdf();
        p->shown.clear();
    }
    const QString work = w().temp_pdf("watermark");
    const QByteArray work_before = contents(work);
    if (fault == "damaged")
        QVERIFY(QFile(base).open(QIODevice::WriteOnly));
    if (fault == "no temp")
        QVERIFY(QDir(w().temp_dir.path()).removeRecursively());
    const QString before = state();

    p->dialogs << fill(text, 35);
    w().watermark_pdf();
    // Only the dialog and one error box: the operation asks its questions in a single dialog, so
    // there is one entry fewer than for a rotation.
    QCOMPARE(p->shown.size(), 2);
    QCOMPARE(p->shown[0], WATERMARK);
    QCOMPARE(p->shown[1].kind, QString("critical"));
    QCOMPARE(p->shown[1].title, QString("Errore filigrana"));
    QVERIFY2(p->shown[1].text.startsWith("Errore filigrana\n\nDettagli: ") &&
                 p->shown[1].text.contains(details),
             qPrintable(p->shown[1].text));
    QCOMPARE(state(), before);
    // On the work file rows this proves that the earlier watermark is still intact after the
    // failure.
    QCOMPARE(contents(work), work_before);
}

ZELKORA_WINDOW_TEST_MAIN(PageCommandsTest)
#include "test_page_commands.moc"
