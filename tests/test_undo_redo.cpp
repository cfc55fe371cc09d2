// Undo and redo from the window's "Modifica" menu: real edits taken back and made again in any
// order, two edits of one kind, the steps a new edit drops, a new base document starting an empty
// history, the entries' texts, shortcuts and enabled states, the page kept in view, and a state
// that can no longer be shown reported with nothing changed.

#include "app/main_window.h"
#include "ops/dialogs/watermark_dialog.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

class UndoRedoTest : public WindowTest {
    Q_OBJECT
    QString base;

    QString work(const QString& kind) { return w().temp_pdf(kind); }
    QStringList step_files() {
        return QDir(w().temp_dir.path()).entryList({"step_*"}, QDir::Files | QDir::Hidden);
    }

    // The angle adds to the rotation a page already has: "90" on all pages and then "90" on page
    // "1" gives 180,90,90.
    void rotate(const QString& angle, const QString& pages = "tutte") {
        prompt().items << angle;
        prompt().texts << pages;
        w().rotate_pages();
    }
    void watermark(const QString& text) {
        // The text is captured by value because the function runs later, when the command opens
        // its dialog. The cast to a reference throws if a different dialog appears, so a wrong one
        // cannot pass unnoticed.
        prompt().dialogs << [text](QDialog& dialog) {
            auto& d = dynamic_cast<WatermarkDialog&>(dialog);
            d.text->setText(text);
            // Level, so poppler reads it as one word.
            d.angle->setValue(0);
            return int(QDialog::Accepted);
        };
        w().watermark_pdf();
    }
    // What is shown: the state's fields, the status line, the rotation of each page and how many
    // pages carry the watermark "Bozza", all read from the current file with poppler.
    QString shown() {
        // The "work:" prefix tells a file in the window's own temporary folder from a document the
        // user chose, which bare file names would not.
        const QString current = w().current_pdf.startsWith(w().temp_dir.path())
                                    ? "work:" + QFileInfo(w().current_pdf).fileName()
                                    : QFileInfo(w().current_pdf).fileName();
        QStringList rotations;
        for (int r : poppler_rotations(w().current_pdf))
            rotations << QString::number(r);
        // The unsaved flag prints as 0 or 1, so the untouched base reads "tre.pdf|0|Aperto:
        // tre.pdf — 3 pagine|0,0,0|0".
        return QString("%1|%2|%3|%4|%5")
            .arg(current)
            .arg(w().dirty)
            .arg(w().status->text(), rotations.join(','))
            .arg(poppler_text(w().current_pdf).count("Bozza"));
    }
    // The menu's two entries: text, and "on" or "off".
    QString entries() {
        auto state = [](QAction* a) { return visible_text(a) + (a->isEnabled() ? " on" : " off"); };
        return state(w().undo_action) + " / " + state(w().redo_action);
    }

private slots:
    void initTestCase() {
        base = dir.filePath("tre.pdf");
        write_pdf(base, pages_of(3));
        write_pdf(dir.filePath("altro.pdf"), pages_of(2));
    }
    void init() {
        WindowTest::init();
        open_through_window(*f, base);
        QVERIFY(prompt().boxes().isEmpty());
        prompt().shown.clear();
    }
    void cleanup() {
        QCOMPARE(prompt().boxes(), QList<Shown>{});
        WindowTest::cleanup();
    }

