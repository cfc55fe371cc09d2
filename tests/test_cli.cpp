// The command-line twin as users run it: the executable of an installed tree, every subcommand on
// small fixtures with its result read back by qpdf and poppler, passwords through each route,
// and the exit status and one line on standard error for usage errors and failures.

#include "tests/support/independent_reader.h"
#include "tests/support/installed_cli.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Standard error as a failure leaves it: one line, naming the tool.
bool one_reason_line(const CliRun& run) {
    // One newline in all, and that one at the end, means exactly one line; empty standard error
    // fails on the prefix.
    return run.err.startsWith("zelkora-pdf: ") && run.err.count('\n') == 1 && run.err.endsWith('\n');
}

// Starts from the test's own environment, so that the tool keeps PATH and the rest, and replaces
// the variable if it is already set.
QProcessEnvironment with_variable(const QString& name, const QString& value) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(name, value);
    return environment;
}

// Every page's size as pdfinfo reads it, `password` opening a protected file.
QList<QSizeF> poppler_page_sizes_of(const QString& path, const QString& password = {}) {
    // A page range makes pdfinfo print a numbered size line per page; the upper bound just has to
    // exceed any fixture's page count.
    QStringList arguments{"-f", "1", "-l", "100000"};
    // Without a password the option is left out altogether. A file that needs one then yields no
    // size lines and the list comes back empty, which fails a comparison of sizes or counts.
    if (!password.isEmpty())
        arguments << "-upw" << password;
    static const QRegularExpression line(R"(Page\s+\d+ size:\s+([0-9.]+) x ([0-9.]+))");
    QList<QSizeF> sizes;
    const QString info = QString::fromUtf8(tool_output("pdfinfo", arguments << path));
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto match = it.next();
        sizes << QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return sizes;
}

// Turns a list into text such as "600,603,604", the form the expected columns use, so that a
// failed comparison shows both lists whole.
QString joined(const QList<int>& numbers) {
    QStringList out;
    for (int n : numbers)
        out << QString::number(n);
    return out.join(',');
}

} // namespace

// The fixtures `source` and `picture` are made once in initTestCase and serve as input to the
// tests after it, so a test that writes onto its input must work on a copy. The data-driven tests
// that look at out.pdf remove it before running the tool, since its path is shared by all rows.
class CliTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString source;  // five pages, 600 to 604 points wide, so each page tells where it came from
    QString picture; // 200 × 100 pixels

    QString path(const QString& name) const { return dir.filePath(name); }
    // The words of a row, with {in}, {dir} and {img} put in.
    QStringList words(const QString& row, const QString& folder) const {
        // Underscores must be turned into spaces before the placeholders are filled in, or an
        // underscore in a temporary path would be changed as well. So "Bozza_interna" reaches the
        // tool as one argument with a space, while "{out}" keeps its path intact. An empty row
        // gives an empty list, the tool run with no arguments.
        QStringList out;
        // An underscore in a row stands for a space inside one word.
        for (QString word : row.split(' ', Qt::SkipEmptyParts))
            out << word.replace('_', ' ')
                       .replace("{in}", source)
                       .replace("{dir}", folder)
                       .replace("{img}", picture)
                       .replace("{out}", path("out.pdf"));
        return out;
    }

private slots:
    void initTestCase();
    void every_subcommand_data();
    void every_subcommand();
    void damaged_page_tree_data();
    void damaged_page_tree();
    void output_onto_its_input();
    void protected_input_through_each_route();
    void merge_keeps_the_first_protection_data();
    void merge_keeps_the_first_protection();
    void protect_takes_its_new_password_the_same_ways();
    void asks_on_a_terminal_with_echo_off();
    void usage_errors_data();
    void usage_errors();
    void failures_data();
    void failures();
    void page_files_are_replaced_only_when_asked_data();
    void page_files_are_replaced_only_when_asked();
    void pictures_on_a_full_disk_are_removed();
    void help_and_version();
    void words_read_as_qpdf_reads_them_data();
    void words_read_as_qpdf_reads_them();
    void standard_streams_data();
    void standard_streams();
    void a_password_for_standard_input_is_asked_on_the_terminal();
    void warnings_once_quiet_and_verbose_data();
    void warnings_once_quiet_and_verbose();
    void info_as_json_data();
    void info_as_json();
};

void CliTest::initTestCase() {
    // A failure in initTestCase makes QtTest skip the remaining tests, so a missing executable is
    // reported once, here.
    QVERIFY(QFile::exists(ZELKORA_INSTALLED_CLI));
    source = path("five.pdf");
    // Pages 2 and 4, at indexes 1 and 3, carry the words searched for; hence the "2 4" expected of
    // every search for "rara".
    QList<PageSpec> pages = pages_from_width(5, 600);
    pages[1].text = "Parola rara";
    pages[3].text = "Parola rara";
    write_pdf(source, pages);
    picture = path("firma.png");
    // The two sides differ so that a swap of width and height would show when the picture is read
    // back from a PDF.
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(picture));
}

void CliTest::every_subcommand_data() {
    QTest::addColumn<QString>("row");
    // What to read back: "widths" of out.pdf, "rotations", "text", "files" of the folder, "stdout".
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    // The same file given twice must count as two sources, so its five widths appear twice in a
    // row.
    QTest::newRow("merge") << "merge {in} {in} -o {out}"
                           << "widths"
                           << "600,601,602,603,604,600,601,602,603,604";
    QTest::newRow("extract a range") << "extract {in} --pages 3-5 -o {out}"
                                     << "widths"
                                     << "602,603,604";
    QTest::newRow("extract a selection") << "extract {in} --pages 1,4-5 -o {out}"
                                         << "widths"
                                         << "600,603,604";
    // Files are named after the page's number in the source, so a split of pages 2-3 starts at
    // pagina_2 and not at pagina_1.
    QTest::newRow("split") << "split {in} --pages 2-3 -d {dir}"
                           << "files"
                           << "pagina_2.pdf,pagina_3.pdf";
    QTest::newRow("split every page") << "split {in} -d {dir}"
                                      << "files"
                                      << "pagina_1.pdf,pagina_2.pdf,pagina_3.pdf,pagina_4.pdf,pagina_5.pdf";
    QTest::newRow("rotate some") << "rotate {in} --angle 90 --pages 1,3 -o {out}"
                                 << "rotations"
                                 << "90,0,90,0,0";
    // The value is joined to its option by "=" here and set apart by a space in the row above;
    // both forms have to work.
    QTest::newRow("rotate all") << "rotate {in} --angle=270 -o {out}"
                                << "rotations"
                                << "270,270,270,270,270";
    QTest::newRow("watermark")
        << "watermark {in} --text Bozza_interna --size 30 --angle 0 --position alto -o {out}"
        << "text"
        << "Bozza interna";
    // Cyrillic text must come back from poppler as the same characters, which takes a font that
    // maps its glyphs back to Unicode.
    QTest::newRow("watermark in an embedded face") << "watermark {in} --text Черновик --angle=0 -o {out}"
                                                   << "text"
                                                   << "Черновик";
    // Expected as page, then the picture's size in pixels: the 100 given as --width sets how wide
    // it is drawn and must not resample the 200 × 100 original.
    QTest::newRow("stamp") << "stamp {in} --image {img} --page 2 --x 10 --y 20 --width 100 -o {out}"
                           << "images"
                           << "2:200x100";
    QTest::newRow("compress") << "compress {in} -o {out}"
                              << "widths"
                              << "600,601,602,603,604";
    // A picture 200 pixels wide gives a page of 150 points, three quarters of a point per pixel.
    QTest::newRow("images to pdf") << "images-to-pdf {img} {img} -o {out}"
                                   << "widths"
                                   << "150,150";
    // Numbers are padded to three digits here, unlike those of split, so the names sort in page
    // order.
    QTest::newRow("pages to images")
        << "pdf-to-images {in} -d {dir} --format jpg --dpi 36"
        << "files"
        << "pagina_001.jpg,pagina_002.jpg,pagina_003.jpg,pagina_004.jpg,pagina_005.jpg";
    QTest::newRow("search") << "search {in} rara"
                            << "stdout"
                            << "2 4\n";
    QTest::newRow("info")
        << "info {in}"
        << "stdout"
        << "Pagine: 5\nPagina 1: 600 × 300 pt\nPagina 2: 601 × 300 pt\nPagina 3: 602 × 300 pt\n"
           "Pagina 4: 603 × 300 pt\nPagina 5: 604 × 300 pt\nCifratura: nessuna\n";
}

