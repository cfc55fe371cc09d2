// Pages copied into new files, through every route of the window and of the command line, read
// back by poppler and qpdf: content in arrays of streams (one stream shared by two pages, a null
// entry among them) draws as it did, a link leads to its page's new place whenever that page
// came along, and files built to exhaust a recursive writer (a reference chain a hundred
// thousand links long, arrays nested a hundred thousand deep) are copied and saved whole.

#include "app/main_window.h"
#include "ops/dialogs/split_dialog.h"
#include "ops/output_names.h"
#include "tests/support/fixtures.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QListView>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest>

namespace {

QByteArray stream(const QByteArray& content) {
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Three pages of 300 × 200 points whose /Contents are arrays: page 1 [6 null 7] (without the
// null when not `with_null`), page 2 [7 8] (stream 7 drawn by both), page 3 [9]. Page 1 links to
// page 3.
QByteArray array_contents_pdf(bool with_null = true) {
    const QByteArray resources = "/Resources << /Font << /H 10 0 R >> >>";
    auto page = [&](const QByteArray& contents, const QByteArray& extra = {}) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] " + resources + " /Contents " +
               contents + extra + " >>";
    };
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        page(with_null ? "[6 0 R null 7 0 R]" : "[6 0 R 7 0 R]", " /Annots [11 0 R]"),
        page("[7 0 R 8 0 R]"),
        page("[9 0 R]"),
        stream("BT /H 24 Tf 20 160 Td (Uno) Tj ET 1 0 0 rg 20 20 50 50 re f"),
        stream("0 0 1 rg 200 20 60 60 re f BT /H 18 Tf 20 110 Td (Comune) Tj ET"),
        stream("BT /H 24 Tf 20 60 Td (Due) Tj ET 0 1 0 rg 100 20 40 40 re f"),
        stream("BT /H 24 Tf 20 160 Td (Tre) Tj ET 0 0 0 rg 20 20 260 10 re f"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 150 120 190] /Border [0 0 0] /P 3 0 R /Dest [5 0 R /Fit] "
        ">>",
    });
}

// One page whose resources hang a chain of `length` arrays, each naming the next: whatever copies
// the page copies the chain, and whatever marks what is in use walks it.
QByteArray reference_chain_pdf(int length) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
                              "/Resources << /Font << /H 5 0 R >> /ZkChain 6 0 R >> >>",
                              stream("BT /H 24 Tf 20 100 Td (Catena) Tj ET"),
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    objects.reserve(length + 5);
    for (int i = 0; i < length; ++i)
        objects.append(i + 1 < length ? "[" + QByteArray::number(i + 7) + " 0 R (link)]" : "[(end)]");
    return pdf_from_objects(objects);
}

// One page whose resources name an object of `depth` nested arrays, which no reader parses.
QByteArray nested_arrays_pdf(int depth) {
    return pdf_from_objects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
                             "/Resources << /Font << /H 5 0 R >> /ZkDeep 6 0 R >> >>",
                             stream("BT /H 24 Tf 20 100 Td (Annidato) Tj ET"),
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                             QByteArray(depth, '[') + QByteArray(depth, ']')});
}

struct CliRun {
    int status = -1;
    QString err;
};

CliRun run_cli(const QStringList& arguments, const QString& new_password = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!new_password.isEmpty())
        environment.insert("ZELKORA_NEW_PASSWORD", new_password);
    process.setProcessEnvironment(environment);
    process.start(ZELKORA_INSTALLED_CLI, arguments);
    process.closeWriteChannel();
    process.waitForFinished(240000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

QString page_text(const QString& pdf, int page, const QString& password = {}) {
    QStringList arguments{"-f", QString::number(page), "-l", QString::number(page)};
    if (!password.isEmpty())
        arguments << "-upw" << password;
    return QString::fromUtf8(tool_output("pdftotext", arguments << pdf << "-"));
}

int poppler_page_count(const QString& pdf, const QString& password = {}) {
    QStringList arguments;
    if (!password.isEmpty())
        arguments << "-upw" << password;
    const QString info = QString::fromUtf8(tool_output("pdfinfo", arguments << pdf));
    static const QRegularExpression pages(R"(^Pages:\s+(\d+)$)", QRegularExpression::MultilineOption);
    const auto match = pages.match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void select_rows(QListView& list, const QList<int>& rows) {
    list.clearSelection();
    for (int row : rows)
        list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select);
}

QAction* pages_entry(MainWindow& window, const QString& label) {
    return menu_entry(window, "Pagine", label);
}

} // namespace

