// A current file that another program replaces while its pages are on show: every operation that
// reads it again says so and offers to reload it, and does nothing else; reloaded, the new file
// is what is shown and what the next operation works on.

#include "app/main_window.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/scripted_prompt.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Compared for equality with the entries the scripted prompt records, so kind, title and text must
// match the program's wording exactly, including the line break. Changing the message in the
// program means changing it here too.
const Shown REPLACED_QUESTION{
    "question", "File modificato",
    "Il file è stato modificato da un altro programma dopo l'apertura.\nVuoi ricaricarlo?"};

// Accepts a dialog without touching any of its fields, so the operation goes on with whatever
// values the dialog opened with.
int accepted(QDialog&) {
    return QDialog::Accepted;
}

// A file that cannot be opened gives an empty array, so comparing it with a real document's bytes
// fails there instead of needing an error path of its own.
QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The answers an operation needs up to the point where it reads the current document.
using Answers = std::function<void(ScriptedPrompt&, const QString& folder)>;
using Run = void (MainWindow::*)();

} // namespace

// Lets these two types be columns of a test table. The macro specialises a Qt template, so it has
// to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Answers)
Q_DECLARE_METATYPE(Run)

class ReplacedFileTest : public WindowTest {
    Q_OBJECT

private slots:
    void operations_on_a_replaced_file_data();
    void operations_on_a_replaced_file();
    void a_file_the_program_rewrote_itself_is_not_questioned();
    void the_same_bytes_put_back_are_not_questioned();
};

void ReplacedFileTest::operations_on_a_replaced_file_data() {
    QTest::addColumn<Run>("run");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<bool>("in_place"); // rewritten in place, not renamed over
    // rewritten in place with as many bytes, its modification time then set back as it was
    QTest::addColumn<bool>("times_put_back");
    QTest::addColumn<bool>("reload");
    const QList<std::tuple<const char*, Run, Answers>> operations{
        {"rotate", &MainWindow::rotate_pages,
         [](ScriptedPrompt& p, const QString&) {
             p.items << QString("90");
             p.texts << QString("tutte");
         }},
        {"watermark", &MainWindow::watermark_pdf,
         [](ScriptedPrompt& p, const QString&) { p.dialogs << accepted; }},
        {"sign", &MainWindow::sign_pdf, [](ScriptedPrompt& p, const QString&) { p.dialogs << accepted; }},
        {"edit texts", &MainWindow::simple_edit_pdf, [](ScriptedPrompt&, const QString&) {}},
        {"split", &MainWindow::split_pdf, [](ScriptedPrompt&, const QString&) {}},
        {"compress", &MainWindow::compress_pdf,
         [](ScriptedPrompt& p, const QString& folder) { p.paths << QDir(folder).filePath("out.pdf"); }},
        {"protect", &MainWindow::protect_pdf,
         [](ScriptedPrompt& p, const QString& folder) {
             p.texts << QString("chiave");
             p.paths << QDir(folder).filePath("out.pdf");
         }},
        {"page images", &MainWindow::pdf_to_images,
         [](ScriptedPrompt& p, const QString& folder) {
             p.paths << QDir(folder).filePath("images");
             p.items << QString("PNG");
         }},
        {"search", &MainWindow::search_text,
         [](ScriptedPrompt& p, const QString&) { p.texts << QString("Pagina"); }},
        {"print", &MainWindow::print_pdf, [](ScriptedPrompt& p, const QString&) { p.dialogs << accepted; }},
        {"save as", &MainWindow::save_as_pdf,
         [](ScriptedPrompt& p, const QString& folder) { p.paths << QDir(folder).filePath("out.pdf"); }},
    };
    for (const auto& [name, run, answers] : operations) {
        QTest::addRow("%s, kept", name) << run << answers << false << false << false;
        QTest::addRow("%s, reloaded", name) << run << answers << false << false << true;
    }
    const auto& [name, run, answers] = operations.first();
    QTest::addRow("%s, rewritten in place", name) << run << answers << true << false << false;
    QTest::addRow("%s, rewritten in place, size and time put back", name)
        << run << answers << true << true << false;
}

