// The work of an operation off the window's thread, with its progress display and "Annulla": the
// titles and counts it shows, what a cancellation at a given step leaves behind (the state and
// every folder as before, the target untouched, no box) for page operations, whole-file
// operations and the reading ones, and a window that goes on handling events meanwhile, also
// while a document opens.

#include "app/background_work.h"
#include "app/main_window.h"
#include "engine/document.h"
#include "engine/later_cleanup.h"
#include "engine/save.h"
#include "ops/compress.h"
#include "ops/merge.h"
#include "ops/rotation.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of `folder`, hidden ones included, with its size and bytes' hash.
QStringList listing(const QString& folder) {
    QStringList entries;
    for (const QFileInfo& info : QDir(folder).entryInfoList(
             QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        entries << QString("%1 %2 %3")
                       .arg(info.fileName())
                       .arg(info.size())
                       .arg(QString::fromLatin1(
                           QCryptographicHash::hash(contents(info.filePath()), QCryptographicHash::Sha1)
                               .toHex()));
    return entries;
}

} // namespace

class BackgroundWorkTest : public WindowTest {
    Q_OBJECT
    ScriptedPrompt* p = nullptr;
    QString base;

    QString state() const {
        return QString("%1|%2|%3|%4|%5")
            .arg(f->window->current_pdf, f->window->original_pdf)
            .arg(f->window->dirty)
            .arg(f->window->status->text())
            .arg(f->window->thumbs->count());
    }
    void open_base() {
        p->paths << base;
        w().open_pdf();
        p->shown.clear();
    }
    void rotate(const QString& pages = "tutte") {
        p->items << "90";
        p->texts << pages;
        w().rotate_pages();
    }
    // What must not change when the work is cancelled: the state, the run's temporary folder
    // and the test's own folder (sources, targets).
    struct Snapshot {
        QString state;
        QStringList temporary;
        QStringList own;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const { return {state(), listing(f->window->temp_dir.path()), listing(dir.path())}; }

private slots:
    void init() {
        WindowTest::init();
        p = f->prompt;
        base = dir.filePath("cinque.pdf");
        write_pdf(base, pages_of(5));
    }
    void cleanup() {
        WindowTest::cleanup();
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(name));
    }

    void progress_labels_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("label");
        QTest::newRow("pages, thousands")
            << int(WorkCount::Pages) << 1234 << 20000 << "Pagina 1.234 di 20.000";
        QTest::newRow("pages, millions")
            << int(WorkCount::Pages) << 999 << 1234567 << "Pagina 999 di 1.234.567";
        QTest::newRow("images") << int(WorkCount::Images) << 3 << 50 << "Immagine 3 di 50";
        QTest::newRow("no count yet") << int(WorkCount::Pages) << 0 << 0 << "Operazione in corso…";
    }
    void progress_labels() {
        QFETCH(int, count);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, label);
        QCOMPARE(progress_label(WorkCount(count), done, total), label);
    }

    // Each operation's display: its title, then its counts as the work reports them.
    void operations_show_their_titles_and_counts_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("last");
        QTest::newRow("watermark") << "watermark"
                                   << "Filigrana"
                                   << "Pagina 5 di 5|5|5";
        QTest::newRow("search") << "search"
                                << "Cerca testo"
                                << "Pagina 5 di 5|5|5";
        QTest::newRow("page images") << "pages"
                                     << "PDF → Immagini"
                                     << "Pagina 5 di 5|5|5";
        QTest::newRow("images") << "images"
                                << "Immagini → PDF"
                                << "Immagine 3 di 3|3|3";
        QTest::newRow("compress") << "compress"
                                  << "Comprimi"
                                  << "Operazione in corso…|0|0";
        // Five pages of the document, then three of the other: counted a source at a time.
        QTest::newRow("merge") << "merge"
                               << "Unisci PDF"
                               << "Pagina 6 di 8|6|8";
    }
    void operations_show_their_titles_and_counts() {
        QFETCH(QString, operation);
        QFETCH(QString, title);
        QFETCH(QString, last);
        open_base();
        QTemporaryDir out;
        if (operation == "watermark") {
            p->dialogs << std::function<int(QDialog&)>([](QDialog&) { return int(QDialog::Accepted); });
            w().watermark_pdf();
        } else if (operation == "search") {
            p->texts << QString("Pagina");
            w().search_text();
        } else if (operation == "pages") {
            p->paths << out.path();
            p->items << QString("PNG");
            w().pdf_to_images();
        } else if (operation == "images") {
            QImage picture(20, 10, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QStringList images;
            for (int n = 1; n <= 3; ++n) {
                images << QDir(out.path()).filePath(QString("foto_%1.png").arg(n));
                QVERIFY(picture.save(images.last()));
            }
            p->path_lists << images;
            p->paths << QDir(out.path()).filePath("immagini.pdf");
            w().images_to_pdf();
        } else if (operation == "compress") {
            p->paths << QDir(out.path()).filePath("piccolo.pdf");
            w().compress_pdf();
        } else if (operation == "merge") {
            const QString other = QDir(out.path()).filePath("altro.pdf");
            write_pdf(other, pages_of(3));
            p->path_lists << QStringList{base, other};
            p->paths << QDir(out.path()).filePath("unito.pdf");
            w().merge_pdf();
        }
        QCOMPARE(p->progress_titles, QStringList{title});
        QVERIFY(!p->progress_updates.isEmpty());
        QCOMPARE(p->progress_updates.first(), QString("Operazione in corso…|0|0"));
        QCOMPARE(p->progress_updates.last(), last);
        for (const Shown& box : p->boxes())
            QVERIFY2(box.kind != "critical", qPrintable(box.text));
    }

    // Opening reads the page tree off the window's thread: the window handles events meanwhile.
    void the_window_handles_events_while_a_document_opens() {
        bool handled = false;
        QTimer::singleShot(0, &w(), [&] { handled = true; });
        w().viewer->load_pdf(base);
        QVERIFY(handled);
        QCOMPARE(w().viewer->page_count(), 5);
    }

    void a_rotation_counts_its_pages() {
        open_base();
        rotate("2-4");
        QVERIFY(p->boxes().isEmpty());
        QCOMPARE(w().current_pdf, w().temp_pdf("rotate"));
        QCOMPARE(p->progress_titles, QStringList{"Ruota pagine"});
        QCOMPARE(p->progress_updates, (QStringList{"Operazione in corso…|0|0", "Pagina 1 di 3|1|3",
                                                   "Pagina 2 di 3|2|3", "Pagina 3 di 3|3|3"}));
        QCOMPARE(p->progress_open, 0);
    }

    // A page operation stopped at a given page, on the base document and on its own work file
    // (whose next version would replace the file it reads).
    void a_cancelled_rotation_changes_nothing_data() {
        QTest::addColumn<bool>("on_work_file");
        QTest::addColumn<int>("cancel_at");
        QTest::newRow("base, before the first page") << false << 0;
        QTest::newRow("base, at page 2") << false << 2;
        QTest::newRow("base, at the last page") << false << 5;
        QTest::newRow("work file, at page 3") << true << 3;
    }
    void a_cancelled_rotation_changes_nothing() {
        QFETCH(bool, on_work_file);
        QFETCH(int, cancel_at);
        open_base();
        if (on_work_file)
            rotate("1");
        const Snapshot before = snapshot();
        p->progress_updates.clear();
        p->cancel_at_update = cancel_at;
        rotate();
        QCOMPARE(snapshot(), before);
        QVERIFY(p->boxes().isEmpty());
        QVERIFY(p->unanswered.isEmpty());
        // It stopped where it was cancelled.
        QCOMPARE(p->progress_updates.size(), cancel_at + 1);
        QCOMPARE(p->progress_updates.last(), cancel_at ? QString("Pagina %1 di 5|%1|5").arg(cancel_at)
                                                       : QString("Operazione in corso…|0|0"));
        QCOMPARE(p->progress_open, 0);
    }

    // Whole-file operations write to the user's target; cancelled, even when their last write
    // ran to its end, they leave it as it was, or absent.
    void a_cancelled_whole_file_operation_leaves_its_target_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("target_exists");
        QTest::addColumn<int>("cancel_at");
        QTest::newRow("compress, new target") << "compress" << false << 0;
        QTest::newRow("compress, existing target") << "compress" << true << 0;
        QTest::newRow("merge, new target") << "merge" << false << 0;
        QTest::newRow("merge, existing target") << "merge" << true << 0;
        QTest::newRow("protect, existing target") << "protect" << true << 0;
        // Its first work counts the pages for the dialog; the second, cancelled, writes.
        QTest::newRow("extract, existing target") << "extract" << true << 1;
        QTest::newRow("images, at the second") << "images" << false << 2;
    }
    void a_cancelled_whole_file_operation_leaves_its_target() {
        QFETCH(QString, operation);
        QFETCH(bool, target_exists);
        QFETCH(int, cancel_at);
        open_base();
        const QString target = dir.filePath("risultato.pdf");
        if (target_exists)
            write_pdf(target, pages_of(2, 300, 300));
        const QString other = dir.filePath("altro.pdf");
        write_pdf(other, pages_of(3));
        const Snapshot before = snapshot();
        p->cancel_at_update = cancel_at;
        if (operation == "compress") {
            p->paths << target;
            w().compress_pdf();
        } else if (operation == "merge") {
            p->path_lists << QStringList{base, other};
            p->paths << target;
            w().merge_pdf();
        } else if (operation == "protect") {
            p->texts << QString("segreta");
            p->paths << target;
            w().protect_pdf();
        } else if (operation == "extract") {
            // The first work counts the pages for the dialog; the second writes.
            p->dialogs << std::function<int(QDialog&)>([](QDialog&) { return int(QDialog::Accepted); });
            p->paths << target;
            w().split_pdf();
        } else if (operation == "images") {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QStringList images;
            for (int n = 1; n <= 3; ++n) {
                images << dir.filePath(QString("foto_%1.png").arg(n));
                QVERIFY(picture.save(images.last()));
            }
            p->path_lists << images;
            p->paths << target;
            w().images_to_pdf();
        }
        Snapshot after = snapshot();
        if (operation == "images") {
            // The pictures were made after the snapshot.
            after.own = listing(dir.path()).filter(QRegularExpression("^(?!foto_)"));
        }
        QCOMPARE(after, before);
        QVERIFY(p->boxes().isEmpty());
        QCOMPARE(p->progress_open, 0);
    }

    // Splitting into one file per page, stopped at the third file: the files it made are gone,
    // and so is every file it was writing.
    // Work cancelled before or during its last steps (the copying of pages, the sweep of a long
    // document's objects, the write, the opening and the measuring of a long document) stops there with
    // engine::Cancelled, and no file it was writing takes the target's place or stays beside it,
    // for writes through the engine's save, the page writer and the operation's own replacement
    // file alike.
    void a_write_finished_after_cancelling_is_dropped_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("compress") << "compress";
        QTest::newRow("rotation") << "rotation";
        QTest::newRow("merge") << "merge";
        QTest::newRow("save of a long document") << "long save";
        QTest::newRow("opening of a long document") << "long opening";
        QTest::newRow("measuring of a long document") << "long measuring";
    }
    void a_write_finished_after_cancelling_is_dropped() {
        QFETCH(QString, operation);
        const QString target = dir.filePath("risultato.pdf");
        write_pdf(target, pages_of(2, 300, 300));
        // Long enough for the object sweep and the page-tree walk to look at the switch.
        const QString long_document = dir.filePath("lungo.pdf");
        if (operation.startsWith("long"))
            write_pdf(long_document, pages_of(5000));
        const QStringList before = listing(dir.path());
        engine::CancelSwitch stop;
        engine::WorkProgress progress;
        progress.cancel = &stop;
        const engine::WorkScope scope(progress);
        const bool long_one = operation == "long save" || operation == "long measuring";
        engine::Document doc = engine::Document::open(long_one ? long_document : base);
        QVERIFY(doc.page_count() > 0); // its page tree read before the switch is flipped
        stop.cancel();
        if (operation == "compress")
            QVERIFY_THROWS_EXCEPTION(engine::Cancelled, ops::compress_document(doc, base, target));
        else if (operation == "rotation")
            // Without the progress: only the last write learns of the cancellation.
            QVERIFY_THROWS_EXCEPTION(engine::Cancelled, ops::write_rotation(doc, RotationOptions{}, target));
        else if (operation == "merge")
            QVERIFY_THROWS_EXCEPTION(engine::Cancelled,
                                     ops::merge_documents({&doc, &doc}, target, std::nullopt));
        else if (operation == "long save")
            QVERIFY_THROWS_EXCEPTION(engine::Cancelled, engine::save_document(doc, target));
        else if (operation == "long measuring")
            QVERIFY_THROWS_EXCEPTION(engine::Cancelled, doc.page_bounds());
        else
            QVERIFY_THROWS_EXCEPTION(engine::Cancelled, engine::Document::open(long_document).page_count());
        QCOMPARE(listing(dir.path()), before);
    }

    void a_cancelled_split_leaves_the_folder() {
        open_base();
        QTemporaryDir out;
        write_file_in(out.path(), "leggimi.txt");
        const QStringList before = listing(out.path());
        p->dialogs << [](QDialog& dialog) -> int {
            auto* single = dialog.findChild<QCheckBox*>();
            single->setChecked(true);
            auto spins = dialog.findChildren<QSpinBox*>();
            spins.last()->setValue(5);
            return int(QDialog::Accepted);
        };
        p->paths << out.path();
        // After the count's one update, the writing work's first update, then its files 1 to 3.
        p->cancel_at_update = 4;
        w().split_pdf();
        // Nothing the user sees at once; the files written go from the disk just after.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"leggimi.txt"});
        engine::wait_for_cleanups();
        QCOMPARE(listing(out.path()), before);
        QVERIFY(p->boxes().isEmpty());
    }

    void a_cancelled_search_shows_nothing() {
        open_base();
        w().thumbs->setCurrentRow(1);
        const QString before = state();
        p->texts << QString("qualcosa");
        p->cancel_at_update = 2;
        w().search_text();
        QCOMPARE(state(), before);
        QCOMPARE(w().thumbs->currentRow(), 1);
        QVERIFY(p->boxes().isEmpty());
        QCOMPARE(p->progress_titles, QStringList{"Cerca testo"});
    }

    // The window goes on handling events while the work runs: the work waits for an event the
    // user-interface thread handles only once the work has begun.
    void the_window_handles_events_during_the_work() {
        std::atomic<bool> handled{false};
        QTimer::singleShot(0, &w(), [&] { handled = true; });
        bool seen = false;
        const bool completed =
            run_in_background(*p, &w(), "Prova", WorkCount::Pages, [&](const engine::WorkProgress&) {
                for (int n = 0; n < 60000 && !handled; ++n)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                seen = handled;
            });
        QVERIFY(completed);
        QVERIFY(seen);
    }

    // Clicks and keys for the window wait no longer than the work: they are dropped, so no other
    // operation starts inside the one that runs.
    void input_to_the_window_is_held_during_the_work() {
        open_base();
        QPushButton* rotate_button = button_labelled(&w(), "🔄 Ruota pagine");
        QVERIFY(rotate_button);
        std::atomic<bool> clicked{false};
        QTimer::singleShot(0, &w(), [&] {
            QTest::mouseClick(rotate_button, Qt::LeftButton);
            QTest::keyClick(&w(), Qt::Key_F4, Qt::AltModifier);
            clicked = true;
        });
        QVERIFY(run_in_background(*p, &w(), "Prova", WorkCount::Pages, [&](const engine::WorkProgress&) {
            while (!clicked)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }));
        QVERIFY(p->shown.isEmpty());
        QVERIFY(w().isVisible());
        // Once the work is over the window answers again.
        p->items << std::optional<QString>();
        QTest::mouseClick(rotate_button, Qt::LeftButton);
        QCOMPARE(p->shown.size(), 1);
    }

    void a_failure_of_the_work_reaches_the_caller() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, run_in_background(*p, &w(), "Prova", WorkCount::Pages,
                                                                       [](const engine::WorkProgress&) {
                                                                           throw std::runtime_error("rotto");
                                                                       }));
        QCOMPARE(p->progress_open, 0);
    }

private:
    static void write_file_in(const QString& folder, const QString& name) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("resta");
    }
};

ZELKORA_WINDOW_TEST_MAIN(BackgroundWorkTest)
#include "test_background_work.moc"