class CopiedPagesTest : public WindowTest {
    Q_OBJECT
    QString source;
    // The same pages without the null: what the source's pages draw, as poppler reads it (a null
    // in /Contents makes poppler draw none of the page's streams).
    QString reference;
    int made = 0; // outputs made so far, so each row writes names of its own

    QString fresh(const QString& stem) { return dir.filePath(QString("%1_%2").arg(stem).arg(++made)); }

    // The split dialog answered with pages `start` to `end`, one file each when `single`.
    static std::function<int(QDialog&)> split_answer(int start, int end, bool single);

    // Runs `route` on `input` (the window showing it where the route is the window's) and gives
    // the files it wrote, in page order.
    QStringList run(const QString& route, const QString& input);

private slots:
    void initTestCase() {
        source = write_file(dir.path(), "contenuti.pdf", array_contents_pdf());
        reference = write_file(dir.path(), "riferimento.pdf", array_contents_pdf(false));
        QCOMPARE(poppler_page_count(source), 3);
    }

    void pages_come_as_they_were_data();
    void pages_come_as_they_were();
    void hostile_files_are_copied_whole_data();
    void hostile_files_are_copied_whole();
};

std::function<int(QDialog&)> CopiedPagesTest::split_answer(int start, int end, bool single) {
    return [=](QDialog& dialog) {
        auto& split = static_cast<SplitDialog&>(dialog);
        split.start->setValue(start);
        split.end->setValue(end);
        split.single_pages->setChecked(single);
        return int(QDialog::Accepted);
    };
}

QStringList CopiedPagesTest::run(const QString& route, const QString& input) {
    const QStringList words = route.split(' ');
    const QString how = words[0];
    const QString what = words.value(1);
    if (how == "window") {
        open_through_window(*f, input);
        prompt().shown.clear();
        if (what == "extract") {
            const QString target = fresh("estratto") + ".pdf";
            prompt().dialogs << split_answer(2, 3, false);
            prompt().paths << target;
            w().split_pdf();
            return {target};
        }
        if (what == "split") {
            const QString folder = fresh("cartella");
            QDir().mkpath(folder);
            const int count = w().viewer->page_count();
            prompt().dialogs << split_answer(1, count, true);
            prompt().paths << folder;
            w().split_pdf();
            QStringList files;
            for (int page = 1; page <= count; ++page)
                files << QDir(folder).filePath(ops::page_file_name(page));
            return files;
        }
        if (what == "merge") {
            const QString target = fresh("unito") + ".pdf";
            prompt().path_lists << QStringList{input, input};
            prompt().paths << target;
            w().merge_pdf();
            return {target};
        }
        if (what == "extract-selected") {
            const QString target = fresh("scelte") + ".pdf";
            select_rows(*w().thumbs, w().viewer->page_count() > 2 ? QList<int>{0, 2} : QList<int>{0});
            prompt().paths << target;
            pages_entry(w(), "Estrai pagine selezionate…")->trigger();
            return {target};
        }
        if (what == "protect") {
            const QString target = fresh("protetto") + ".pdf";
            prompt().texts << QString("chiave");
            prompt().paths << target;
            w().protect_pdf();
            return {target};
        }
        // The page list's edits, each a work file of its own shown in place.
        static const QMap<QString, QString> entries{{"delete", "Elimina pagine"},
                                                    {"duplicate", "Duplica pagine"},
                                                    {"move", "Sposta all'inizio"},
                                                    {"insert", "Inserisci pagine da PDF…"}};
        if (what == "delete" && w().viewer->page_count() == 1) {
            // A document of one page keeps it: its copy is deleted instead.
            select_rows(*w().thumbs, {0});
            pages_entry(w(), "Duplica pagine")->trigger();
            select_rows(*w().thumbs, {1});
        } else {
            select_rows(*w().thumbs,
                        what == "move" ? QList<int>{w().viewer->page_count() - 1} : QList<int>{0});
        }
        if (what == "insert")
            prompt().paths << input;
        QAction* entry = pages_entry(w(), entries.value(what));
        if (!entry)
            return {};
        entry->trigger();
        if (w().current_pdf == input)
            return {"failed: the document on show is still " + input};
        return {w().current_pdf};
    }
    // The command line.
    if (what == "split") {
        const QString folder = fresh("cartella_cli");
        QDir().mkpath(folder);
        const CliRun ran = run_cli({"split", input, "-d", folder});
        if (ran.status != 0)
            return {"failed: " + ran.err};
        QStringList files;
        for (int page = 1, count = poppler_page_count(input); page <= count; ++page)
            files << QDir(folder).filePath(ops::page_file_name(page));
        return files;
    }
    const QString target = fresh(what + "_cli") + ".pdf";
    CliRun ran;
    if (what == "extract")
        ran = run_cli({"extract", input, "--pages", words.value(2), "-o", target});
    else if (what == "merge")
        ran = run_cli({"merge", input, input, "-o", target});
    else if (what == "protect")
        ran = run_cli({"protect", input, "-o", target}, "chiave");
    else if (what == "rotate")
        ran = run_cli({"rotate", input, "--angle", "90", "-o", target});
    else
        ran = run_cli({what, input, "-o", target});
    if (ran.status != 0)
        return {"failed: " + ran.err};
    return {target};
}

