// "➕ Unisci PDF", "✂ Dividi / Estrai", "🗜 Comprimi" and "🔒 Proteggi password" through the prompt
// seam: their questions, suggested names, results as the new base document, and failures.

#include "ops/dialogs/split_dialog.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the window's merge, split, compress and protect commands with scripted answers. A test
// opens a document, queues the answers in prompt() and calls the command; it then compares the
// questions shown, the pages written and the window's state. Queued answers must be in place
// before the command runs, because the command asks while it runs. The source PDFs made in
// initTestCase are shared by the tests, and their page widths do not overlap, so a width tells
// which page of which file ended up in a result.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers a SplitDialog with the given pages and mode.
std::function<int(QDialog&)> split_answer(int start, int end, bool single) {
    // Captures by value because the answer runs later, when the command brings its dialog up and
    // the arguments of split_answer are gone.
    return [=](QDialog& dialog) {
        // The cast is not checked at run time, so this answer may be queued only for a command
        // whose next dialog is a SplitDialog.
        auto& split = static_cast<SplitDialog&>(dialog);
        split.start->setValue(start);
        split.end->setValue(end);
        split.single_pages->setChecked(single);
        return int(QDialog::Accepted);
    };
}

} // namespace

// Lets SplitOptions values travel through the table of split_options_data.
Q_DECLARE_METATYPE(SplitOptions)

class FileCommandsTest : public WindowTest {
    Q_OBJECT
    QString a, b, c, twelve;

    void open(const QString& file) {
        open_through_window(*f, file);
        // Forgets what opening showed, so that a test can compare the whole list with the
        // command's own questions. Answers must therefore be queued, and results read, after this
        // call.
        prompt().shown.clear();
    }
    // What an editing operation does: a work file made from `from`, then shown.
    void edit_into_work_file(const QString& from) {
        ::edit_into_work_file(w(), from);
        // Same reset as in open(): questions asked while the work file was made must not count as
        // the command's.
        prompt().shown.clear();
    }
    // A new base means that the shown file and the original are the same path and nothing is
    // unsaved. It also serves to prove that nothing changed, when called with the file that was
    // open before the command.
    void expect_base(const QString& file, int pages) {
        QCOMPARE(w().current_pdf, file);
        QCOMPARE(w().original_pdf, file);
        QVERIFY(!w().dirty);
        QCOMPARE(w().viewer->page_count(), pages);
        // The whole text is compared, so a trailing "— modificato" would fail. For a.pdf it reads
        // "Aperto: a.pdf — 2 pagine".
        QCOMPARE(w().status->text(),
                 QString("Aperto: %1 — %2 pagine").arg(QFileInfo(file).fileName()).arg(pages));
    }

private slots:
    // Widths grow by one per page: a has 200 and 201, b has 300, c has 400 to 402 and twelve has
    // 500 to 511. Tests that write onto a source make their own out_ file, so that these four stay
    // as they are.
    void initTestCase() {
        a = path("a.pdf"), b = path("b.pdf"), c = path("c.pdf"), twelve = path("twelve.pdf");
        write_pdf(a, pages_from_width(2, 200));
        write_pdf(b, pages_from_width(1, 300));
        write_pdf(c, pages_from_width(3, 400));
        write_pdf(twelve, pages_from_width(12, 500));
    }
    // Hides the inherited slot, so the base version has to be called by hand.
    void cleanup() {
        WindowTest::cleanup();
        // Results are deleted after each row, since later tests check that a target or a suggested
        // name does not exist. A new test should give its output a name matching these patterns.
        for (const QString& name :
             QDir(dir.path()).entryList({"out*", "*_compresso*", "*_protetto*", "estratto*"}))
            QFile::remove(path(name));
    }

    void merge_joins_in_the_order_chosen() {
        // No document needs to be open.
        prompt().path_lists << QStringList{a, b, c};
        // Joined lists and single paths are queued separately: the first answers the choice of
        // sources, this one the question of where to save.
        prompt().paths << path("out.pdf");
        w().merge_pdf();
        QCOMPARE(prompt().shown, (QList<Shown>{{"open_files", "Seleziona PDF da unire", "PDF (*.pdf)"},
                                               {"save_file", "Salva PDF", "pdf_unito_zelkora.pdf"}}));
        // The widths prove both the order of the files and the order of pages within each: two
        // from a, one from b, three from c.
        QCOMPARE(page_widths(path("out.pdf")), (QList<int>{200, 201, 300, 400, 401, 402}));
        expect_base(path("out.pdf"), 6);
    }

