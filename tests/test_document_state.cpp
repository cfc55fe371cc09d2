// The document state through the window's own commands: open, save, save as, return to the base
// document, editing work files, the status line, and every failure on the way.

#include "app/shared_routines.h"
#include "app/status_text.h"
#include "tests/support/fixtures.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>

// Drives the window through its own commands, with a scripted prompt in place of the dialogs.
// Answers are queued in the prompt before the command that will ask for them, and it records what
// was shown. After the steps, a test compares the current and base paths, the unsaved flag, the
// status line, the view and the boxes. The short helpers turn a line of words into those steps,
// and paths into names that do not depend on where the temporary folders are.
class DocumentStateTest : public WindowTest {
    Q_OBJECT

    void open(const QString& file) { open_through_window(*f, file); }
    // What an editing operation does: write its work file from the current document, then show it.
    void edit(const QString& kind = "rotate") { edit_into_work_file(w(), w().current_pdf, kind); }
    // Runs a line of steps: "open:a", "edit", "save:name", "save_as:name", "reset", "cancel_open",
    // "discard" (the next question about unsaved edits is answered "Non salvare").
    void run(const QString& steps) {
        // The name is whatever follows the first colon, and is empty for a step without one. An
        // unknown word fails the test and leaves this function, but the caller goes on to its own
        // checks.
        for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
            const QString name = step.section(':', 1);
            if (step.startsWith("open:"))
                open(path(name + ".pdf"));
            else if (step == "cancel_open")
                open(QString());
            else if (step == "edit")
                edit();
            else if (step.startsWith("save:")) {
                // The answer is queued whether or not the window asks. In a step such as
                // "save:unused" the document is already saved, so the path stays in the queue and
                // no file of that name is made.
                prompt().paths << path(name);
                w().save_pdf();
            } else if (step.startsWith("save_as:")) {
                prompt().paths << path(name);
                w().save_as_pdf();
            } else if (step == "reset")
                w().reset_original();
            else if (step == "discard")
                prompt().save_choices << SaveChoice::Discard;
            else
                QFAIL(qPrintable("unknown step " + step));
        }
    }
    // Shortens a path to something a table row can state: "-" for no document, the bare name for a
    // user's file, and a "work:" prefix for a file in the window's temporary folder.
    QString token(const QString& p) const {
        if (p.isEmpty())
            return "-";
        if (p.startsWith(w_temp()))
            return "work:" + QFileInfo(p).fileName();
        return QFileInfo(p).fileName();
    }
    QString w_temp() const { return f->window->temp_dir.path(); }

