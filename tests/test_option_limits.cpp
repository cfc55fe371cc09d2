// Each option's limits as the user meets them: the dialog's controls and the command line accept
// the ranges and words the option structs hold, and start from the structs' defaults, so a limit
// changed in its struct changes everywhere at once.

#include "ops/dialogs/split_dialog.h"
#include "ops/dialogs/watermark_dialog.h"
#include "overlay/signature_dialog.h"
#include "overlay/signature_placement_dialog.h"
#include "tests/support/independent_reader.h"
#include "tests/support/installed_cli.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/scripted_prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Compares the dialogs' controls with the option structs, and for the watermark also the command
// line's answers and help. The tables take limits, words and defaults from the structs, and each
// row finds its control by a text key. The dialogs are built once and shared, so a test that moves
// a control has to put it back. Watermark runs write to a single out.pdf, deleted before each run
// whose output is then looked at. PAGES is both the fixture's length and the upper limit expected
// of the page controls.
constexpr int PAGES = 5;

// A control's range and the value it shows.
struct Range {
    int low = 0;
    int high = 0;
    int value = 0;
};

// A template because Qt's spin boxes and sliders both have these three getters but no common base
// that declares them.
template <class Control> Range range_of(const Control* control) {
    return {control->minimum(), control->maximum(), control->value()};
}

// Keeps the order shown, so a list with the right words in another order fails the comparison too.
QStringList items_of(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

class OptionLimitsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString source; // PAGES pages of 612 × 792 points
    // Handed to the signature dialog, and declared before it so that it is destroyed after it.
    ScriptedPrompt prompt;
    std::unique_ptr<WatermarkDialog> watermark;
    std::unique_ptr<SplitDialog> split;
    std::unique_ptr<SignatureDialog> signature;
    std::unique_ptr<SignaturePlacementDialog> placement;

    QString path(const QString& name) const { return dir.filePath(name); }
    // The watermark subcommand on the fixture with one option set, writing out.pdf.
    CliRun watermark_with(const QString& option, const QString& value) const {
        // The status is left to the caller, since number_limits makes this same call for values
        // that must pass and for values that must be refused.
        return run_cli({"watermark", source, "--text", "Filigrana", option, value, "-o", path("out.pdf")});
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void number_limits_data();
    void number_limits();
    void choice_words_data();
    void choice_words();
    void command_line_positions();
};

void OptionLimitsTest::initTestCase() {
    // Checked first because a failure here keeps QtTest from running the tests, so a missing
    // command shows up once and not as a failure of each run.
    QVERIFY(QFile::exists(ZELKORA_INSTALLED_CLI));
    source = path("five.pdf");
    write_pdf(source, pages_of(PAGES));
    watermark = std::make_unique<WatermarkDialog>();
    split = std::make_unique<SplitDialog>(PAGES);
    signature = std::make_unique<SignatureDialog>(prompt, PAGES);
    // A written signature: its slider keeps the signature's own span whatever the page.
    placement =
        std::make_unique<SignaturePlacementDialog>(SignaturePlacement{.pdf_path = source, .text = "Firma"});
}

// Takes the dialogs down in the reverse order of their making, while the prompt is still alive.
// Resetting an empty pointer does nothing, so this also holds if initTestCase stopped early.
void OptionLimitsTest::cleanupTestCase() {
    placement.reset();
    signature.reset();
    split.reset();
    watermark.reset();
}

// The first column is the key that number_limits looks up, so a new row needs an entry in the
// table there as well.
void OptionLimitsTest::number_limits_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("initial");
    QTest::addColumn<QString>("option"); // the watermark subcommand's, or none
    const WatermarkOptions w;
    QTest::newRow("watermark size") << "watermark size" << w.SIZE_LOW << w.SIZE_HIGH << w.size << "--size";
    QTest::newRow("watermark opacity")
        << "watermark opacity" << w.OPACITY_LOW << w.OPACITY_HIGH << w.opacity << "--opacity";
    QTest::newRow("watermark angle") << "watermark angle" << w.ANGLE_LOW << w.ANGLE_HIGH << w.angle
                                     << "--angle";
    const SignatureOptions s;
    // The struct holds only the lowest page. The highest is the page count the dialog was built
    // with, here 5.
    QTest::newRow("signature page") << "signature page" << s.PAGE_LOW << PAGES << s.page << QString();
    QTest::newRow("signature width") << "signature width" << s.WIDTH_LOW << s.WIDTH_HIGH << s.width
                                     << QString();
    QTest::newRow("signature font size")
        << "signature font size" << s.FONT_SIZE_LOW << s.FONT_SIZE_HIGH << s.font_size << QString();
    QTest::newRow("signature x") << "signature x" << s.PLACE_LOW << s.PLACE_HIGH << s.x << QString();
    QTest::newRow("signature y") << "signature y" << s.PLACE_LOW << s.PLACE_HIGH << s.y << QString();
    QTest::newRow("placement size") << "placement size" << s.WIDTH_LOW << s.WIDTH_HIGH << s.width
                                    << QString();
    // The last page starts at the document's end, the whole document being the first choice.
    const SplitOptions p;
    QTest::newRow("split first page") << "split first page" << p.PAGE_LOW << PAGES << p.start << QString();
    QTest::newRow("split last page") << "split last page" << p.PAGE_LOW << PAGES << PAGES << QString();
}