    void merge_stops_silently_data() {
        QTest::addColumn<QStringList>("chosen");
        // Tells whether the command gets as far as asking for a target. One file is not enough to
        // merge, so that row stops after the first question, as a cancelled choice does.
        QTest::addColumn<bool>("asks_where");
        QTest::newRow("file dialog cancelled") << QStringList{} << false;
        QTest::newRow("one file only") << QStringList{"a.pdf"} << false;
        QTest::newRow("save cancelled") << QStringList{"a.pdf", "b.pdf"} << true;
    }
    void merge_stops_silently() {
        QFETCH(QStringList, chosen);
        QFETCH(bool, asks_where);
        open(c);
        // The table holds bare names, turned into full paths here. The empty list stays empty and
        // stands for a cancelled dialog.
        QStringList files;
        for (const QString& name : chosen)
            files << path(name);
        prompt().path_lists << files;
        if (asks_where)
            prompt().paths << QString();
        w().merge_pdf();
        // Two questions when the save prompt is reached, one otherwise. The next check adds that
        // stopping early is not reported as an error.
        QCOMPARE(prompt().shown.size(), asks_where ? 2 : 1);
        QVERIFY(prompt().boxes().isEmpty());
        expect_base(c, 3);
    }

    void merge_replaces_a_modified_work_file_and_may_write_onto_a_source() {
        const QString source = path("out_source.pdf");
        // A file of its own, because the merge is going to overwrite it.
        write_pdf(source, pages_from_width(2, 700));
        open(source);
        edit_into_work_file(source);
        // The work file has unsaved edits and the result takes its place, so the user is asked
        // about them; this answer lets them go.
        prompt().save_choices << SaveChoice::Discard;
        prompt().path_lists << QStringList{source, b};
        // The target is also the first source. Its pages must be read before the file is replaced,
        // or 700 and 701 would be missing from the result.
        prompt().paths << source;
        w().merge_pdf();
        QVERIFY(prompt().boxes().isEmpty());
        QCOMPARE(page_widths(source), (QList<int>{700, 701, 300}));
        expect_base(source, 3);
    }