void CliTest::every_subcommand() {
    QFETCH(QString, row);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    // A folder of its own for each row, so that the "files" check lists what this run wrote and
    // nothing older.
    QTemporaryDir folder;
    // All rows share out.pdf: a file left by an earlier row would otherwise pass for the output of
    // a run that wrote none.
    QFile::remove(path("out.pdf"));
    const CliRun run = run_cli(words(row, folder.path()));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // Success has to be silent on standard error, not merely end with status 0.
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    if (check == "widths") {
        QVERIFY(qpdf_check(path("out.pdf")));
        QList<int> widths;
        for (const QSizeF& size : poppler_page_sizes_of(path("out.pdf")))
            widths << qRound(size.width());
        QCOMPARE(joined(widths), expected);
    } else if (check == "rotations") {
        QCOMPARE(joined(poppler_rotations(path("out.pdf"))), expected);
    } else if (check == "text") {
        // Looks for the text anywhere in the document, since pages 2 and 4 of the source carry
        // words of their own.
        QVERIFY(poppler_text(path("out.pdf")).contains(expected));
    } else if (check == "images") {
        // pdfimages -list prints a heading and a rule before its first picture, so that picture is
        // on the third line, index 2. Its fields 0, 3 and 4 are page, width and height; value()
        // gives an empty string where one is absent, so a PDF without pictures fails the
        // comparison instead of going out of bounds.
        const QString list = QString::fromUtf8(tool_output("pdfimages", {"-list", path("out.pdf")}));
        const QStringList fields = list.split('\n').value(2).simplified().split(' ');
        QCOMPARE(QString("%1:%2x%3").arg(fields.value(0), fields.value(3), fields.value(4)), expected);
    } else if (check == "files") {
        // Sorted by name and joined, so a missing file, an extra one and a wrong name all show up
        // in one comparison.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name).join(','), expected);
        for (const QString& file : QDir(folder.path()).entryList({"*.pdf"}, QDir::Files))
            QVERIFY(qpdf_check(QDir(folder.path()).filePath(file)));
    } else {
        // Any other value of the check column lands here and is compared with standard output in
        // full.
        QCOMPARE(run.out, expected);
    }
}

// A tree that claims 30 pages among null kids: what is written holds the two pages read, in a
// tree qpdf accepts, even where the output would be no smaller than the file (compress then keeps
// the file's own bytes when they are sound).
void CliTest::damaged_page_tree_data() {
    QTest::addColumn<QByteArray>("pages_node");
    QTest::addColumn<QString>("row");
    // Each node becomes object 2, the root of the page tree, with the pages at objects 3 and 4. In
    // the last tree the count agrees with the number of kids, 3, yet one kid is null, so comparing
    // the two numbers would not reveal the damage.
    const QList<std::pair<const char*, QByteArray>> trees{
        {"a null first kid", "<< /Type /Pages /Count 30 /Kids [null 3 0 R 4 0 R] >>"},
        {"a null between", "<< /Type /Pages /Count 30 /Kids [3 0 R null null 4 0 R null] >>"},
        {"as many kids as counted", "<< /Type /Pages /Count 3 /Kids [3 0 R null 4 0 R] >>"},
    };
    const QList<std::pair<const char*, QString>> commands{
        {"compress", "compress {in} -o {out}"},
        {"rotate", "rotate {in} --angle 90 -o {out}"},
        {"watermark", "watermark {in} --text Bozza -o {out}"},
        {"stamp", "stamp {in} --image {img} --page 2 --x 10 --y 10 --width 50 -o {out}"},
    };
    // Three trees by four commands make twelve rows, each named after both, such as "rotate, a
    // null between".
    for (const auto& [tree, node] : trees)
        for (const auto& [command, row] : commands)
            QTest::addRow("%s, %s", command, tree) << node << row;
}

void CliTest::damaged_page_tree() {
    QFETCH(QByteArray, pages_node);
    QFETCH(QString, row);
    const QString damaged = path("damaged.pdf");
    {
        // The inner block closes the file, and so flushes it, before any tool reads it.
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf_from_objects(
            {"<< /Type /Catalog /Pages 2 0 R >>", pages_node, blank_page(200), blank_page(300)}));
    }
    // The fixture must really be broken in qpdf's eyes; if qpdf accepted it, the check of the
    // output further down would prove nothing.
    QVERIFY(!qpdf_check(damaged));
    QFile::remove(path("out.pdf"));
    // In each of these rows "{in}" is the second word, so index 1 holds the source and is swapped
    // for the damaged file. A new row has to keep its input in that place.
    QStringList arguments = words(row, dir.path());
    arguments[1] = damaged;
    const CliRun run = run_cli(arguments);
    // Standard error is shown on failure but not required to be empty, as it is in
    // every_subcommand, because a damaged input may draw warnings.
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(qpdf_check(path("out.pdf")));
    QList<int> widths;
    for (const QSizeF& size : poppler_page_sizes_of(path("out.pdf")))
        widths << qRound(size.width());
    QCOMPARE(joined(widths), QString("200,300")); // pdfinfo gives the sizes before any rotation
}