void CopiedPagesTest::pages_come_as_they_were_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QList<int>>("pages");  // the source page (from 1) of each page written, in order
    QTest::addColumn<QStringList>("links"); // each page's annotations as QpdfJson words, joined
    using Pages = QList<int>;
    using Links = QStringList;
    QTest::newRow("window extract") << "window extract" << Pages{2, 3} << Links{"", ""};
    QTest::newRow("window split") << "window split" << Pages{1, 2, 3} << Links{"", "", ""};
    QTest::newRow("window merge") << "window merge" << Pages{1, 2, 3, 1, 2, 3}
                                  << Links{"Link>3", "", "", "Link>6", "", ""};
    QTest::newRow("window extract selected")
        << "window extract-selected" << Pages{1, 3} << Links{"Link>2", ""};
    QTest::newRow("window delete") << "window delete" << Pages{2, 3} << Links{"", ""};
    QTest::newRow("window duplicate")
        << "window duplicate" << Pages{1, 1, 2, 3} << Links{"Link>4", "Link>4", "", ""};
    QTest::newRow("window move") << "window move" << Pages{3, 1, 2} << Links{"", "Link>1", ""};
    QTest::newRow("window insert") << "window insert" << Pages{1, 1, 2, 3, 2, 3}
                                   << Links{"Link>6", "Link>4", "", "", "", ""};
    QTest::newRow("command line extract 1,3") << "cli extract 1,3" << Pages{1, 3} << Links{"Link>2", ""};
    QTest::newRow("command line extract 1-3")
        << "cli extract 1-3" << Pages{1, 2, 3} << Links{"Link>3", "", ""};
    QTest::newRow("command line split") << "cli split" << Pages{1, 2, 3} << Links{"", "", ""};
    QTest::newRow("command line merge")
        << "cli merge" << Pages{1, 2, 3, 1, 2, 3} << Links{"Link>3", "", "", "Link>6", "", ""};
}