void OptionLimitsTest::number_limits() {
    QFETCH(QString, control);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, initial);
    QFETCH(QString, option);
    // Built again for each row from the live controls, so the values are the defaults only as long
    // as no earlier test has left a control changed.
    const QHash<QString, Range> shown{
        {"watermark size", range_of(watermark->size)},
        {"watermark opacity", range_of(watermark->opacity)},
        {"watermark angle", range_of(watermark->angle)},
        {"signature page", range_of(signature->page)},
        {"signature width", range_of(signature->width)},
        {"signature font size", range_of(signature->font_size)},
        {"signature x", range_of(signature->x)},
        {"signature y", range_of(signature->y)},
        {"placement size", range_of(placement->size_slider)},
        {"split first page", range_of(split->start)},
        {"split last page", range_of(split->end)},
    };
    // Without this a mistyped key would give a Range of zeros, and the failure would look like
    // wrong limits.
    QVERIFY(shown.contains(control));
    QCOMPARE(shown[control].low, low);
    QCOMPARE(shown[control].high, high);
    QCOMPARE(shown[control].value, initial);
    if (option.isEmpty())
        return;

    // The command line takes both ends and refuses what lies beyond them, naming the range.
    for (const int value : {low, high}) {
        // A file left by the run before would satisfy the check below even if this run wrote
        // nothing.
        QFile::remove(path("out.pdf"));
        const CliRun run = watermark_with(option, QString::number(value));
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(QFile::exists(path("out.pdf")));
    }
    // One step outside at each end: for a range of 10 to 20, the values 9 and 21 must be refused,
    // the first with "da 10 a 20, non «9»".
    for (const int value : {low - 1, high + 1}) {
        QFile::remove(path("out.pdf"));
        const CliRun run = watermark_with(option, QString::number(value));
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QString("da %1 a %2, non «%3»").arg(low).arg(high).arg(value)),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(path("out.pdf")));
    }
    // Its help gives the same range and default.
    const CliRun help = run_cli({"watermark", "--help"});
    QCOMPARE(help.status, 0);
    // Multiline matching ties ^ and $ to a single line of the help. For --size with range 10 to 20
    // and default 15, that line is two spaces, the option, one word for its value, then "da 10 a
    // 20 (predefinito 15)" and nothing more.
    const QRegularExpression line(
        QString(R"(^  %1 +\S+ +da %2 a %3 \(predefinito %4\)$)").arg(option).arg(low).arg(high).arg(initial),
        QRegularExpression::MultilineOption);
    QVERIFY2(line.match(help.out).hasMatch(), qPrintable(help.out));
    // The usage line shows the default as the option's sample value, as in "[--size 15]".
    QVERIFY(help.out.contains(QString("[%1 %2]").arg(option).arg(initial)));
}