    // A source that cannot be read is explained as opening it explains it: in Italian, naming it.
    void merge_stops_at_an_unreadable_source_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said"); // what the details say of the file, after its path
        QTest::newRow("not a PDF") << "text"
                                   << " non è un file PDF (";
        QTest::newRow("empty") << "empty"
                               << " non è un file PDF (";
        QTest::newRow("missing") << "missing"
                                 << ": file non trovato (";
        // The system's reason says the same, so it is not said twice.
        QTest::newRow("a folder named .pdf") << "folder"
                                             << ": è una cartella";
    }
    // Works in two rounds: the bad file is first opened alone to collect what the program says of
    // it, then placed in a merge, which must give the same details under its own title.
    void merge_stops_at_an_unreadable_source() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        // Nothing creates gone.pdf, so the "missing" row uses this path as it is.
        QString bad = path("gone.pdf");
        if (kind == "folder") {
            bad = path("cartella.pdf");
            QVERIFY(QDir().mkpath(bad));
        } else if (kind != "missing") {
            bad = write_file(dir.path(), "rotto.pdf", damaged_pdf(kind));
        }
        // What opening the file alone says of it.
        prompt().paths << bad;
        w().open_pdf();
        QCOMPARE(prompt().boxes().size(), 1);
        const QString opening = prompt().boxes()[0].text;
        const QString prefix = "Errore apertura PDF\n\nDettagli: ";
        QVERIFY2(opening.startsWith(prefix), qPrintable(opening));
        // Drops the title and keeps the part that both commands must share.
        const QString details = opening.mid(prefix.size());

        // Besides giving the window a document to keep, this clears the box from the first round;
        // otherwise the merge would appear to show two.
        open(a);
        // The target exists beforehand with known bytes, so the test can tell an untouched file
        // from one emptied or half written.
        const QString target = write_file(dir.path(), "out_kept.pdf", "prima");
        // The bad file sits between two good ones: the merge fails after it already has a readable
        // source, not at the start.
        prompt().path_lists << QStringList{b, bad, c};
        prompt().paths << target;
        w().merge_pdf();
        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Errore unione PDF"));
        QCOMPARE(boxes[0].text, "Errore unione PDF\n\nDettagli: " + details);
        // Three openings are accepted because the sentence depends on the kind: a file that is not
        // a PDF starts with its path, while a missing one or a folder follows "impossibile
        // leggere" or "impossibile accedere a".
        QVERIFY2(details.startsWith(bad + said) || details.startsWith("impossibile leggere " + bad + said) ||
                     details.startsWith("impossibile accedere a " + bad + said),
                 qPrintable(details));
        QCOMPARE(contents(target), QByteArray("prima"));
        expect_base(a, 2);
        // Matters for the folder row alone. cleanup() deletes files, not folders, and its patterns
        // do not match this name.
        QDir(bad).removeRecursively();
    }

    void split_dialog_rows_and_defaults() {
        open(twelve);
        // What the dialog held when it came up: "row label=value [minimum..maximum]".
        QStringList rows;
        // The answer doubles as a probe, reading the widgets while the dialog is up. Capturing
        // rows by reference works because split_pdf runs it before this function returns.
        prompt().dialogs << [&rows](QDialog& dialog) {
            auto& split = static_cast<SplitDialog&>(dialog);
            auto* form = qobject_cast<QFormLayout*>(dialog.layout());
            // The test on form guards against another kind of layout: the rows are then missing
            // from the list and the comparison fails, with no null pointer followed.
            for (int row = 0; form && row < 2; ++row) {
                auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
                auto* spin = qobject_cast<QSpinBox*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
                rows << QString("%1=%2 [%3..%4]")
                            .arg(label->text())
                            .arg(spin->value())
                            .arg(spin->minimum())
                            .arg(spin->maximum());
            }
            // The checkbox state is printed as a number, so "=0" in the expected text means
            // unchecked.
            rows << QString("%1=%2").arg(split.single_pages->text()).arg(split.single_pages->isChecked());
            // Rejecting ends the command here, hence the single entry in the list of questions and
            // the unchanged base.
            return int(QDialog::Rejected);
        };
        w().split_pdf();
        QCOMPARE(rows, (QStringList{"Pagina iniziale=1 [1..12]", "Pagina finale=12 [1..12]",
                                    "Salva ogni pagina come file singolo=0"}));
        QCOMPARE(prompt().shown, (QList<Shown>{{"dialog", "Dividi PDF", {}}}));
        expect_base(twelve, 12);
    }

    // The options shown in a dialog of 12 pages, read back and checked as the split uses them.
    void split_options_data() {
        // Three stages of one choice: what is put into the dialog, what its fields hold
        // afterwards, and what the split works with once checked.
        QTest::addColumn<SplitOptions>("shown");
        QTest::addColumn<SplitOptions>("read");
        QTest::addColumn<SplitOptions>("used");
        QTest::newRow("in order") << SplitOptions{3, 5, false} << SplitOptions{3, 5, false}
                                  << SplitOptions{3, 5, false};
        // The dialog keeps 9 and 2 as typed; checked_split_options puts them in order, giving 2 to
        // 9.
        QTest::newRow("reversed") << SplitOptions{9, 2, true} << SplitOptions{9, 2, true}
                                  << SplitOptions{2, 9, true};
        QTest::newRow("one page") << SplitOptions{7, 7, false} << SplitOptions{7, 7, false}
                                  << SplitOptions{7, 7, false};
        // The fields limit values to 1..12, so 0 becomes 1 and 40 becomes 12 before any check is
        // made.
        QTest::newRow("outside the document")
            << SplitOptions{0, 40, true} << SplitOptions{1, 12, true} << SplitOptions{1, 12, true};
        // 30 and 20 both end at 12, which leaves a range of one page, the last, with nothing to
        // swap.
        QTest::newRow("both past the end")
            << SplitOptions{30, 20, false} << SplitOptions{12, 12, false} << SplitOptions{12, 12, false};
    }
    void split_options() {
        QFETCH(SplitOptions, shown);
        QFETCH(SplitOptions, read);
        QFETCH(SplitOptions, used);
        SplitDialog dialog(12);
        // A fresh dialog offers the whole document as one file. This is read before set_options
        // changes it.
        QCOMPARE(dialog.options(), (SplitOptions{1, 12, false}));
        dialog.set_options(shown);
        QCOMPARE(dialog.options(), read);
        QCOMPARE(dialog.start->value(), read.start);
        QCOMPARE(dialog.end->value(), read.end);
        QCOMPARE(dialog.single_pages->isChecked(), read.single_pages);
        QCOMPARE(ops::checked_split_options(dialog.options()), used);
    }

    // With no pages the range must not become 1..0: both fields stay fixed at 1.
    void split_dialog_without_pages() {
        SplitDialog dialog(0);
        QCOMPARE(dialog.start->value(), 1);
        QCOMPARE(dialog.start->maximum(), 1);
        QCOMPARE(dialog.end->value(), 1);
        QCOMPARE(dialog.end->maximum(), 1);
    }

    void extract_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QList<int>>("widths");
        // Page n of this document is 499 + n wide, so pages 3 to 5 are 502, 503 and 504.
        QTest::newRow("in order") << 3 << 5 << "estratto_pagine_3_5.pdf" << QList<int>{502, 503, 504};
        // The ends are put in order before the name is suggested as well as before extracting, so
        // the result is the same as in the row above.
        QTest::newRow("swapped") << 5 << 3 << "estratto_pagine_3_5.pdf" << QList<int>{502, 503, 504};
        QTest::newRow("one page") << 7 << 7 << "estratto_pagine_7_7.pdf" << QList<int>{506};
    }
    void extract() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, suggested);
        QFETCH(QList<int>, widths);
        open(twelve);
        prompt().dialogs << split_answer(start, end, false);
        prompt().paths << path("out_extract.pdf");
        w().split_pdf();
        QCOMPARE(prompt().shown,
                 (QList<Shown>{{"dialog", "Dividi PDF", {}}, {"save_file", "Salva PDF", suggested}}));
        QCOMPARE(page_widths(path("out_extract.pdf")), widths);
        expect_base(path("out_extract.pdf"), widths.size());
    }

    void extract_carries_unsaved_edits_and_may_write_onto_the_document() {
        open(a);
        // The original is a, but the work file comes from c. Widths of 401 and 402 in the result
        // therefore prove that the pages were taken from the edits on show.
        edit_into_work_file(c);
        prompt().save_choices << SaveChoice::Discard;
        prompt().dialogs << split_answer(2, 3, false);
        // The target is the very file being read, so the extraction has to finish reading before
        // it replaces it.
        prompt().paths << w().current_pdf;
        // Kept aside for the checks below, since current_pdf is a field the command may change.
        const QString work = w().current_pdf;
        w().split_pdf();
        QVERIFY(prompt().boxes().isEmpty());
        QCOMPARE(page_widths(work), (QList<int>{401, 402}));
        expect_base(work, 2);
    }

    void one_file_per_page_leaves_the_state() {
        open(a);
        edit_into_work_file(twelve);
        QTemporaryDir folder;
        // Reversed on purpose: pages 3 to 5 are expected. No save choice is queued, because
        // separate files do not replace the document on show and nothing needs to be given up.
        prompt().dialogs << split_answer(5, 3, true);
        prompt().paths << folder.path();
        w().split_pdf();
        QCOMPARE(prompt().shown,
                 (QList<Shown>{{"dialog", "Dividi PDF", {}},
                               {"existing_folder", "Cartella di destinazione", {}},
                               {"information", "Completato", "Pagine esportate come file singoli."}}));
        // The folder is new and used for nothing else, so the listing is exactly what was
        // exported. The names carry the page numbers of the document and do not restart from 1.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 (QStringList{"pagina_3.pdf", "pagina_4.pdf", "pagina_5.pdf"}));
        QCOMPARE(page_widths(QDir(folder.path()).filePath("pagina_4.pdf")), QList<int>{503});
        // The edits are still unsaved and still belong to a: exporting must not count as saving or
        // opening.
        QVERIFY(w().dirty);
        QCOMPARE(w().original_pdf, a);
        QCOMPARE(w().status->text(), QString("Aperto: work_rotate.pdf — 12 pagine — modificato"));
    }

    void split_of_a_document_gone_without_pages() {
        const QString file = path("out_pages.pdf");
        write_pdf(file, pages_of(2));
        open(file);
        // The file on show loses its pages on disk; the engine refuses a PDF without pages, so
        // the box comes before any dialog.
        write_pdf(file, {});
        w().split_pdf();
        // One entry in all, the error box itself, which shows that the split dialog was not
        // reached.
        QCOMPARE(prompt().shown.size(), 1);
        QCOMPARE(prompt().boxes()[0].title, QString("Errore divisione PDF"));
        QCOMPARE(w().current_pdf, file);
    }

    void suggested_names_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("work_file");
        QTest::addColumn<QString>("suggested");
        // Only the last extension is removed before the suffix is added: report.final.pdf gives
        // report.final_compresso.pdf, not report_compresso.pdf.
        QTest::newRow("compress: two dots") << "compress" << false << "report.final_compresso.pdf";
        // The suggestion follows the file on show, so the name of the work file is used and not
        // that of the original.
        QTest::newRow("compress: work file") << "compress" << true << "work_rotate_compresso.pdf";
        QTest::newRow("protect: two dots") << "protect" << false << "report.final_protetto.pdf";
        QTest::newRow("protect: work file") << "protect" << true << "work_rotate_protetto.pdf";
    }
    void suggested_names() {
        QFETCH(QString, operation);
        QFETCH(bool, work_file);
        QFETCH(QString, suggested);
        const QString report = path("report.final.pdf");
        write_pdf(report, pages_of(1));
        open(report);
        if (work_file)
            edit_into_work_file(report);
        // Protecting makes a new base, so it asks first about the edits on show.
        if (work_file && operation == "protect")
            prompt().save_choices << SaveChoice::Discard;
        const QString current = w().current_pdf;
        // Compared again at the end: a cancelled save must leave the document's bytes alone, not
        // just the window's state.
        const QByteArray before = contents(current);
        prompt().paths << QString(); // the save prompt is cancelled: nothing is written
        if (operation == "compress") {
            w().compress_pdf();
        } else {
            // Protecting needs a password before it asks where to save, so without this answer the
            // suggested name would not be reached.
            prompt().texts << QString("chiave");
            w().protect_pdf();
        }
        // Only the last question is compared, because the two operations differ in what comes
        // before it.
        QCOMPARE(prompt().shown.last(), (Shown{"save_file", "Salva PDF", suggested}));
        QVERIFY(prompt().boxes().isEmpty());
        QCOMPARE(w().current_pdf, current);
        // The edits are still there although the protect row answered Discard: that choice has no
        // effect when the command is then cancelled.
        QCOMPARE(w().dirty, work_file);
        QCOMPARE(contents(current), before);
        QCOMPARE(QDir(dir.path()).entryList({"*_compresso*", "*_protetto*"}), QStringList{});
    }

    void compress_makes_the_new_base() {
        open(a);
        // Twelve pages against the two of the original, so the page count below shows that the
        // edits were compressed. No save choice is queued here, unlike for protect.
        edit_into_work_file(twelve);
        prompt().paths << path("out_small.pdf");
        w().compress_pdf();
        QCOMPARE(prompt().boxes(),
                 (QList<Shown>{{"information", "Compressione completata", "PDF compresso e salvato."}}));
        // Equal size is allowed, since a small file may have nothing left to squeeze.
        QVERIFY(QFileInfo(path("out_small.pdf")).size() <= QFileInfo(twelve).size());
        expect_base(path("out_small.pdf"), 12);
    }

    void compress_onto_the_document_itself() {
        const QString file = path("out_self.pdf");
        write_pdf(file, pages_of(4));
        open(file);
        prompt().paths << file;
        w().compress_pdf();
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes()[0].title, QString("Compressione completata"));
        // A separate program reads the result, so a file damaged by being read and replaced at
        // once would be caught. Exit code 0 means qpdf found neither errors nor warnings.
        QCOMPARE(run_tool("qpdf", {"--check", file}).exit_code, 0);
        expect_base(file, 4);
    }

    void protect_asks_once_with_hidden_echo() {
        open(a);
        // The accent makes the encoding matter: the same word must open the file in the window
        // and, further down, in qpdf.
        prompt().texts << QString("perché");
        prompt().paths << path("out_locked.pdf");
        w().protect_pdf();
        // The encrypted copy is shown at once: the password just typed opens it.
        QCOMPARE(prompt().shown, (QList<Shown>{{"text", "Proteggi PDF", "Password di apertura"},
                                               {"save_file", "Salva PDF", "a_protetto.pdf"}}));
        // One entry, and true: the password is asked a single time and its characters are hidden
        // while typed.
        QCOMPARE(prompt().secret_texts, QList<bool>{true});
        expect_base(path("out_locked.pdf"), 2);
        QVERIFY(requires_password(path("out_locked.pdf")));
        QCOMPARE(run_tool("qpdf", {"--password=perché", "--check", path("out_locked.pdf")}).exit_code, 0);
    }

    // An empty optional is a cancelled question, while an optional holding an empty string is a
    // question accepted with nothing typed. Both must stop the command.
    void protect_stops_without_a_password_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("cancelled") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    void protect_stops_without_a_password() {
        QFETCH(std::optional<QString>, answer);
        open(a);
        prompt().texts << answer;
        w().protect_pdf();
        // The password question is the only one, so the command stopped before asking where to
        // save.
        QCOMPARE(prompt().shown.size(), 1);
        expect_base(a, 2);
    }

    void protect_with_blanks_and_onto_itself() {
        const QString file = path("out_blank.pdf");
        write_pdf(file, pages_of(3));
        open(file);
        // Two blanks are a password like another. They must not be trimmed, or the empty result
        // would stop the command as in the test above.
        prompt().texts << QString("  ");
        prompt().paths << file;
        w().protect_pdf();
        QVERIFY(prompt().boxes().isEmpty());
        expect_base(file, 3);
        // Opens with exactly two blanks, so a password shortened on the way would be refused. The
        // last check rules out a file left without a password.
        QCOMPARE(run_tool("qpdf", {"--password=  ", "--check", file}).exit_code, 0);
        QVERIFY(requires_password(file));
    }

    void failures_leave_state_and_target_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("failure"); // "folder": a folder that does not exist, "full": a full disk
        QTest::addColumn<QString>("title");
        // Five operations times two causes give ten rows, each with the title of its own command;
        // extracting and one file per page share theirs.
        for (const char* failure : {"folder", "full"}) {
            QTest::addRow("merge, %s", failure) << "merge" << failure << "Errore unione PDF";
            QTest::addRow("extract, %s", failure) << "extract" << failure << "Errore divisione PDF";
            QTest::addRow("one file per page, %s", failure) << "split" << failure << "Errore divisione PDF";
            QTest::addRow("compress, %s", failure) << "compress" << failure << "Errore compressione";
            QTest::addRow("protect, %s", failure) << "protect" << failure << "Errore protezione";
        }
    }
    void failures_leave_state_and_target() {
        QFETCH(QString, operation);
        QFETCH(QString, failure);
        QFETCH(QString, title);
        open(a);
        edit_into_work_file(twelve);
        // Taken after the edit, so it describes the modified work file that the failure must leave
        // on show.
        const QString status = w().status->text();
        QTemporaryDir folder;
        // The first path lies in folders that do not exist. The second could be written, were it
        // not for the size limit set below.
        const QString target = failure == "folder" ? path("no/such/out.pdf") : path("out_full.pdf");
        if (operation == "merge")
            prompt().path_lists << QStringList{twelve, c};
        if (operation == "extract" || operation == "split")
            prompt().dialogs << split_answer(1, 12, operation == "split");
        if (operation == "protect")
            prompt().texts << QString("chiave");
        // A failure keeps the edits on show all the same, even when the user let them go.
        if (operation != "split" && operation != "compress")
            prompt().save_choices << SaveChoice::Discard;
        // One file per page asks for a folder, the others for a file. For the full disk the folder
        // must exist, so that the failure comes from writing into it.
        prompt().paths << (operation == "split" ? (failure == "folder" ? path("no/such") : folder.path())
                                                : target);
        {
            // 256 bytes are too few for the PDFs written here, which stands in for a full disk.
            // The limit covers just this block, so the checks after it run without it;
            // RLIM_INFINITY leaves the "folder" rows unrestricted.
            FileSizeLimit limit(failure == "full" ? 256 : RLIM_INFINITY);
            if (failure == "full" && !limit.active())
                QSKIP("the file size limit cannot be set here");
            if (operation == "merge")
                w().merge_pdf();
            else if (operation == "compress")
                w().compress_pdf();
            else if (operation == "protect")
                w().protect_pdf();
            else
                w().split_pdf();
        }
        const QList<Shown> boxes = prompt().boxes();
        // A single critical box: no second report of the same failure, and no message of
        // completion beside it.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QString("critical"));
        QCOMPARE(boxes[0].title, title);
        QVERIFY(boxes[0].text.startsWith(title + "\n\nDettagli: "));
        // The target did not exist before the command, so any file found here would be a partial
        // one left behind.
        QVERIFY(!QFile::exists(target));
        // The original is still a, and the twelve pages of the edited work file are still shown as
        // unsaved, so the user can try again with another target.
        QCOMPARE(w().original_pdf, a);
        QVERIFY(w().dirty);
        QCOMPARE(w().status->text(), status);
        QCOMPARE(w().viewer->page_count(), 12);
    }
};

ZELKORA_WINDOW_TEST_MAIN(FileCommandsTest)
#include "test_file_commands.moc"