void CliTest::output_onto_its_input() {
    // The shared source must stay as it is for the other tests, so the file to be overwritten is a
    // copy.
    const QString copy = path("own.pdf");
    QFile::remove(copy);
    QVERIFY(QFile::copy(source, copy));
    // Input and output are one path, so the tool must finish reading before it replaces the file.
    // The extraction afterwards reads what this run wrote, which shows that the replaced file is
    // whole.
    QCOMPARE(run_cli({"rotate", copy, "--angle", "180", "-o", copy}).status, 0);
    QCOMPARE(joined(poppler_rotations(copy)), QString("180,180,180,180,180"));
    QCOMPARE(run_cli({"extract", copy, "--pages", "2", "-o", copy}).status, 0);
    QCOMPARE(poppler_page_sizes_of(copy).size(), 1);
    // Nothing may remain beside the result: no name ending in .part and no hidden file.
    QVERIFY(QDir(dir.path()).entryList({"*.part", ".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void CliTest::protected_input_through_each_route() {
    // The accent in the password makes its encoding matter: the same characters come from qpdf's
    // arguments, a file and a variable, and all of them must open the document.
    const QString locked = path("locked.pdf");
    QCOMPARE(qpdf_encrypt(source, locked, "perché", "proprietario", "aes-256").exit_code, 0);
    const QString right = path("right.txt"), wrong = path("wrong.txt");
    {
        QFile file(right);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The line break at the end is not part of the password; the run with this file succeeds
        // only if the tool drops it.
        file.write("perché\n");
    }
    {
        QFile file(wrong);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("sbagliata\n");
    }
    // Readable by their owner alone, as password files should be (others get a warning).
    for (const QString& file : {right, wrong})
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The password file and the variable open it; the output keeps its protection.
    CliRun run =
        run_cli({"extract", locked, "--pages", "2-3", "--password-file", right, "-o", path("out.pdf")});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // Extracting from a protected file must not produce one in clear, and the copy opens with the
    // password of the original.
    QVERIFY(requires_password(path("out.pdf")));
    QCOMPARE(poppler_page_sizes_of(path("out.pdf"), "perché").size(), 2);
    // The same document with the password given by the environment alone, with no option on the
    // command line.
    run = run_cli({"search", locked, "rara"}, with_variable("ZELKORA_PASSWORD", "perché"));
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QString("2 4\n"));
    // A wrong password, or none with no terminal to ask on, is a failure with its reason.
    run = run_cli({"info", locked, "--password-file", wrong});
    QCOMPARE(run.status, 1);
    QVERIFY2(one_reason_line(run) && run.err.contains("password"), qPrintable(run.err));
    // With no password from any route the run must fail at once rather than wait for an answer,
    // and the reason has to name the variable that could supply one.
    run = run_cli({"info", locked});
    QCOMPARE(run.status, 1);
    QVERIFY2(one_reason_line(run) && run.err.contains("ZELKORA_PASSWORD"), qPrintable(run.err));
    // A password is never a command-line argument.
    QCOMPARE(run_cli({"info", locked, "--password", "perché"}).status, 2);
}

void CliTest::merge_keeps_the_first_protection_data() {
    QTest::addColumn<QString>("method");
    // Either password opens the source, but which one was given decides what the merged file can
    // keep of the owner's password.
    QTest::addColumn<QString>("typed");   // the password ZELKORA_PASSWORD gives
    QTest::addColumn<bool>("no_protect"); // --no-protect given
    QTest::newRow("AES-256, user password") << "aes-256"
                                            << "perché" << false;
    QTest::newRow("AES-256, owner password") << "aes-256"
                                             << "proprietario" << false;
    QTest::newRow("AES-128, owner password") << "aes-128"
                                             << "proprietario" << false;
    QTest::newRow("AES-256, --no-protect") << "aes-256"
                                           << "perché" << true;
}

void CliTest::merge_keeps_the_first_protection() {
    QFETCH(QString, method);
    QFETCH(QString, typed);
    QFETCH(bool, no_protect);
    const QString locked = path("merge_locked.pdf");
    // The user's and the owner's passwords differ, so that the checks at the end can tell which of
    // them the output still accepts.
    QCOMPARE(qpdf_encrypt(source, locked, "perché", "proprietario", method).exit_code, 0);
    const QString out = path("merged.pdf");
    QFile::remove(out);
    // The plain source first: the protection is the first protected source's, wherever it is.
    QStringList arguments{"merge", source, locked, "-o", out};
    if (no_protect)
        arguments << "--no-protect";
    const CliRun run = run_cli(arguments, with_variable("ZELKORA_PASSWORD", typed));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // One comparison covers both cases: the output asks for a password exactly when --no-protect
    // was not given.
    QCOMPARE(requires_password(out), !no_protect);
    if (no_protect) {
        // Five pages from each source, read without a password. The checks after the return need a
        // protected output and do not apply here.
        QCOMPARE(poppler_page_sizes_of(out).size(), 10);
        return;
    }
    QCOMPARE(poppler_page_sizes_of(out, "perché").size(), 10);
    // Asks qpdf what a given password counts as in the merged file. Its report tells the user's
    // password from the owner's, which merely opening the file would not.
    const auto supplied = [&](const QString& password) {
        return QString::fromUtf8(tool_output("qpdf", {"--show-encryption", "--password=" + password, out}));
    };
    // The user password opens it as the user's; the owner's is still the owner's when it was
    // given, and a password nobody knows when only the user's was.
    QVERIFY(supplied("perché").contains("Supplied password is user password"));
    // Compares two truths: with "proprietario" typed, qpdf must recognise it as the owner's; with
    // "perché" typed, it must not, since the tool had no way to learn it.
    QCOMPARE(supplied("proprietario").contains("Supplied password is owner password"),
             typed == "proprietario");
}

void CliTest::protect_takes_its_new_password_the_same_ways() {
    const QString secret = path("new.txt");
    {
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // As with the password of an input, the final line break must be dropped: qpdf opens the
        // result with "nuova" alone.
        file.write("nuova\n");
    }
    QCOMPARE(run_cli({"protect", source, "--new-password-file", secret, "-o", path("p1.pdf")}).status, 0);
    QCOMPARE(
        run_cli({"protect", source, "-o", path("p2.pdf")}, with_variable("ZELKORA_NEW_PASSWORD", "nuova"))
            .status,
        0);
    for (const QString& file : {path("p1.pdf"), path("p2.pdf")}) {
        const QString shown =
            QString::fromUtf8(tool_output("qpdf", {"--show-encryption", "--password=nuova", file}));
        // Revision 6 is the security handler of PDF 2.0, with AES-256, so this also pins the
        // strength that protect uses by default.
        QVERIFY2(shown.contains("R = 6"), qPrintable(shown));
        QVERIFY(requires_password(file));
    }
    // No new password and no terminal: nothing is written.
    const CliRun run = run_cli({"protect", source, "-o", path("p3.pdf")});
    // Lacking a new password is a usage error, status 2, whereas lacking the password of a
    // protected input is a failure, status 1.
    QCOMPARE(run.status, 2);
    QVERIFY(one_reason_line(run));
    QVERIFY(!QFile::exists(path("p3.pdf")));
}

// A terminal made by script(1), from util-linux: what is typed there reaches the tool as from a
// keyboard, and what the terminal echoes comes back on standard output.
CliRun run_on_terminal(const QString& command, const QList<QByteArray>& typed) {
    QProcess process;
    // With -e script ends with the command's own exit status and with -q it adds no messages of
    // its own; the transcript file goes to /dev/null. The command passes through a shell, so
    // callers must quote their paths.
    process.start("script", {"-q", "-e", "-c", command, "/dev/null"});
    process.waitForStarted();
    QByteArray shown;
    // Answer number n is sent once n prompts have been counted in everything shown so far.
    // Matching "assword" covers both "Password" and "password". An answer sent earlier could be
    // echoed before the tool turns echo off. If the tool ends early the inner loop stops, so a
    // missing prompt does not hang the test.
    for (qsizetype asked = 1; asked <= typed.size(); ++asked) {
        // Typed once the tool has asked (every question names a password), as a person would.
        while (shown.count("assword") < asked && process.state() == QProcess::Running)
            if (process.waitForReadyRead(100))
                shown += process.readAllStandardOutput();
        process.write(typed[asked - 1] + "\n");
        process.waitForBytesWritten(5000);
    }
    process.waitForFinished(60000);
    // Adds what came after the last prompt. The output read in the loop has already left the
    // process's buffer, so the two must be joined to give the whole text.
    shown += process.readAllStandardOutput();
    // A crash is reported as -1, which matches none of the statuses the tests expect.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(shown),
            QString::fromUtf8(process.readAllStandardError())};
}

void CliTest::asks_on_a_terminal_with_echo_off() {
    const QString locked = path("terminal.pdf");
    QCOMPARE(qpdf_encrypt(source, locked, "perché", "proprietario", "aes-256").exit_code, 0);
    // Single quotes keep the path one word for the shell that script starts.
    const QString tool = QString("'%1'").arg(ZELKORA_INSTALLED_CLI);
    // A wrong password, then the right one: asked again, never shown.
    CliRun run = run_on_terminal(tool + " info '" + locked + "'", {"sbagliata", "perché"});
    // Status 0 proves that the wrong first answer did not end the run: the tool asked a second
    // time and took the right one.
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains("Password di terminal.pdf:") &&
                 run.out.contains("Cifratura: Standard V5 R6 256-bit AES"),
             qPrintable(run.out));
    // The output includes whatever the terminal echoed, so finding either answer in it would mean
    // that echo was left on.
    QVERIFY(!run.out.contains("perché") && !run.out.contains("sbagliata"));
    // The new password of protect is asked twice.
    const QString protected_copy = path("terminal_protected.pdf");
    run = run_on_terminal(tool + " protect '" + source + "' -o '" + protected_copy + "'",
                          {"segreta9", "segreta9"});
    QCOMPARE(run.status, 0);
    QVERIFY(!run.out.contains("segreta9"));
    // Needing a password is not enough, as a mistyped one would do as well; the qpdf call that
    // follows shows that it is the one typed.
    QVERIFY(requires_password(protected_copy));
    QVERIFY(
        QString::fromUtf8(tool_output("qpdf", {"--show-encryption", "--password=segreta9", protected_copy}))
            .contains("R = 6"));
    // Two answers that differ write nothing.
    const QString refused = path("terminal_refused.pdf");
    run = run_on_terminal(tool + " protect '" + source + "' -o '" + refused + "'", {"una", "altra"});
    // Two differing answers are a failure, status 1, not the status 2 given when no new password
    // can be had at all.
    QCOMPARE(run.status, 1);
    QVERIFY(run.out.contains("le due password non coincidono"));
    QVERIFY(!QFile::exists(refused));
}