void OptionLimitsTest::choice_words_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("words");
    QStringList positions;
    for (const char* name : WatermarkOptions::POSITION_NAMES)
        positions << name;
    QTest::newRow("watermark positions") << "watermark positions" << positions;
    QTest::newRow("signature kinds") << "signature kinds"
                                     << QStringList{SignatureOptions::IMAGE_KIND,
                                                    SignatureOptions::WRITTEN_KIND};
    // A single control with one text, put in a list so that it can share the comparison with the
    // combo boxes.
    QTest::newRow("split into single pages")
        << "split into single pages" << QStringList{SplitOptions::SINGLE_PAGES_CHOICE};
}

void OptionLimitsTest::choice_words() {
    QFETCH(QString, control);
    QFETCH(QStringList, words);
    const QHash<QString, QStringList> shown{
        {"watermark positions", items_of(watermark->position)},
        {"signature kinds", items_of(signature->mode)},
        {"split into single pages", {split->single_pages->text()}},
    };
    QVERIFY(shown.contains(control));
    QCOMPARE(shown[control], words);
}

// The command line's positions are the dialog's, in lower case, and each puts the text where the
// dialog's position of that name does; another word is refused with the list of them.
void OptionLimitsTest::command_line_positions() {
    QStringList words;
    for (int i = 0; i < watermark->position->count(); ++i) {
        // The dialog itself translates the name into a position, so the command line's result is
        // measured against what a user choosing that item would get.
        watermark->position->setCurrentIndex(i);
        const WatermarkPosition chosen = watermark->options().position;
        const QString word = watermark->position->itemText(i).toLower();
        words << word;
        QFile::remove(path("out.pdf"));
        // At angle 0 the text lies level, so its box is only as high as the line and says where
        // the baseline is. A slanted word would have a much taller box, which would prove little.
        const CliRun run = run_cli({"watermark", source, "--text", "Filigrana", "--angle", "0", "--position",
                                    word, "-o", path("out.pdf")});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QList<PopplerWord> found = poppler_words(path("out.pdf"), 1);
        found.removeIf([](const PopplerWord& w) { return w.text != "Filigrana"; }); // the page's own text
        // Also guards found[0] below, as a failed comparison leaves the test here.
        QCOMPARE(found.size(), 1);
        // The baseline lies inside the word's box.
        const QRectF box = found[0].box;
        // The size is that of the fixture's pages. Heights are counted downwards from the top of
        // the page, and one point of slack is left at the bottom: a box from 380 to 430 accepts a
        // baseline below 380 and down to 431.
        const double baseline = ops::watermark_baseline(QSizeF(612, 792), chosen).y();
        QVERIFY2(box.top() < baseline && baseline <= box.bottom() + 1,
                 qPrintable(QString("%1: box %2 to %3, baseline %4")
                                .arg(word)
                                .arg(box.top())
                                .arg(box.bottom())
                                .arg(baseline)));
    }
    // The loop left the last position selected, so the shared dialog goes back to its defaults.
    watermark->set_options(WatermarkOptions{});
    const CliRun refused = watermark_with("--position", "sinistra");
    QCOMPARE(refused.status, 2);
    // Joins the words as the message does, with "o" before the last: a, b and c become "a, b o c".
    const QString listed = words.mid(0, words.size() - 1).join(", ") + " o " + words.last();
    QVERIFY2(refused.err.contains(QString("--position vuole %1, non «sinistra»").arg(listed)),
             qPrintable(refused.err));
    const CliRun help = run_cli({"watermark", "--help"});
    QVERIFY(help.out.contains(QString("[--position %1]").arg(words.join('|'))));
    // The default position's number serves as an index into the words, so the enumerators must
    // follow the order of the dialog's items, counted from 0.
    QVERIFY(help.out.contains(
        QString("%1 (predefinito %2)").arg(listed, words.value(int(WatermarkOptions().position)))));
}

// The dialogs are widgets and need a full QApplication, which this macro creates before the test
// object.
QTEST_MAIN(OptionLimitsTest)
#include "test_option_limits.moc"