void CopiedPagesTest::pages_come_as_they_were() {
    QFETCH(QString, route);
    QFETCH(QList<int>, pages);
    QFETCH(QStringList, links);
    const QStringList files = run(route, source);
    QVERIFY2(!files.isEmpty() && !files[0].startsWith("failed"), qPrintable(files.join(' ')));
    for (const Shown& box : prompt().boxes())
        QVERIFY2(box.kind == "information", qPrintable(box.title + ": " + box.text));
    const QString pictures = fresh("immagini");
    QDir().mkpath(pictures);
    QList<QImage> drawn;
    for (int page = 1; page <= 3; ++page)
        drawn << poppler_page(reference, page, 36, pictures);
    int written = 0;
    QStringList found;
    for (const QString& file : files) {
        QVERIFY2(qpdf_check(file), qPrintable(file));
        const int count = poppler_page_count(file);
        const QpdfJson json(file);
        for (int page = 1; page <= count; ++page, ++written) {
            QVERIFY2(written < pages.size(), qPrintable(file));
            const int from = pages[written];
            QCOMPARE(page_text(file, page), page_text(reference, from));
            QVERIFY2(poppler_page(file, page, 36, pictures) == drawn[from - 1],
                     qPrintable(QString("page %1 of %2").arg(page).arg(file)));
            found << json.annotations(page - 1).join(' ');
        }
    }
    QCOMPARE(written, pages.size());
    QCOMPARE(found, links);
}

void CopiedPagesTest::hostile_files_are_copied_whole_data() {
    QTest::addColumn<QString>("route");
    const QStringList routes{"window extract-selected",
                             "window split",
                             "window merge",
                             "window delete",
                             "window duplicate",
                             "window move",
                             "window insert",
                             "window protect",
                             "cli extract 1",
                             "cli split",
                             "cli merge",
                             "cli protect",
                             "cli rotate",
                             "cli compress"};
    for (const char* kind : {"chain", "nesting"})
        for (const QString& route : routes)
            QTest::newRow(qPrintable(QString(kind) + " through " + route)) << QString(kind) + " " + route;
}

void CopiedPagesTest::hostile_files_are_copied_whole() {
    QFETCH(QString, route);
    const bool chain = route.startsWith("chain");
    route = route.section(' ', 1);
    // Past the depth at which a writer that recurses once per link or per level runs out of
    // stack, sanitized or not: MuPDF's own marking of what is in use (`mutool clean -gg`) already
    // overflows a thread's 8 MiB at 100,000 links unsanitized, where it still copes with 50,000,
    // and sanitized frames are larger. No longer than that, as every route copies, saves and
    // reads back the whole chain, and the suite also runs on two cores.
    constexpr int LENGTH = 100000;
    const QString input = chain ? dir.filePath("catena.pdf") : dir.filePath("annidato.pdf");
    if (!QFile::exists(input))
        write_file(dir.path(), QFileInfo(input).fileName(),
                   chain ? reference_chain_pdf(LENGTH) : nested_arrays_pdf(100000));
    const QStringList files = run(route, input);
    QVERIFY2(!files.isEmpty() && !files[0].startsWith("failed"), qPrintable(files.join(' ')));
    for (const Shown& box : prompt().boxes())
        QVERIFY2(box.kind == "information", qPrintable(box.title + ": " + box.text));
    const QString password = route.endsWith("protect") ? QString("chiave") : QString();
    const QString text = page_text(input, 1);
    QVERIFY(!text.trimmed().isEmpty());
    for (const QString& file : files) {
        QVERIFY2(poppler_page_count(file, password) >= 1, qPrintable(file));
        QCOMPARE(page_text(file, 1, password), text);
    }
    // The chain is copied and saved link by link: none is lost on the way.
    if (chain && password.isEmpty()) {
        const QByteArray written = qpdf_uncompressed(files[0]);
        qsizetype links = 0;
        for (qsizetype at = written.indexOf("(link)"); at >= 0; at = written.indexOf("(link)", at + 1))
            ++links;
        QVERIFY2(links % (LENGTH - 1) == 0 && links > 0, qPrintable(QString::number(links)));
    }
}

ZELKORA_WINDOW_TEST_MAIN(CopiedPagesTest)
#include "test_copied_pages.moc"