void CliTest::usage_errors_data() {
    QTest::addColumn<QString>("row");
    // An empty row becomes an empty argument list, the tool called with no words after its name.
    QTest::newRow("no command") << "";
    QTest::newRow("unknown command") << "unisci {in}";
    QTest::newRow("unknown option") << "rotate {in} --angle 90 --verso destra -o {out}";
    // The option comes last, so there is no following word to take as its value.
    QTest::newRow("option without its value") << "rotate {in} --angle";
    QTest::newRow("angle not allowed") << "rotate {in} --angle 45 -o {out}";
    QTest::newRow("no output") << "compress {in}";
    QTest::newRow("malformed pages") << "extract {in} --pages 3-x -o {out}";
    // The range is well formed but lies beyond the five pages, so it can be refused only after the
    // document has been opened; it still counts as a usage error.
    QTest::newRow("pages outside the document") << "extract {in} --pages 9-12 -o {out}";
    QTest::newRow("one file to merge") << "merge {in} -o {out}";
    QTest::newRow("opacity out of range") << "watermark {in} --text T --opacity 99 -o {out}";
    QTest::newRow("unknown position") << "watermark {in} --text T --position sinistra -o {out}";
    QTest::newRow("format") << "pdf-to-images {in} -d {dir} --format gif";
    QTest::newRow("extra argument") << "info {in} {in}";
}

void CliTest::usage_errors() {
    QFETCH(QString, row);
    QFile::remove(path("out.pdf"));
    const CliRun run = run_cli(words(row, dir.path()));
    // Status 2 sets wrong usage apart from work that failed, which ends with 1.
    QCOMPARE(run.status, 2);
    QVERIFY2(one_reason_line(run), qPrintable(run.err));
    // The reason goes to standard error alone, so a script that captures standard output receives
    // nothing.
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(path("out.pdf")));
}

void CliTest::failures_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");
    // {dir} is the shared test folder here; assente.pdf is not created there, while testo.pdf and
    // rotta.png are written by the test before each run.
    QTest::newRow("missing file") << "info " + QString("{dir}/assente.pdf") << "file non trovato";
    QTest::newRow("a text named .pdf") << "compress {dir}/testo.pdf -o {out}"
                                       << "PDF";
    // The folder "manca" does not exist. The tool has to say so and not create it, for a single
    // output file as for a folder of pages.
    QTest::newRow("missing folder") << "rotate {in} --angle 90 -o {dir}/manca/out.pdf"
                                    << "cartella";
    QTest::newRow("missing folder for pages") << "split {in} -d {dir}/manca"
                                              << "cartella";
    // The toolkit's own warnings about a damaged picture ("libpng error: …") stay off standard error.
    QTest::newRow("damaged picture to stamp")
        << "stamp {in} --image {dir}/rotta.png --page 1 --x 10 --y 10 --width 50 -o {out}"
        << "impossibile inserire l'immagine a pagina 1: immagine illeggibile o danneggiata";
    QTest::newRow("damaged picture to convert") << "images-to-pdf {dir}/rotta.png -o {out}"
                                                << "i dati dell'immagine sono danneggiati";
}