    void the_menu_sits_between_file_and_help() {
        QStringList menus;
        for (QAction* menu : w().menuBar()->actions())
            menus << visible_text(menu);
        QCOMPARE(menus.first(), QString("File"));
        QCOMPARE(menus.last(), QString("Aiuto"));
        // An index above 0 also rules out -1, a missing menu, so the lookup below stays in range.
        QVERIFY(menus.indexOf("Modifica") > 0 && menus.indexOf("Modifica") < menus.size() - 1);
        QMenu* edit = w().menuBar()->actions()[menus.indexOf("Modifica")]->menu();
        QVERIFY(edit->actions().contains(w().undo_action));
        QVERIFY(edit->actions().contains(w().redo_action));
        QCOMPARE(w().undo_action->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
        // Undo takes the platform's own bindings, while redo has two fixed ones, in this order.
        QCOMPARE(w().redo_action->shortcuts(),
                 (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    }

    void entries_name_the_step_and_follow_the_history() {
        QCOMPARE(entries(), QString("Annulla off / Ripeti off"));
        rotate("90");
        // The undo entry names the edit that led to the state on show, and the redo entry the one
        // that would follow it.
        QCOMPARE(entries(), QString("Annulla rotazione on / Ripeti off"));
        watermark("Bozza");
        QCOMPARE(entries(), QString("Annulla filigrana on / Ripeti off"));
        w().undo_edit();
        QCOMPARE(entries(), QString("Annulla rotazione on / Ripeti filigrana on"));
        w().undo_edit();
        QCOMPARE(entries(), QString("Annulla off / Ripeti rotazione on"));
        // Nothing left to undo: the entry does nothing.
        w().undo_edit();
        QCOMPARE(entries(), QString("Annulla off / Ripeti rotazione on"));
        // Triggered through the menu action rather than called directly, so the action's
        // connection and enabled state are tested as well.
        w().redo_action->trigger();
        QCOMPARE(entries(), QString("Annulla rotazione on / Ripeti filigrana on"));
    }

    void shortcuts_undo_and_redo() {
        rotate("90");
        QTest::keySequence(&w(), QKeySequence::Undo);
        // Undoing the first edit returns to the base file's own path, not to a copy in the
        // temporary folder.
        QCOMPARE(w().current_pdf, base);
        QTest::keySequence(&w(), QKeySequence("Ctrl+Y"));
        QCOMPARE(w().current_pdf, work("rotate"));
        QTest::keySequence(&w(), QKeySequence::Undo);
        QTest::keySequence(&w(), QKeySequence("Ctrl+Shift+Z"));
        QCOMPARE(w().current_pdf, work("rotate"));
    }

    void undo_and_redo_over_different_edits() {
        rotate("90");
        watermark("Bozza");
        const QString watermarked =
            "work:work_watermark.pdf|1|Aperto: work_watermark.pdf — 3 pagine — modificato|90,90,90|3";
        QCOMPARE(shown(), watermarked);
        w().undo_edit();
        QCOMPARE(
            shown(),
            QString("work:work_rotate.pdf|1|Aperto: work_rotate.pdf — 3 pagine — modificato|90,90,90|0"));
        w().undo_edit();
        // The base document itself, unmodified.
        QCOMPARE(shown(), QString("tre.pdf|0|Aperto: tre.pdf — 3 pagine|0,0,0|0"));
        QCOMPARE(w().original_pdf, base);
        w().redo_edit();
        QCOMPARE(
            shown(),
            QString("work:work_rotate.pdf|1|Aperto: work_rotate.pdf — 3 pagine — modificato|90,90,90|0"));
        w().redo_edit();
        QCOMPARE(shown(), watermarked);
    }

    // Each rotation writes the one work file of its kind; undo still finds the state before.
    void undo_and_redo_over_two_edits_of_one_kind() {
        rotate("90");
        rotate("90", "1");
        QCOMPARE(
            shown(),
            QString("work:work_rotate.pdf|1|Aperto: work_rotate.pdf — 3 pagine — modificato|180,90,90|0"));
        // The second rotation has overwritten work_rotate.pdf, so its earlier content has to be
        // put back from what the history kept.
        w().undo_edit();
        QCOMPARE(
            shown(),
            QString("work:work_rotate.pdf|1|Aperto: work_rotate.pdf — 3 pagine — modificato|90,90,90|0"));
        w().undo_edit();
        QCOMPARE(shown(), QString("tre.pdf|0|Aperto: tre.pdf — 3 pagine|0,0,0|0"));
        w().redo_edit();
        w().redo_edit();
        QCOMPARE(
            shown(),
            QString("work:work_rotate.pdf|1|Aperto: work_rotate.pdf — 3 pagine — modificato|180,90,90|0"));
        // An edit made on an undone state starts from that state.
        w().undo_edit();
        rotate("180", "2");
        // Page 2 goes from 90 to 270. Starting from the base would give 0,180,0, and from the
        // undone edit 180,270,90.
        QCOMPARE(poppler_rotations(w().current_pdf), (QList<int>{90, 270, 90}));
    }

    void a_new_edit_drops_the_steps_ahead() {
        rotate("90");
        watermark("Bozza");
        w().undo_edit();
        w().undo_edit();
        // Undone steps keep their files, since redo still needs them.
        QCOMPARE(step_files().size(), 2);
        rotate("270", "3");
        QCOMPARE(entries(), QString("Annulla rotazione on / Ripeti off"));
        // Both undone steps are gone with their files, and the one left belongs to the new
        // rotation.
        QCOMPARE(step_files().size(), 1);
        w().redo_edit(); // nothing ahead: nothing changes
        QCOMPARE(shown(),
                 QString("work:work_rotate.pdf|1|Aperto: work_rotate.pdf — 3 pagine — modificato|0,0,270|0"));
        w().undo_edit();
        QCOMPARE(shown(), QString("tre.pdf|0|Aperto: tre.pdf — 3 pagine|0,0,0|0"));
    }

    void a_new_base_starts_an_empty_history_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("current"); // the file shown afterwards
        QTest::newRow("open") << "open"
                              << "altro.pdf";
        QTest::newRow("save as") << "save as"
                                 << "copia.pdf";
        QTest::newRow("return to the base document") << "reset"
                                                     << "tre.pdf";
        QTest::newRow("merge") << "merge"
                               << "unito.pdf";
    }
    void a_new_base_starts_an_empty_history() {
        QFETCH(QString, how);
        QFETCH(QString, current);
        rotate("90");
        rotate("180");
        w().undo_edit();
        // One step stands on either side of the current state, so the new base has to clear both
        // directions.
        QCOMPARE(entries(), QString("Annulla rotazione on / Ripeti rotazione on"));
        // The unsaved edits are let go when asked.
        if (how == "open") {
            prompt().save_choices << SaveChoice::Discard;
            open_through_window(*f, dir.filePath("altro.pdf"));
        } else if (how == "save as") {
            // No answer to the unsaved-changes question is queued here: saving is not expected to
            // ask it, and an unforeseen question would fail in cleanup.
            prompt().paths << dir.filePath("copia.pdf");
            w().save_as_pdf();
            prompt().shown.clear();
        } else if (how == "reset") {
            prompt().save_choices << SaveChoice::Discard;
            w().reset_original();
        } else {
            prompt().save_choices << SaveChoice::Discard;
            prompt().path_lists << QStringList{base, dir.filePath("altro.pdf")};
            prompt().paths << dir.filePath("unito.pdf");
            w().merge_pdf();
            prompt().shown.clear();
        }
        QCOMPARE(QFileInfo(w().current_pdf).fileName(), current);
        QCOMPARE(entries(), QString("Annulla off / Ripeti off"));
        QCOMPARE(step_files(), QStringList{});
        // Edits on the new document undo back to it, not further.
        rotate("90");
        w().undo_edit();
        QCOMPARE(QFileInfo(w().current_pdf).fileName(), current);
        // The new document counts as the unmodified state, so undoing its first edit also clears
        // the unsaved flag.
        QVERIFY(!w().dirty);
        QCOMPARE(entries(), QString("Annulla off / Ripeti rotazione on"));
        QFile::remove(dir.filePath("copia.pdf"));
        QFile::remove(dir.filePath("unito.pdf"));
    }

    void holds_the_last_fifty_edits() {
        for (int i = 0; i < EditHistory::LIMIT + 2; ++i)
            rotate("90", "1");
        // With a limit of 50, for example, 52 rotations leave states 2 to 52, which is 51 files:
        // fifty steps need the state at both ends.
        QCOMPARE(step_files().size(), EditHistory::LIMIT + 1);
        int undone = 0;
        // Counts until the entry goes off, so the number of steps is measured rather than assumed.
        while (w().undo_action->isEnabled()) {
            w().undo_action->trigger();
            ++undone;
        }
        QCOMPARE(undone, EditHistory::LIMIT);
        // The earliest state still held is the second rotation's.
        QVERIFY(w().dirty);
        // Two quarter turns of page 1 remain: the base and the first rotation have fallen out of
        // the history.
        QCOMPARE(poppler_rotations(w().current_pdf), (QList<int>{180, 0, 0}));
    }

    void the_page_in_view_stays() {
        write_pdf(dir.filePath("lungo.pdf"), pages_of(12));
        open_through_window(*f, dir.filePath("lungo.pdf"));
        // A half turn leaves the pages' width and height as they are, so one scroll position means
        // the same place before and after.
        rotate("180");
        w().viewer->goto_page(6);
        const qint64 y = w().viewer->scroll_position();
        // At the top the comparisons below would hold even if the view were reset to the start.
        QVERIFY(y > 0);
        w().undo_edit();
        QCOMPARE(w().current_pdf, dir.filePath("lungo.pdf"));
        QCOMPARE(w().viewer->scroll_position(), y);
        w().redo_edit();
        QCOMPARE(w().viewer->scroll_position(), y);
    }

    // Every state is unlocked with the password the document was opened with; nothing is asked.
    void a_protected_document_undoes_without_asking() {
        // One password is queued for the opening alone. If undo or redo asked again, the question
        // would show up in the last check here.
        prompt().texts << QString(PROTECTED_PASSWORD);
        open_through_window(*f, protected_pdf_path());
        prompt().shown.clear();
        rotate("90");
        // Clears the rotation's own questions, so that what is recorded from here on comes from
        // undo and redo.
        prompt().shown.clear();
        w().undo_edit();
        QCOMPARE(w().current_pdf, protected_pdf_path());
        w().redo_edit();
        QCOMPARE(w().current_pdf, work("rotate"));
        QCOMPARE(poppler_rotations(w().current_pdf, PROTECTED_PASSWORD), (QList<int>{90, 90}));
        QCOMPARE(prompt().shown, QList<Shown>{});
    }

    void a_state_that_cannot_be_shown_changes_nothing() {
        const QString copy = dir.filePath("sparisce.pdf");
        QVERIFY(QFile::copy(base, copy));
        open_through_window(*f, copy);
        rotate("90");
        rotate("90");
        QVERIFY(QFile::remove(copy));
        // The first undo reaches the first rotation, which the history holds itself. The second
        // needs the base file, now deleted, and so it fails with a single box.
        w().undo_edit();
        w().undo_edit();
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes().first().kind, QString("critical"));
        QCOMPARE(prompt().boxes().first().title, QString("Errore annullamento"));
        // The box was expected, and cleanup accepts none left over.
        prompt().shown.clear();
        // Still the first rotation, on show and in its work file, with both ways open.
        QCOMPARE(
            shown(),
            QString("work:work_rotate.pdf|1|Aperto: work_rotate.pdf — 3 pagine — modificato|90,90,90|0"));
        QCOMPARE(entries(), QString("Annulla rotazione on / Ripeti rotazione on"));
        w().redo_edit();
        // Redo after the failed undo still leads on to the second rotation, two times 90 on each
        // page, so the history's position did not move.
        QCOMPARE(poppler_rotations(w().current_pdf), (QList<int>{180, 180, 180}));
    }

    // "🖼 Immagini → PDF" makes a new base document: the edits made before it are no longer undone
    // under it (an undo used to bring the rotated document back), and the next edit undoes back
    // to the pictures' PDF. Its progress is titled with the operation's name.
    void undo_after_images_to_pdf_finds_nothing_to_undo() {
        rotate("90");
        const QString picture = dir.filePath("foto.png");
        QImage image(40, 20, QImage::Format_RGB888);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(picture));
        const QString made = dir.filePath("immagini.pdf");
        prompt().save_choices << SaveChoice::Discard;
        prompt().path_lists << QStringList{picture};
        prompt().paths << made;
        prompt().progress_titles.clear();
        w().images_to_pdf();
        prompt().shown.clear();
        QCOMPARE(prompt().progress_titles, QStringList{"Immagini → PDF"});
        const QString pictures_pdf = "immagini.pdf|0|Aperto: immagini.pdf — 1 pagine|0|0";
        QCOMPARE(shown(), pictures_pdf);
        QCOMPARE(w().original_pdf, made);
        QCOMPARE(entries(), QString("Annulla off / Ripeti off"));
        QCOMPARE(step_files(), QStringList{});
        QTest::keySequence(&w(), QKeySequence::Undo);
        QCOMPARE(shown(), pictures_pdf);
        QCOMPARE(w().original_pdf, made);
        rotate("90");
        w().undo_edit();
        QCOMPARE(shown(), pictures_pdf);
        QCOMPARE(entries(), QString("Annulla off / Ripeti rotazione on"));
        QVERIFY(QFile::remove(made));
        QVERIFY(QFile::remove(picture));
    }
};

ZELKORA_WINDOW_TEST_MAIN(UndoRedoTest)
#include "test_undo_redo.moc"
