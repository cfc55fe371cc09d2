// The question before unsaved edits are dropped: closing the window, returning to the base
// document, opening another one, and the operations that make a new base document. Each of its
// three answers, and a save that does not happen, through the window's own commands.

#include "app/signal_exit.h"
#include "ops/dialogs/split_dialog.h"
#include "tests/support/fixtures.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/pdf_viewer.h"

#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <csignal>

Q_DECLARE_METATYPE(SaveChoice)

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const Shown QUESTION{"save_changes", "Zelkora PDF Manager 2.0", "Salvare le modifiche al documento?\na.pdf"};

} // namespace

class UnsavedChangesTest : public WindowTest {
    Q_OBJECT

    // a.pdf opened and rotated into a work file, with nothing shown so far.
    void open_and_edit() {
        open_through_window(*f, path("a.pdf"));
        edit_into_work_file(w(), path("a.pdf"));
        prompt().shown.clear();
    }
    QStringList kinds() const {
        QStringList result;
        for (const Shown& s : f->prompt->shown)
            result << s.kind;
        return result;
    }
    // Runs one of the operations that drop the edits on show. False when the window was closed.
    bool run_operation(const QString& operation) {
        if (operation == "close")
            return !w().close();
        if (operation == "reset")
            w().reset_original();
        else if (operation == "open")
            w().open_pdf();
        else if (operation == "merge")
            w().merge_pdf();
        else if (operation == "extract") {
            prompt().dialogs.prepend([](QDialog& dialog) {
                auto& split = static_cast<SplitDialog&>(dialog);
                split.single_pages->setChecked(false);
                return int(QDialog::Accepted);
            });
            w().split_pdf();
        } else if (operation == "images to PDF")
            w().images_to_pdf();
        else if (operation == "protect")
            w().protect_pdf();
        else
            qFatal("unknown operation");
        return true;
    }

private slots:
    void initTestCase() {
        write_pdf(path("a.pdf"), pages_of(3));
        write_pdf(path("b.pdf"), pages_of(2));
    }
    void cleanup() {
        WindowTest::cleanup();
        for (const QString& name : QDir(dir.path()).entryList({"copy*", "work*"}, QDir::Files))
            QFile::remove(path(name));
    }