void CliTest::failures() {
    QFETCH(QString, row);
    QFETCH(QString, reason);
    // Both damaged inputs are written for every row, whether or not it uses them, so that rows can
    // run alone or in any order.
    QFile text(path("testo.pdf"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("solo testo, nessun PDF\n");
    text.close();
    // A PNG whose pixel data is not what its header says: the header reads, the picture does not.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(&buffer, "PNG"));
    }
    // In a PNG a chunk's data follow its four-letter type, so the pixel data start four bytes
    // after the "I" of IDAT. Eight bytes are overwritten with eight, which leaves every length and
    // offset in the file as it was and spoils only the compressed data and their checksum.
    const qsizetype data = png.indexOf("IDAT") + 4;
    png.replace(data, 8, QByteArray(8, '\0'));
    QFile broken(path("rotta.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(png);
    broken.close();
    const CliRun run = run_cli(words(row, dir.path()));
    // Status 1: the command was well formed and the work could not be done.
    QCOMPARE(run.status, 1);
    QVERIFY2(one_reason_line(run) && run.err.contains(reason), qPrintable(run.err));
    // The reason may come only in the tool's own words; a message from the picture library or from
    // Qt would be a second voice on standard error.
    QVERIFY2(!run.err.contains("libpng") && !run.err.contains("QBuffer"), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

// A folder that already holds a file of a name the subcommand would write: without --overwrite
// nothing is written and the failure says why; with it, the files are replaced.
void CliTest::page_files_are_replaced_only_when_asked_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("other"); // a file the subcommand writes where nothing was
    // The file already there is the middle one of the three, so a tool that noticed the clash only
    // on reaching it would leave pagina_2.pdf behind.
    QTest::newRow("split") << "split {in} --pages 2-4 -d {dir}"
                           << "pagina_3.pdf"
                           << "pagina_2.pdf";
    // Here the clash is with the last of the five pictures; finding it page by page would leave
    // the four before it in the folder.
    QTest::newRow("pdf-to-images") << "pdf-to-images {in} -d {dir} --dpi 10"
                                   << "pagina_005.png"
                                   << "pagina_001.png";
}

void CliTest::page_files_are_replaced_only_when_asked() {
    QFETCH(QString, row);
    QFETCH(QString, present);
    QFETCH(QString, other);
    QTemporaryDir folder;
    const QString earlier = QDir(folder.path()).filePath(present);
    QFile file(earlier);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("di prima");
    file.close();

    CliRun run = run_cli(words(row, folder.path()));
    QCOMPARE(run.status, 1);
    QVERIFY2(one_reason_line(run) && run.err.contains("contiene già 1 file con gli stessi nomi") &&
                 run.err.contains("--overwrite"),
             qPrintable(run.err));
    // Hidden files are listed too, so not even a temporary of the refused run may remain beside
    // the earlier file.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{present});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("di prima"));
    file.close();

    // The same row with one more word, so --overwrite is the only difference between the refusal
    // and the success.
    run = run_cli(words(row + " --overwrite", folder.path()));
    QVERIFY2(run.status == 0 && run.err.isEmpty(), qPrintable(run.err));
    // Shows that the run wrote its whole set and did not merely replace the file that stood in the
    // way.
    QVERIFY(QFile::exists(QDir(folder.path()).filePath(other)));
    // Opens the file by name once more, so it reads whatever now stands there even if the tool
    // swapped in a new file.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() != QByteArray("di prima"));
}

// The window's picture writer: a disk that fills up at the third page leaves no picture of the
// run, and the reason is the system's, in Italian.
void CliTest::pictures_on_a_full_disk_are_removed() {
    // Squares of 4 points over a page of 600 by 600: 150 by 150, or 22,500, each of a random grey.
    // Such a picture compresses badly and grows past the size limit set below. The fixed seed
    // gives the same page on every run.
    QByteArray noise;
    QRandomGenerator generator(5);
    for (int y = 0; y < 600; y += 4)
        for (int x = 0; x < 600; x += 4)
            noise += QByteArray::number(generator.bounded(100) / 100.0) + " g " + QByteArray::number(x) +
                     " " + QByteArray::number(y) + " 4 4 re f\n";
    // Only the third page is large and noisy. The others are small and blank, so their pictures
    // stay under the limit and the failure falls on page 3.
    QList<PageSpec> pages = pages_of(4, 100, 50);
    pages[2] = PageSpec{600, 600};
    // "q" and "Q" save and restore the graphics state, so the last grey does not colour what
    // follows on the page.
    pages[2].content_prefix = "q " + noise + "Q\n";
    const QString noisy = path("noisy.pdf");
    write_pdf(noisy, pages);
    QTemporaryDir folder;
    QProcess process;
    // A full disk for the tool alone: no file of its may grow past 8,000 bytes.
    process.setChildProcessModifier([] {
        // Passing the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error the tool can report. Both this setting and the limit
        // survive the start of the new program, and as they are set in the child the test itself
        // stays unlimited.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{8000, 8000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(ZELKORA_INSTALLED_CLI, {"pdf-to-images", noisy, "-d", folder.path()});
    QVERIFY(process.waitForFinished(120000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 1);
    // Names the third picture, so the first two had been written by the time the limit was hit.
    QVERIFY2(err.contains("pagina_003.png: disco pieno (file troppo grande)"), qPrintable(err));
    // The two complete pictures must be gone too, along with the partial one and any hidden
    // temporary.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void CliTest::help_and_version() {
    CliRun run = run_cli({"--help"});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains("Comandi:"));
    for (const char* command : {"merge", "extract", "split", "rotate", "watermark", "stamp", "compress",
                                "protect", "images-to-pdf", "pdf-to-images", "search", "info"}) {
        // The two spaces before and the one after tie the match to an entry of the command list
        // rather than to the same word inside a sentence.
        QVERIFY(run.out.contains(QString("  %1 ").arg(command)));
        // Every command must explain itself without a document, and "--help" alone counts as
        // success.
        const CliRun own = run_cli({command, "--help"});
        QCOMPARE(own.status, 0);
        QVERIFY2(own.out.startsWith(QString("Uso: zelkora-pdf %1").arg(command)), qPrintable(own.out));
    }
    run = run_cli({"--version"});
    QCOMPARE(run.status, 0);
    // Compared in full, so a change of version number has to be made here too.
    QCOMPARE(run.out, QString("zelkora-pdf 2.0.0\n"));
}

// Options and their values, "--", page ranges as qpdf reads them and the exit statuses, each
// read back: the pages written by poppler, or the tool's own words.
void CliTest::words_read_as_qpdf_reads_them_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("status");
    // "widths" of out.pdf, "text" in it, "stdout" as it is, "stderr" containing, "help" of the
    // subcommand; nothing is written but with "widths" and "text".
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    // Pages come out in the order written, 3 and then 1, not sorted as in the document.
    QTest::newRow("order kept") << "extract {in} --pages 3,1 -o {out}" << 0 << "widths"
                                << "602,600";
    QTest::newRow("repeats kept") << "extract {in} --pages 2,2,1 -o {out}" << 0 << "widths"
                                  << "601,601,600";
    // "z" is the last page, so on five pages z-3 runs 5, 4, 3 and the widths fall from 604 to 602.
    QTest::newRow("backwards from the last") << "extract {in} --pages z-3 -o {out}" << 0 << "widths"
                                             << "604,603,602";
    // "r2" counts from the end, where r1 is the last page: of five pages it is the fourth, so the
    // range is 4 and 5.
    QTest::newRow("from the end") << "extract {in} --pages r2-z -o {out}" << 0 << "widths"
                                  << "603,604";
    QTest::newRow("odd of a range") << "extract {in} --pages 1-z:odd -o {out}" << 0 << "widths"
                                    << "600,602,604";
    // The range is laid out first, as 5, 4, 3, 2, 1, and then thinned to 4 and 2, which keeps the
    // backward order.
    QTest::newRow("even of a backward range") << "extract {in} --pages z-1:even -o {out}" << 0 << "widths"
                                              << "603,601";
    QTest::newRow("the window's words") << "extract {in} --pages tutte -o {out}" << 0 << "widths"
                                        << "600,601,602,603,604";
    // A range partly beyond the end is refused whole, not cut down to pages 2 to 5, and the reason
    // names the last page asked for.
    QTest::newRow("range past the end") << "extract {in} --pages 2-9 -o {out}" << 2 << "stderr"
                                        << "la pagina 9 non c'è: il documento ha 5 pagine";
    QTest::newRow("page zero") << "extract {in} --pages 0,1 -o {out}" << 2 << "stderr"
                               << "la pagina 0 non c'è";
    QTest::newRow("split past the end") << "split {in} --pages 4-6 -d {dir}" << 2 << "stderr"
                                        << "la pagina 6 non c'è";
    // With five pages r5 is the first, so r6 does not exist. The message repeats the word as typed
    // instead of a computed number.
    QTest::newRow("rotate past the end") << "rotate {in} --angle 90 --pages r6 -o {out}" << 2 << "stderr"
                                         << "la pagina r6 non c'è";
    // The word after an option that wants a value is that value, whatever it looks like, so this
    // "--help" is drawn on the pages.
    QTest::newRow("a value that looks like help")
        << "watermark {in} --text --help --angle 0 -o {out}" << 0 << "text"
        << "--help";
    // The first "-o" is the text of the watermark and the second is the output option.
    QTest::newRow("a value that looks like an option")
        << "watermark {in} --angle 0 --text -o -o {out}" << 0 << "text"
        << "-o";
    QTest::newRow("arguments after --") << "info -- {in}" << 0 << "stdout-start"
                                        << "Pagine: 5\n";
    // After "--" the word is a plain argument, and info takes one document, so it is one too many.
    QTest::newRow("help after -- is an argument") << "info {in} -- --help" << 2 << "stderr"
                                                  << "argomento in più: --help";
    // Here the same word is the text to look for. It is not in the document: status 1, with
    // nothing on either stream.
    QTest::newRow("searched text after --") << "search {in} -- --help" << 1 << "stdout"
                                            << "";
    QTest::newRow("search finds") << "search {in} rara" << 0 << "stdout"
                                  << "2 4\n";
    QTest::newRow("search not found") << "search {in} assente" << 1 << "stdout"
                                      << "";
    // For search, status 1 means that the text was not found, so a document that cannot be read
    // has to end with 2, where the other commands end with 1.
    QTest::newRow("search in a text") << "search {dir}/testo.pdf rara" << 2 << "stderr"
                                      << "zelkora-pdf: ";
    QTest::newRow("search in no file") << "search {dir}/assente.pdf rara" << 2 << "stderr"
                                       << "file non trovato";
    QTest::newRow("search without its text") << "search {in}" << 2 << "stderr"
                                             << "manca il PDF o il testo da cercare";
    // A request for help wins over a command that is complete and could run, and no output is
    // written.
    QTest::newRow("help among options") << "extract {in} --pages 1 --help -o {out}" << 0 << "help"
                                        << "extract";
    // Help is given even though an unknown option comes before it; without the -h this row would
    // be a usage error.
    QTest::newRow("help after a fault") << "rotate {in} --verso destra -h" << 0 << "help"
                                        << "rotate";
    QTest::newRow("option without its value") << "extract {in} --pages 1 -o" << 2 << "stderr"
                                              << "l'opzione -o vuole un valore";
}

void CliTest::words_read_as_qpdf_reads_them() {
    QFETCH(QString, row);
    QFETCH(int, status);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    // Present for every row, though one alone searches it; the listing made after the run
    // therefore expects this file and no other.
    QFile text(QDir(folder.path()).filePath("testo.pdf"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("solo testo, nessun PDF\n");
    text.close();
    QFile::remove(path("out.pdf"));
    const CliRun run = run_cli(words(row, folder.path()));
    QVERIFY2(run.status == status, qPrintable(QString("%1: %2").arg(run.status).arg(run.err)));
    if (check == "widths" || check == "text") {
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        QVERIFY(qpdf_check(path("out.pdf")));
        if (check == "text") {
            QVERIFY2(poppler_text(path("out.pdf")).contains(expected),
                     qPrintable(poppler_text(path("out.pdf"))));
            return;
        }
        QList<int> widths;
        for (const QSizeF& size : poppler_page_sizes_of(path("out.pdf")))
            widths << qRound(size.width());
        QCOMPARE(joined(widths), expected);
        return;
    }
    // Reached by every check except "widths" and "text": whatever the outcome, these rows may
    // leave neither an out.pdf nor a page file.
    QVERIFY(!QFile::exists(path("out.pdf")));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"testo.pdf"});
    if (check == "stdout") {
        QCOMPARE(run.out, expected);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    } else if (check == "stdout-start") {
        QVERIFY2(run.out.startsWith(expected), qPrintable(run.out));
    } else if (check == "help") {
        QVERIFY2(run.out.startsWith("Uso: zelkora-pdf " + expected), qPrintable(run.out));
        QVERIFY(run.err.isEmpty());
    } else {
        // Any remaining check means a refusal: one line that holds the expected words, and nothing
        // on standard output.
        QVERIFY2(one_reason_line(run), qPrintable(run.err));
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }
}

// "-" for standard input and output, the file written to standard output read back by qpdf and
// poppler; nothing named "-" is ever written.
void CliTest::standard_streams_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("input"); // "pdf": the five pages; otherwise these bytes
    QTest::addColumn<int>("status");
    // "widths" or "rotations" of the PDF on standard output, "stdout" as it is, "stderr" containing.
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    QTest::newRow("info of standard input") << "info -"
                                            << "pdf" << 0 << "stdout"
                                            << "Pagine: 5\nPagina 1: 600 × 300 pt\nPagina 2: 601 × 300 pt\n"
                                               "Pagina 3: 602 × 300 pt\nPagina 4: 603 × 300 pt\nPagina 5: "
                                               "604 × 300 pt\nCifratura: nessuna\n";
    // Both dashes in one command: the first stands for the input, the second for the output.
    QTest::newRow("extract through both") << "extract - --pages 3,1 -o -"
                                          << "pdf" << 0 << "widths"
                                          << "602,600";
    QTest::newRow("rotate to standard output") << "rotate {in} --angle 90 --pages 2 -o -"
                                               << "" << 0 << "rotations"
                                               << "0,90,0,0,0";
    // The dash takes its place among the sources like a file; the same five pages come from disk
    // and from standard input.
    QTest::newRow("merge standard input between files") << "merge {in} - -o -"
                                                        << "pdf" << 0 << "widths"
                                                        << "600,601,602,603,604,600,601,602,603,604";
    QTest::newRow("search standard input") << "search - rara"
                                           << "pdf" << 0 << "stdout"
                                           << "2 4\n";
    // The second argument of search is a text, so this dash is looked up as a character. No page
    // holds one, hence status 1.
    QTest::newRow("a text - is searched for") << "search {in} -"
                                              << "pdf" << 1 << "stdout"
                                              << "";
    QTest::newRow("not a PDF on standard input") << "info -"
                                                 << "solo testo\n"
                                                 << 1 << "stderr"
                                                 << "PDF";
    // Empty input must end in a stated reason and no output, not in an empty PDF.
    QTest::newRow("nothing on standard input") << "compress - -o -"
                                               << "" << 1 << "stderr"
                                               << "zelkora-pdf: ";
    // The output is a pipe, so a bad page number must be noticed before the first byte goes out.
    QTest::newRow("usage error writes nothing out") << "extract {in} --pages 9 -o -"
                                                    << "" << 2 << "stderr"
                                                    << "la pagina 9 non c'è";
}

void CliTest::standard_streams() {
    QFETCH(QString, row);
    QFETCH(QString, input);
    QFETCH(int, status);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QFile pdf(source);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The word "pdf" stands for the bytes of the source; any other text is sent as it is, and an
    // empty one sends nothing.
    const QByteArray bytes = input == "pdf" ? pdf.readAll() : input.toUtf8();
    const CliPipedRun run = run_cli_piped(words(row, folder.path()), bytes, folder.path());
    QVERIFY2(run.status == status, qPrintable(QString("%1: %2").arg(run.status).arg(run.err)));
    // Holds for every row, failed or not: no file, hidden or called "-", may appear in the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    if (check == "stderr") {
        QVERIFY(run.out.isEmpty());
        // The piped result is of another type, so the line is checked through a CliRun that
        // carries just the status and standard error.
        QVERIFY2(one_reason_line(CliRun{run.status, {}, run.err}), qPrintable(run.err));
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
        return;
    }
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    if (check == "stdout") {
        QCOMPARE(QString::fromUtf8(run.out), expected);
        return;
    }
    // qpdf and poppler are given paths, so the bytes received are saved first. They must be
    // written unchanged, without passing through a string, or binary data would be spoiled.
    const QString written = path("streamed.pdf");
    QFile file(written);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(run.out);
    file.close();
    QVERIFY(qpdf_check(written));
    if (check == "rotations") {
        QCOMPARE(joined(poppler_rotations(written)), expected);
        return;
    }
    QList<int> widths;
    for (const QSizeF& size : poppler_page_sizes_of(written))
        widths << qRound(size.width());
    QCOMPARE(joined(widths), expected);
}

// With the document on standard input, the password is still asked where a person types it.
void CliTest::a_password_for_standard_input_is_asked_on_the_terminal() {
    const QString locked = path("piped.pdf");
    QCOMPARE(qpdf_encrypt(source, locked, "perché", "proprietario", "aes-256").exit_code, 0);
    // Standard input of the tool is the pipe from cat, already taken by the document, so the
    // question and its answer must go through the terminal itself. A shell pipeline ends with the
    // status of its last command, here the tool's.
    const CliRun run =
        run_on_terminal(QString("cat '%1' | '%2' info -").arg(locked, ZELKORA_INSTALLED_CLI), {"perché"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains("Cifratura: Standard V5 R6 256-bit AES"), qPrintable(run.out));
    QVERIFY(!run.out.contains("perché"));
}

// What standard error says beside the work: a damaged input and a password file others can read
// are warned about once, --quiet silences them, --verbose tells each step.
void CliTest::warnings_once_quiet_and_verbose_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // standard error, whole
    // The tool's own warning as it reads, then MuPDF's, in its words, once the work is done (a
    // failure drops them: its one line says why).
    const QString repaired = "zelkora-pdf: avviso: il file è danneggiato ed è stato riparato\n"
                             "zelkora-pdf: avviso: MuPDF: trying to repair broken xref\n"
                             "zelkora-pdf: avviso: MuPDF: repairing PDF document\n";
    // The document can still be read after the repair, so the status stays 0 and the warnings are
    // all that shows.
    QTest::newRow("damaged input") << "info {dir}/rotto.pdf" << 0 << repaired;
    // The same damage is met twice in this run, yet the expected text is the one for a single
    // file.
    QTest::newRow("two damaged inputs, one warning")
        << "merge {dir}/rotto.pdf {dir}/rotto.pdf -o {out}" << 0 << repaired;
    QTest::newRow("quiet") << "rotate {dir}/rotto.pdf --angle 90 -o {out} --quiet" << 0 << "";
    QTest::newRow("sound input says nothing") << "info {in}" << 0 << "";
    // One line for the document read, with its page count of 5 and not the one page extracted, and
    // one for the file written.
    QTest::newRow("verbose")
        << "extract {in} --pages 2 -v -o {out}" << 0
        << QString("zelkora-pdf: letto %1: 5 pagine\nzelkora-pdf: scritto %2\n").arg(source, path("out.pdf"));
    QTest::newRow("quiet and verbose") << "info {in} -q --verbose" << 2
                                       << "zelkora-pdf: --quiet e --verbose si escludono (vedi «zelkora-pdf "
                                          "info --help»)\n";
    // The source is not protected, so the password itself is not needed; the warning depends on
    // the permissions of the file alone.
    QTest::newRow("password file others read") << "info {in} --password-file {dir}/aperta.txt" << 0
                                               << "zelkora-pdf: avviso: i permessi di {dir}/aperta.txt "
                                                  "permettono ad altri di leggerlo\n";
    QTest::newRow("password file of the user alone")
        << "info {in} --password-file {dir}/privata.txt" << 0 << "";
    QTest::newRow("password file others read, quiet")
        << "info {in} --quiet --password-file {dir}/aperta.txt" << 0 << "";
}

void CliTest::warnings_once_quiet_and_verbose() {
    QFETCH(QString, row);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    // The cross-reference offset points nowhere: MuPDF rebuilds the table to read the file.
    QFile pdf(source);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QByteArray bytes = pdf.readAll();
    // Cuts the file at its last startxref and writes a new ending with offset 9, where no
    // cross-reference table begins. The objects themselves are untouched, which is why a rebuilt
    // table can recover all the pages.
    const qsizetype at = bytes.lastIndexOf("startxref");
    QVERIFY(at > 0);
    bytes = bytes.left(at) + "startxref\n9\n%%EOF\n";
    const QString damaged = QDir(folder.path()).filePath("rotto.pdf");
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    for (const auto& [name, permissions] :
         {std::pair{"aperta.txt", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther},
          std::pair{"privata.txt", QFileDevice::ReadOwner | QFileDevice::WriteOwner}}) {
        QFile password(QDir(folder.path()).filePath(name));
        QVERIFY(password.open(QIODevice::WriteOnly));
        password.write("qualsiasi\n");
        password.close();
        // Set once the file is closed and written; the two files differ in the right of others to
        // read, the one thing the warning is about.
        QVERIFY(password.setPermissions(permissions));
    }
    QFile::remove(path("out.pdf"));
    const CliRun run = run_cli(words(row, folder.path()));
    QVERIFY2(run.status == status, qPrintable(run.err));
    // Standard error is compared whole, so a repeated or an extra line fails. The folder changes
    // from run to run and is filled into the expected text here.
    QCOMPARE(run.err, QString(expected).replace("{dir}", folder.path()));
    if (row.contains("{out}"))
        QVERIFY(qpdf_check(path("out.pdf")));
}

// info --json: one object whose pages, rotations, version and protection are those qpdf and
// poppler read in the same file.
void CliTest::info_as_json_data() {
    QTest::addColumn<QStringList>("encrypt"); // qpdf's --encrypt words; none for a file in clear
    QTest::addColumn<QString>("permissions");
    QTest::newRow("in clear") << QStringList{} << "print,modify,copy,annotate,forms,assemble";
    // The words are the user's password, the owner's, the key length and two refusals. "print" and
    // "copy" drop out of the six permissions and the other four stay in their order.
    QTest::newRow("protected, printing and copying forbidden")
        << QStringList{"--encrypt", "utente", "capo", "256", "--print=none", "--extract=n", "--"}
        << "modify,annotate,forms,assemble";
}

void CliTest::info_as_json() {
    QFETCH(QStringList, encrypt);
    QFETCH(QString, permissions);
    const QString rotated = path("json_rotated.pdf"), file = path("json.pdf");
    // Turns pages 2 and 5 of five, so the rotations and the swapped sizes checked below differ
    // from page to page.
    QCOMPARE(run_cli({"rotate", source, "--angle", "90", "--pages", "2,z", "-o", rotated}).status, 0);
    QFile::remove(file);
    if (encrypt.isEmpty())
        QVERIFY(QFile::copy(rotated, file));
    else
        QCOMPARE(run_tool("qpdf", encrypt + QStringList{rotated, file}).exit_code, 0);
    // The variable is set for the file in clear as well, where a password that is not needed must
    // do no harm.
    const CliRun run = run_cli({"info", file, "--json"}, with_variable("ZELKORA_PASSWORD", "utente"));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // The object takes a single line, ended by its newline, so a script can read it as one.
    QCOMPARE(run.out.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject info = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QString password = encrypt.isEmpty() ? QString() : QString("utente");
    const QStringList qpdf_password = encrypt.isEmpty() ? QStringList{} : QStringList{"--password=utente"};
    // qpdf prints the count followed by a newline, so one is added to the number before the two
    // are compared.
    QCOMPARE(QString::number(info["page_count"].toInt()) + '\n',
             QString::fromUtf8(tool_output("qpdf", qpdf_password + QStringList{"--show-npages", file})));
    const QList<int> rotations = poppler_rotations(file, password);
    const QList<QSizeF> sizes = poppler_page_sizes_of(file, password); // before rotation
    const QJsonArray pages = info["pages"].toArray();
    // Checked before the loop, which indexes `sizes` by the pages of the JSON.
    QCOMPARE(pages.size(), sizes.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QJsonObject page = pages[i].toObject();
        QCOMPARE(page["number"].toInt(), int(i) + 1);
        QCOMPARE(page["rotation"].toInt(), rotations.value(i));
        // The JSON gives sizes as the page is seen, pdfinfo as they are before rotation. At 90
        // degrees the remainder by 180 is not zero, so page 2, 601 by 300, is expected as 300 by
        // 601; at 0 or 180 the size stays.
        const QSizeF shown = rotations.value(i) % 180 ? sizes[i].transposed() : sizes[i];
        QCOMPARE(qRound(page["width"].toDouble()), qRound(shown.width()));
        QCOMPARE(qRound(page["height"].toDouble()), qRound(shown.height()));
    }
    // Pins the rotations to fixed values; the loop alone shows that two readers agree, not that
    // they are right.
    QCOMPARE(joined(rotations), QString("0,90,0,0,90"));
    const QString pdfinfo = QString::fromUtf8(
        tool_output("pdfinfo", (password.isEmpty() ? QStringList{} : QStringList{"-upw", password}) << file));
    // The newline after the version makes the match end there, so a shorter number cannot pass as
    // the start of a longer one.
    QVERIFY2(pdfinfo.contains(QRegularExpression("PDF version:\\s+" + info["version"].toString() + "\n")),
             qPrintable(pdfinfo));
    // For a file in clear the value must be null, not an empty text, so that a script can test for
    // it.
    QCOMPARE(info["encryption"].isNull(), encrypt.isEmpty());
    if (!encrypt.isEmpty())
        QVERIFY(info["encryption"].toString().contains("AES"));
    QStringList allowed;
    // The words are joined as they come, so their order is part of what is checked.
    for (const QJsonValue& word : info["permissions"].toArray())
        allowed << word.toString();
    QCOMPARE(allowed.join(','), permissions);
    // These keys must be present and hold text, whatever the document says, so a reader of the
    // JSON needs no test for null.
    for (const char* key : {"title", "author", "subject", "keywords", "creator", "producer"})
        QVERIFY2(info[key].isString(), key);
    // Must be real booleans, and false, as the source has none of these things; a missing key
    // fails too, since it is not a boolean.
    for (const char* key : {"outline", "form", "javascript", "attachments", "signatures"})
        QVERIFY2(info[key].isBool() && !info[key].toBool(), key);
}

QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