private slots:
    // The two base documents are written once and shared by every test, so no test may change
    // them. They differ in page count, 3 and 2, which makes the status line show which one is
    // open.
    void initTestCase() {
        write_pdf(path("a.pdf"), pages_of(3));
        write_pdf(path("b.pdf"), pages_of(2));
    }
    void cleanup() {
        WindowTest::cleanup();
        // Removes the copies saved by the test just run, so the next row finds its target names
        // free. The patterns leave a.pdf and b.pdf in place.
        for (const QString& name : QDir(dir.path()).entryList({"*_zelkora*", "copy*"}, QDir::Files))
            QFile::remove(path(name));
    }

    // Each row gives the steps and the whole state expected after them. The base stays the
    // document the user opened, while the current one may be a work file or a saved copy.
    void transitions_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("original");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("boxes"); // "kind|title|text" of each box shown
        QTest::newRow("empty: reset does nothing") << "reset"
                                                   << "-"
                                                   << "-" << false << "Nessun PDF aperto" << QStringList{};
        QTest::newRow("open") << "open:a"
                              << "a.pdf"
                              << "a.pdf" << false << "Aperto: a.pdf — 3 pagine" << QStringList{};
        QTest::newRow("cancelled open changes nothing")
            << "open:a cancel_open"
            << "a.pdf"
            << "a.pdf" << false << "Aperto: a.pdf — 3 pagine" << QStringList{};
        QTest::newRow("edit shows the work file")
            << "open:a edit"
            << "work:work_rotate.pdf"
            << "a.pdf" << true << "Aperto: work_rotate.pdf — 3 pagine — modificato" << QStringList{};
        // The work file goes with the run's temporary folder: saving it is choosing where it is kept.
        QTest::newRow("save after an edit acts as save as")
            << "open:a edit save:copy.pdf"
            << "copy.pdf"
            << "a.pdf" << false << "Aperto: copy.pdf — 3 pagine"
            << QStringList{"information|Salvato|PDF salvato:\n" + path("copy.pdf")};
        // After the first save the current file is a copy distinct from the base with nothing
        // unsaved, so a second save shows a message and asks for no name.
        QTest::newRow("save after an edit and a save only tells")
            << "open:a edit save:copy.pdf save:unused"
            << "copy.pdf"
            << "a.pdf" << false << "Aperto: copy.pdf — 3 pagine"
            << QStringList{"information|Salvato|PDF salvato:\n" + path("copy.pdf"),
                           "information|Salvato|Il PDF modificato è già salvato nel file corrente."};
        QTest::newRow("save as after an edit shows the copy")
            << "open:a edit save_as:copy.pdf"
            << "copy.pdf"
            << "a.pdf" << false << "Aperto: copy.pdf — 3 pagine"
            << QStringList{"information|Salvato|PDF salvato:\n" + path("copy.pdf")};
        // The opened document itself is not overwritten by a plain save: a name is asked for
        // first. From then on the copy is current, and saving again just tells.
        QTest::newRow("save on the base acts as save as, then only tells")
            << "open:a save:a_zelkora.pdf save:unused"
            << "a_zelkora.pdf"
            << "a.pdf" << false << "Aperto: a_zelkora.pdf — 3 pagine"
            << QStringList{"information|Salvato|PDF salvato:\n" + path("a_zelkora.pdf"),
                           "information|Salvato|Il PDF modificato è già salvato nel file corrente."};
        // No answer about unsaved edits is queued, because saving the copy has already cleared the
        // flag. The reset goes back to a.pdf and leaves the copy on disk.
        QTest::newRow("reset after edit and save as returns to the base")
            << "open:a edit save_as:copy.pdf reset"
            << "a.pdf"
            << "a.pdf" << false << "Aperto: a.pdf — 3 pagine"
            << QStringList{"information|Salvato|PDF salvato:\n" + path("copy.pdf")};
        // The word "discard" comes before the step that needs it, since the answer must be waiting
        // when the question is asked.
        QTest::newRow("opening another while edited, the edits let go")
            << "open:a edit discard open:b"
            << "b.pdf"
            << "b.pdf" << false << "Aperto: b.pdf — 2 pagine" << QStringList{};
        QTest::newRow("cancelled save as changes nothing")
            << "open:a edit save_as:"
            << "work:work_rotate.pdf"
            << "a.pdf" << true << "Aperto: work_rotate.pdf — 3 pagine — modificato" << QStringList{};
    }
    void transitions() {
        QFETCH(QString, steps);
        QFETCH(QString, current);
        QFETCH(QString, original);
        QFETCH(bool, dirty);
        QFETCH(QString, status);
        QFETCH(QStringList, boxes);
        // An empty save_as answer is the cancelled dialog.
        run(steps.endsWith("save_as:") ? steps.chopped(8) : steps);
        // run() passes every name through path(), so the bare empty string that stands for a
        // cancelled dialog is queued here instead. The eight characters chopped off above are the
        // length of "save_as:".
        if (steps.endsWith("save_as:")) {
            prompt().paths << QString();
            w().save_as_pdf();
        }
        QCOMPARE(token(w().current_pdf), current);
        QCOMPARE(token(w().original_pdf), original);
        QCOMPARE(w().dirty, dirty);
        QCOMPARE(w().status->text(), status);
        // Flattens each box into one string in the order shown, so a box that is missing, extra or
        // out of order makes the lists differ.
        QStringList shown;
        for (const Shown& box : prompt().boxes())
            shown << box.kind + "|" + box.title + "|" + box.text;
        QCOMPARE(shown, boxes);
        // The view and the page list always show the current document.
        if (!w().current_pdf.isEmpty()) {
            QCOMPARE(w().viewer->current_path(), w().current_pdf);
            // The list must have one row for each page the viewer counts, so a list left over from
            // the document shown before is noticed.
            QCOMPARE(w().thumbs->count(), w().viewer->page_count());
        }
    }

    void save_as_copies_the_file_shown() {
        run("open:a edit save_as:copy.pdf");
        QFile copy(path("copy.pdf")), source(path("a.pdf"));
        QVERIFY(copy.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        // The work file holds the same bytes as the document it was made from, so the saved copy
        // can be compared directly with a.pdf.
        QCOMPARE(copy.readAll(), source.readAll());
        // The work file stays in the temporary folder.
        QVERIFY(QFileInfo::exists(w().temp_pdf("rotate")));
    }

    void save_as_runs_off_the_window_and_stops_on_cancel() {
        run("open:a edit");
        const QString work = w().current_pdf;
        // "Annulla" on the copy's first look: nothing is written, nothing changes.
        prompt().cancel_at_update = 0;
        prompt().paths << path("annullato.pdf");
        w().save_as_pdf();
        // The recorded title shows that the copy ran behind a progress dialog, which is where the
        // cancel comes from.
        QCOMPARE(prompt().progress_titles, QStringList{"Salva con nome"});
        QVERIFY(!QFileInfo::exists(path("annullato.pdf")));
        QCOMPARE(w().current_pdf, work);
        QVERIFY(w().dirty);
        // Cancelling is the user's choice and not a failure, so neither an error nor a success box
        // appears.
        QVERIFY(prompt().boxes().isEmpty());
        // Looks for a partly written file beside the target. Hidden files have to be asked for,
        // because a listing leaves them out by default.
        QVERIFY(QDir(dir.path()).entryList({"*.zelkora-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    void save_as_onto_the_base_path() {
        write_pdf(path("base.pdf"), pages_of(2));
        open(path("base.pdf"));
        const QString work = w().temp_pdf("rotate");
        // The work file gets 5 pages against the 2 of the base, so the status line further down
        // proves that the new content is on show under the old name.
        write_pdf(work, pages_of(5));
        w().set_modified(work);
        prompt().paths << path("base.pdf");
        w().save_as_pdf();
        // Saving onto the path of the base makes the two paths equal again, although the file
        // there now holds the edited pages.
        QCOMPARE(w().current_pdf, w().original_pdf);
        QCOMPARE(w().status->text(), QString("Aperto: base.pdf — 5 pagine"));
        // Current and base are equal again, so save proposes a name once more.
        prompt().paths << QString();
        w().save_pdf();
        QCOMPARE(prompt().shown.last(), (Shown{"save_file", "Salva PDF", "base_zelkora.pdf"}));
    }

    void proposed_names_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("save"); // "💾 Salva" rather than save as
        QTest::addColumn<QString>("proposal");
        QTest::newRow("after open") << "open:a" << false << "a_zelkora.pdf";
        // The proposal is built from the file on show and not from the base: work_rotate.pdf gives
        // work_rotate_zelkora.pdf.
        QTest::newRow("after an edit") << "open:a edit" << false << "work_rotate_zelkora.pdf";
        // The suffix is added without looking for one already there, so a_zelkora becomes
        // a_zelkora_zelkora.
        QTest::newRow("after a save as the suffix repeats")
            << "open:a save_as:a_zelkora.pdf" << false << "a_zelkora_zelkora.pdf";
        QTest::newRow("save after open") << "open:a" << true << "a_zelkora.pdf";
        QTest::newRow("save after an edit") << "open:a edit" << true << "work_rotate_zelkora.pdf";
    }
    void proposed_names() {
        QFETCH(QString, steps);
        QFETCH(bool, save);
        QFETCH(QString, proposal);
        run(steps);
        // The empty answer cancels the dialog, so no file is written and the proposed name can be
        // read from what was shown.
        prompt().paths << QString();
        if (save)
            w().save_pdf();
        else
            w().save_as_pdf();
        QCOMPARE(prompt().shown.last(), (Shown{"save_file", "Salva PDF", proposal}));
    }

    void ask_save_names_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("path");
        QTest::newRow("no ending") << "scan"
                                   << "scan.pdf";
        // The ending is compared without regard to case, so no second one is added and the user's
        // spelling stays.
        QTest::newRow("upper-case ending kept") << "scan.PDF"
                                                << "scan.PDF";
        // Another ending is not replaced but taken as part of the name, so ".pdf" goes after it.
        QTest::newRow("other ending") << "scan.txt"
                                      << "scan.txt.pdf";
        // A cancelled dialog must stay an empty string. Completing it would give a file called
        // ".pdf".
        QTest::newRow("cancelled") << ""
                                   << "";
    }
    void ask_save_names() {
        QFETCH(QString, answer);
        QFETCH(QString, path);
        prompt().paths << answer;
        QCOMPARE(ask_save(prompt(), nullptr), path);
        // Asking for element 0 with value() gives a default entry when nothing was shown, so a
        // missing dialog fails the comparison instead of stopping the program.
        QCOMPARE(prompt().shown.value(0), (Shown{"save_file", "Salva PDF", "documento.pdf"}));
    }

    void ask_save_asks_before_replacing_the_completed_name() {
        // The dialog confirmed "report", not the "report.pdf" the ending makes of it.
        write_pdf(path("report.pdf"), pages_of(1));
        // Two rounds are queued together: in the first the replacement is refused and the result
        // is empty, in the second it is accepted and the completed path comes back.
        prompt().paths << path("report") << path("report");
        prompt().answers << false << true;
        QCOMPARE(ask_save(prompt(), nullptr), QString());
        QCOMPARE(ask_save(prompt(), nullptr), path("report.pdf"));
        // Entry 0 is the file dialog of the first round, so entry 1 is the question that followed
        // it.
        QCOMPARE(prompt().shown[1].kind, QString("question"));
        QCOMPARE(prompt().shown[1].text, QString("Il file report.pdf esiste già.\nVuoi sostituirlo?"));
    }

    // Saving without a document explains what is missing, while the commands that have nothing to
    // act on stay silent.
    void operations_need_a_document_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("warns");
        QTest::newRow("save") << "save" << true;
        QTest::newRow("save as") << "save_as" << true;
        QTest::newRow("reset") << "reset" << false;
        QTest::newRow("zoom") << "zoom" << false;
        QTest::newRow("fit width") << "fit" << false;
    }
    void operations_need_a_document() {
        QFETCH(QString, operation);
        QFETCH(bool, warns);
        if (operation == "save")
            w().save_pdf();
        else if (operation == "save_as")
            w().save_as_pdf();
        else if (operation == "reset")
            w().reset_original();
        else if (operation == "zoom")
            w().zoom(0.15);
        else
            w().fit_width();
        const QList<Shown> expected =
            warns ? QList<Shown>{{"warning", "PDF richiesto", "Apri prima un PDF."}} : QList<Shown>{};
        // Compares everything the prompt showed, not just the boxes, so a file dialog opened
        // before the warning would fail too.
        QCOMPARE(prompt().shown, expected);
        QVERIFY(w().current_pdf.isEmpty() && w().original_pdf.isEmpty());
        QCOMPARE(w().status->text(), QString("Nessun PDF aperto"));
    }

    void open_failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("from_empty");
        QTest::addColumn<QString>("details");
        QTest::newRow("text named .pdf") << "text" << false << "/bad.pdf non è un file PDF (";
        QTest::newRow("header only") << "header only" << false << "/bad.pdf non è un file PDF (";
        QTest::newRow("empty file, from the empty window")
            << "empty" << true << "/bad.pdf non è un file PDF (";
        QTest::newRow("vanished") << "missing" << false << "/gone.pdf: file non trovato (";
        // Opening only learns whether a password is needed; the pages are read by the view.
        QTest::newRow("no readable page")
            << "no pages" << false << "il file non contiene pagine PDF leggibili";
    }
    void open_failures() {
        QFETCH(QString, kind);
        QFETCH(bool, from_empty);
        QFETCH(QString, details);
        // Most rows start from an edited document, so there is a work file and an unsaved flag to
        // come back to. The other starts with nothing open.
        if (!from_empty)
            run("open:a edit");
        // No file of this name is written, so the path serves as the vanished document. The other
        // kinds replace it with a damaged file.
        QString bad = path("gone.pdf");
        if (kind != "missing")
            bad = write_file(dir.path(), "bad.pdf", damaged_pdf(kind));
        const QString status_before = w().status->text();
        const QString current = w().current_pdf, original = w().original_pdf;

        // The question about unsaved edits comes before the attempt to open, so its answer has to
        // be queued even though the opening will fail.
        if (!from_empty)
            prompt().save_choices << SaveChoice::Discard;
        open(bad);
        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QString("critical"));
        QCOMPARE(boxes[0].title, QString("Errore apertura PDF"));
        QVERIFY2(boxes[0].text.startsWith("Errore apertura PDF\n\nDettagli: ") &&
                     boxes[0].text.contains(details),
                 qPrintable(boxes[0].text));
        // Back to the state before the attempt, still on show.
        QCOMPARE(w().current_pdf, current);
        QCOMPARE(w().original_pdf, original);
        // The user agreed to let the edits go, but they are given up only once another document
        // has really been opened. After the failure the document counts as modified again.
        QCOMPARE(w().dirty, !from_empty);
        QCOMPARE(w().status->text(), status_before);
        QCOMPARE(w().viewer->current_path(), current);
        // The three rows are those of the work file made from a.pdf, and the empty window has
        // none.
        QCOMPARE(w().thumbs->count(), from_empty ? 0 : 3);
    }

    void reset_to_a_base_that_is_gone() {
        write_pdf(path("temporary.pdf"), pages_of(4));
        open(path("temporary.pdf"));
        edit();
        // The base disappears while its work file is on show, so the reset finds nothing to return
        // to.
        QVERIFY(QFile::remove(path("temporary.pdf")));
        prompt().save_choices << SaveChoice::Discard;
        w().reset_original();
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes()[0].title, QString("Errore apertura PDF"));
        // The work file is now the one place where the document still exists, so the failed reset
        // must leave it current and marked as unsaved, even after the edits were let go.
        QVERIFY(w().dirty);
        QCOMPARE(token(w().current_pdf), QString("work:work_rotate.pdf"));
        QCOMPARE(w().status->text(), QString("Aperto: work_rotate.pdf — 4 pagine — modificato"));
    }

    void save_as_failures_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("details");
        QTest::newRow("folder that does not exist")
            << "no/such/folder/x.pdf"
            << "impossibile scrivere " + path("no/such/folder/x.pdf") + ": la cartella non esiste";
        QTest::newRow("a folder of that name")
            << "folder.pdf"
            << "impossibile scrivere " + path("folder.pdf") + ": è una cartella";
        // Copying the document onto itself is refused, since source and target would be the same
        // file.
        QTest::newRow("the file shown itself") << "a.pdf"
                                               << "il file scelto è il documento mostrato";
        // 252 letters and the four characters of the ending make 256, one more than the 255 that
        // common file systems allow for a name.
        const QString too_long = QString(252, 'n') + ".pdf";
        QTest::newRow("a name longer than the file system allows")
            << too_long << "impossibile scrivere " + path(too_long) + ": nome troppo lungo";
    }
    void save_as_failures() {
        QFETCH(QString, target);
        QFETCH(QString, details);
        // The folder outlives the row, because cleanup() removes files alone. Creating it again in
        // later rows fails harmlessly, and the result is not looked at.
        QDir(dir.path()).mkdir("folder.pdf");
        open(path("a.pdf"));
        QFile original(path("a.pdf"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The bytes are kept to prove at the end that a failed save did not touch the document on
        // show, which in one row is the target itself.
        const QByteArray before = original.readAll();
        original.close();

        prompt().paths << path(target);
        w().save_as_pdf();
        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Errore salvataggio"));
        QVERIFY2(boxes[0].text.startsWith("Errore salvataggio\n\nDettagli: ") &&
                     boxes[0].text.contains(details),
                 qPrintable(boxes[0].text));
        QCOMPARE(token(w().current_pdf), QString("a.pdf"));
        QCOMPARE(w().status->text(), QString("Aperto: a.pdf — 3 pagine"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
        // No half-written temporary file is left beside the target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("a.pdf."), QStringList{});
        // The listing includes hidden files, where a temporary one could otherwise go unnoticed.
        QCOMPARE(QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList{});
    }

    void failed_save_as_leaves_the_target_untouched() {
        write_pdf(path("vanishing.pdf"), pages_of(2));
        // The document is opened while it still exists, so the failure comes from the copy and not
        // from the opening.
        open(path("vanishing.pdf"));
        const QByteArray existing = "the user's own file\n";
        write_file(dir.path(), "keep.pdf", existing);
        QVERIFY(QFile::remove(path("vanishing.pdf"))); // the source cannot be read any more
        prompt().paths << path("keep.pdf");
        w().save_as_pdf();
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes()[0].title, QString("Errore salvataggio"));
        QFile keep(path("keep.pdf"));
        QVERIFY(keep.open(QIODevice::ReadOnly));
        // The source fails after the user has already chosen an existing file, so that file must
        // not be emptied or replaced before the copy is complete.
        QCOMPARE(keep.readAll(), existing);
        QCOMPARE(token(w().current_pdf), QString("vanishing.pdf"));
    }

    void status_line_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<QString>("text");
        // The status shows the last part of the path with its case kept, and leaves the folders
        // out.
        QTest::newRow("base") << "/docs/Report.PDF" << 12 << false << "Aperto: Report.PDF — 12 pagine";
        QTest::newRow("work file") << "/tmp/zelkora_pdf_x/work_rotate.pdf" << 12 << true
                                   << "Aperto: work_rotate.pdf — 12 pagine — modificato";
        QTest::newRow("one page") << "uno.pdf" << 1 << false << "Aperto: uno.pdf — 1 pagine";
    }
    // Calls the text function directly with made-up paths, so no such file has to exist.
    void status_line() {
        QFETCH(QString, path);
        QFETCH(int, pages);
        QFETCH(bool, dirty);
        QFETCH(QString, text);
        QCOMPARE(status_text(path, pages, dirty), text);
    }

    // An edit shows a new version of the same document: the page in view and the page list stay
    // where they were. A document never read before starts at its first page, the list at its top;
    // the first one, opened again, returns to the page it was left at.
    void place_in_view_after_an_edit_and_a_new_document() {
        write_pdf(path("long.pdf"), pages_of(60));
        open(path("long.pdf"));
        // Lets the events already waiting be handled, so the window can settle before positions in
        // it are compared.
        QTest::qWait(0);
        // Choosing a row takes the view to the top of that page. Rows and pages both count from
        // zero, so 40 is the forty-first page.
        w().thumbs->setCurrentRow(40);
        QCOMPARE(w().viewer->scroll_position(), w().viewer->page_top(40));
        QScrollBar* list = w().thumbs->verticalScrollBar();
        // The list is scrolled by itself, away from where the selection put it, so that its own
        // position is tested and not one that follows from the current row.
        list->setValue(list->maximum() / 2);
        const int list_top = list->value();
        // A list too short to scroll would stay at 0, and the comparison after the edit would then
        // prove nothing.
        QVERIFY(list_top > 0);

        edit();
        QCOMPARE(w().viewer->current_path(), w().temp_pdf("rotate"));
        QCOMPARE(w().viewer->scroll_position(), w().viewer->page_top(40));
        QCOMPARE(list->value(), list_top);

        prompt().save_choices << SaveChoice::Discard;
        open(path("a.pdf"));
        QCOMPARE(w().viewer->verticalScrollBar()->value(), 0);
        QCOMPARE(list->value(), 0);
        // No answer is queued this time, because a.pdf was opened and not edited. The view and the
        // selected row must both come back to page 40.
        run("open:long");
        QCOMPARE(w().viewer->scroll_position(), w().viewer->page_top(40));
        QCOMPARE(w().thumbs->currentRow(), 40);
    }

    void page_list_follows_a_long_damaged_document() {
        // It claims two pages more than it holds, which shows once all of its pages are measured.
        const QString file = write_file(dir.path(), "long_damaged.pdf", damaged_pdf("count too large", 3500));
        open(file);
        // The count is corrected while the window goes on working, so the test keeps handling
        // events until it reaches 3500 or the time runs out.
        QTRY_COMPARE_WITH_TIMEOUT(w().thumbs->count(), 3500, WORK_WAIT_MS);
        QCOMPARE(w().viewer->page_count(), 3500);
        // The status line has to follow the corrected count too, and not keep the number the file
        // claims.
        QVERIFY(w().status->text().contains("3500 pagine"));
    }

    void temporary_folder() {
        const QString folder = w().temp_dir.path();
        QVERIFY(QFileInfo(folder).isDir());
        // The parent of the folder must be the system's temporary folder. Both sides are made
        // absolute first, so that two spellings of one path compare equal.
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QVERIFY(QFileInfo(folder).fileName().startsWith("zelkora_pdf_"));
        // The kind of edit becomes part of the name, so "watermark" gives work_watermark.pdf, and
        // repeating the same kind uses the same path.
        QCOMPARE(w().temp_pdf("watermark"), QDir(folder).filePath("work_watermark.pdf"));
        // Ending the program while a work file is on show removes the folder with it.
        run("open:a edit");
        QCOMPARE(w().viewer->current_path(), w().temp_pdf("rotate"));
        // Destroying the window is what removes the folder. A viewer still holding the work file
        // open must not prevent it.
        f->window.reset();
        QVERIFY(!QFileInfo::exists(folder));
        // Another window is needed before w() can be used again, and it has to get a temporary
        // folder of its own.
        start();
        QVERIFY(w().temp_dir.path() != folder);
    }
};

ZELKORA_WINDOW_TEST_MAIN(DocumentStateTest)
#include "test_document_state.moc"