    // Each operation asks before its own questions (extract after its options, which tell whether
    // it makes a new base at all), and "Annulla" leaves everything as it was.
    void each_operation_asks_first_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("before"); // what the operation shows before the question
        QTest::addColumn<QString>("next");       // what it shows next once the edits may go
        QTest::newRow("close") << "close" << QStringList{} << QString();
        QTest::newRow("reset") << "reset" << QStringList{} << QString();
        QTest::newRow("open") << "open" << QStringList{} << "open_file";
        QTest::newRow("merge") << "merge" << QStringList{} << "open_files";
        QTest::newRow("extract") << "extract" << QStringList{"dialog"} << "save_file";
        QTest::newRow("images to PDF") << "images to PDF" << QStringList{} << "open_files";
        QTest::newRow("protect") << "protect" << QStringList{} << "text";
    }
    void each_operation_asks_first() {
        QFETCH(QString, operation);
        QFETCH(QStringList, before);
        QFETCH(QString, next);
        open_and_edit();
        const QString work = w().current_pdf;

        prompt().save_choices << SaveChoice::Cancel;
        QVERIFY(run_operation(operation));
        QCOMPARE(kinds(), before + QStringList{"save_changes"});
        QCOMPARE(prompt().shown.last(), QUESTION);
        QCOMPARE(w().current_pdf, work);
        QCOMPARE(w().original_pdf, path("a.pdf"));
        QVERIFY(w().dirty);
        QVERIFY(w().isVisible());

        // "Salva" whose save fails: the operation goes no further.
        prompt().shown.clear();
        prompt().save_choices << SaveChoice::Save;
        prompt().paths << path("missing/copy.pdf");
        QVERIFY(run_operation(operation));
        QCOMPARE(kinds(), before + QStringList({"save_changes", "save_file", "critical"}));
        QCOMPARE(prompt().shown.last().title, QString("Errore salvataggio"));
        QCOMPARE(w().current_pdf, work);
        QVERIFY(w().dirty);

        // "Non salvare": the operation goes on to its own questions, left unanswered here.
        prompt().shown.clear();
        prompt().save_choices << SaveChoice::Discard;
        const bool window_open = run_operation(operation);
        QStringList expected = before + QStringList{"save_changes"};
        if (!next.isEmpty())
            expected << next;
        QCOMPARE(kinds(), expected);
        QCOMPARE(window_open, operation != "close");
        if (operation == "reset") {
            QCOMPARE(w().current_pdf, path("a.pdf"));
            QVERIFY(!w().dirty);
        }
        prompt().unanswered.clear();
    }

    // Nothing is asked where nothing would be lost: the base shown, or a copy already saved.
    void nothing_unsaved_asks_nothing_data() {
        QTest::addColumn<QString>("operation");
        for (const char* operation :
             {"close", "reset", "open", "merge", "extract", "images to PDF", "protect"})
            QTest::newRow(operation) << QString(operation);
    }
    void nothing_unsaved_asks_nothing() {
        QFETCH(QString, operation);
        for (const bool saved_copy : {false, true}) {
            start();
            open_through_window(*f, path("a.pdf"));
            if (saved_copy) {
                edit_into_work_file(w(), path("a.pdf"));
                prompt().paths << path("copy.pdf");
                w().save_as_pdf();
                QVERIFY(!w().dirty);
            }
            run_operation(operation);
            QVERIFY2(!kinds().contains("save_changes"), qPrintable(kinds().join(", ")));
            prompt().unanswered.clear();
        }
    }

    // The three answers, and a "Salva" whose save does not happen, for closing and for a return to
    // the base document.
    void answers_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<SaveChoice>("choice");
        QTest::addColumn<QString>("save_to"); // the answer to save as's file dialog, "" cancels
        QTest::addColumn<bool>("goes_on");
        QTest::addColumn<bool>("copy_written");
        QTest::addColumn<QStringList>("boxes");
        const QString missing = path("missing/copy.pdf");
        for (const QString operation : {"close", "reset"}) {
            const QByteArray o = operation.toUtf8();
            QTest::newRow(o + ": Annulla")
                << operation << SaveChoice::Cancel << QString() << false << false << QStringList{};
            QTest::newRow(o + ": Non salvare")
                << operation << SaveChoice::Discard << QString() << true << false << QStringList{};
            QTest::newRow(o + ": Salva") << operation << SaveChoice::Save << path("copy.pdf") << true << true
                                         << QStringList{"information|Salvato"};
            QTest::newRow(o + ": Salva, its dialog cancelled")
                << operation << SaveChoice::Save << QString() << false << false << QStringList{};
            QTest::newRow(o + ": Salva that fails") << operation << SaveChoice::Save << missing << false
                                                    << false << QStringList{"critical|Errore salvataggio"};
        }
    }
    void answers() {
        QFETCH(QString, operation);
        QFETCH(SaveChoice, choice);
        QFETCH(QString, save_to);
        QFETCH(bool, goes_on);
        QFETCH(bool, copy_written);
        QFETCH(QStringList, boxes);
        open_and_edit();
        const QString work = w().current_pdf;
        prompt().save_choices << choice;
        if (choice == SaveChoice::Save)
            prompt().paths << save_to;

        const bool window_open = run_operation(operation);

        QStringList shown;
        for (const Shown& box : prompt().boxes())
            shown << box.kind + "|" + box.title;
        QCOMPARE(shown, boxes);
        QCOMPARE(QFile::exists(path("copy.pdf")), copy_written);
        if (copy_written)
            QCOMPARE(contents(path("copy.pdf")), contents(work));
        if (choice == SaveChoice::Save) {
            // Save as's own proposal, for the document shown.
            QCOMPARE(prompt().shown[1].kind, QString("save_file"));
            QCOMPARE(prompt().shown[1].text, QString("work_rotate_zelkora.pdf"));
        }
        if (operation == "close") {
            QCOMPARE(window_open, !goes_on);
            QCOMPARE(w().isVisible(), !goes_on);
        } else {
            QCOMPARE(w().current_pdf, goes_on ? path("a.pdf") : work);
            QCOMPARE(w().dirty, !goes_on);
        }
        QVERIFY2(prompt().unanswered.isEmpty(), qPrintable(prompt().unanswered.join(", ")));
    }

    // "Salva" saves, then the operation does what it was asked: here the other document opens.
    void saved_then_opened() {
        open_and_edit();
        prompt().save_choices << SaveChoice::Save;
        prompt().paths << path("copy.pdf") << path("b.pdf");
        w().open_pdf();
        QCOMPARE(contents(path("copy.pdf")), contents(path("a.pdf")));
        QCOMPARE(w().current_pdf, path("b.pdf"));
        QCOMPARE(w().original_pdf, path("b.pdf"));
        QVERIFY(!w().dirty);
        QCOMPARE(kinds(), (QStringList{"save_changes", "save_file", "information", "open_file"}));
    }

    // Last, since a signal's handler is installed once for the process: a signal that ends the
    // program while the question is on show ends it as always, the question left unanswered and
    // nothing saved, instead of waiting for an answer.
    void a_signal_ends_the_program_during_the_question() {
        end_event_loop_on_signals();
        MainWindow window; // the toolkit's own boxes
        window.show();
        window.open_at_start(path("a.pdf"));
        QTRY_COMPARE_WITH_TIMEOUT(window.viewer->page_count(), 3, WORK_WAIT_MS);
        edit_into_work_file(window, path("a.pdf"));
        bool closed = true;
        QTimer::singleShot(0, &window, [&] { closed = window.close(); });
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                poll.stop();
                ::raise(SIGTERM);
            }
        });
        poll.start(10);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!closed);
        QVERIFY(window.dirty);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

ZELKORA_WINDOW_TEST_MAIN(UnsavedChangesTest)
#include "test_unsaved_changes.moc"