void ReplacedFileTest::operations_on_a_replaced_file() {
    QFETCH(Run, run);
    QFETCH(Answers, answers);
    QFETCH(bool, in_place);
    QFETCH(bool, times_put_back);
    QFETCH(bool, reload);
    QTemporaryDir files; // each run its own, whatever the ones before it left
    const QString folder = files.filePath("output");
    QVERIFY(QDir().mkpath(folder + "/images"));
    const QString shown_file = files.filePath("documento.pdf");
    write_pdf(shown_file, pages_of(3));
    MainWindow& w = *f->window;
    open_through_window(*f, shown_file);
    QCOMPARE(w.viewer->page_count(), 3);

    // Another program puts a different document of 7 pages in its place (of 3 other pages, as many
    // bytes as the first, when it sets the file's times back).
    const QByteArray other =
        times_put_back ? build_pdf(pages_of(3, 400, 500)) : build_pdf(pages_of(7, 400, 500));
    const QByteArray before = bytes_of(shown_file);
    struct stat facts {};
    QCOMPARE(::stat(QFile::encodeName(shown_file).constData(), &facts), 0);
    if (in_place) {
        QFile file(shown_file);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(other), other.size());
    }
    if (times_put_back) {
        QCOMPARE(other.size(), before.size());
        QVERIFY(other != before);
        const timespec times[2] = {facts.st_atim, facts.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(shown_file).constData(), times, 0), 0);
    } else if (!in_place) {
        const QString beside = files.filePath("download.part");
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(other), other.size());
        file.close();
        QVERIFY(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(shown_file).constData()) ==
                0);
    }
    QVERIFY(w.current_file_replaced());

    f->prompt->shown.clear();
    answers(*f->prompt, folder);
    f->prompt->answers << reload;
    (w.*run)();

    QVERIFY(f->prompt->shown.contains(REPLACED_QUESTION));
    QCOMPARE(f->prompt->boxes(), QList<Shown>{});
    QCOMPARE(f->prompt->unanswered, QStringList{});
    // Nothing else changed: no file written, the replaced file as the other program left it,
    // the same document state.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QCOMPARE(QDir(folder + "/images").entryList(QDir::Files | QDir::Hidden), QStringList{});
    for (const char* kind : {"rotate", "watermark", "signed", "edited"})
        QVERIFY(!QFile::exists(w.temp_pdf(kind)));
    QCOMPARE(bytes_of(shown_file), other);
    QCOMPARE(w.current_pdf, shown_file);
    QCOMPARE(w.original_pdf, shown_file);
    QVERIFY(!w.dirty);
    QCOMPARE(w.viewer->page_count(), reload && !times_put_back ? 7 : 3);
    QCOMPARE(w.current_file_replaced(), !reload);
}

void ReplacedFileTest::a_file_the_program_rewrote_itself_is_not_questioned() {
    QTemporaryDir files;
    const QString shown_file = files.filePath("documento.pdf");
    write_pdf(shown_file, pages_of(3));
    MainWindow& w = *f->window;
    open_through_window(*f, shown_file);
    // Two rotations in a row: the second reads the work file the first wrote.
    for (int round = 0; round < 2; ++round) {
        f->prompt->items << QString("90");
        f->prompt->texts << QString("tutte");
        w.rotate_pages();
    }
    QVERIFY(!f->prompt->shown.contains(REPLACED_QUESTION));
    QCOMPARE(f->prompt->boxes(), QList<Shown>{});
    QCOMPARE(w.current_pdf, w.temp_pdf("rotate"));
    QVERIFY(!w.current_file_replaced());
}

void ReplacedFileTest::the_same_bytes_put_back_are_not_questioned() {
    QTemporaryDir files;
    const QString shown_file = files.filePath("documento.pdf");
    write_pdf(shown_file, pages_of(3));
    MainWindow& w = *f->window;
    open_through_window(*f, shown_file);
    // A sync tool writes the very same bytes anew: another file, the same document.
    const QByteArray same = bytes_of(shown_file);
    QVERIFY(QFile::remove(shown_file));
    {
        QFile file(shown_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(same), same.size());
    }
    QVERIFY(!w.current_file_replaced());
    f->prompt->items << QString("90");
    f->prompt->texts << QString("tutte");
    w.rotate_pages();
    QVERIFY(!f->prompt->shown.contains(REPLACED_QUESTION));
    QCOMPARE(w.current_pdf, w.temp_pdf("rotate"));
}

ZELKORA_WINDOW_TEST_MAIN(ReplacedFileTest)
#include "test_replaced_file.moc"
