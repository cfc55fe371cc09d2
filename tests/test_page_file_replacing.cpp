// One file per page and pages as pictures write files of fixed names into a folder the user
// chose: files of those names already there are replaced only after one question, and "No"
// leaves the folder as it was.

#include "ops/dialogs/split_dialog.h"
#include "tests/support/fixtures.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QtTest>

namespace {

// Takes a snapshot of a folder as a map from file name to bytes, so that one comparison covers
// both the set of names and every content. Hidden and system files count too, which lets a
// leftover temporary file show up; subfolders are not entered.
QMap<QString, QByteArray> folder_contents(const QString& folder) {
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

} // namespace

// Each row scripts the window's prompt in advance, runs one operation, then judges it by two
// records: what the prompt was asked to show, and the folder's snapshots from before and after.
// The answers must be queued before the operation starts.
class PageFileReplacingTest : public WindowTest {
    Q_OBJECT
    int serial = 0;

private slots:

    void asks_once_before_replacing_data() {
        QTest::addColumn<QString>("operation"); // "split" (pages 2 to 4 of 4) or "images"
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<int>("taken");    // how many of them the question counts; 0: no question
        QTest::addColumn<bool>("replace"); // the answer, when asked
        // An empty list stands for the answer "No": the test then demands an untouched folder
        // instead of looking for new files.
        QTest::addColumn<QStringList>("written");
        const QStringList split_files{"pagina_2.pdf", "pagina_3.pdf", "pagina_4.pdf"};
        const QStringList pictures{"pagina_001.png", "pagina_002.png", "pagina_003.png", "pagina_004.png"};
        // Page 1 lies outside the range 2 to 4, so these three files give a count of two, and
        // pagina_1.pdf must survive a "Sì".
        const QStringList two_pages{"pagina_1.pdf", "pagina_2.pdf", "pagina_4.pdf"};
        QTest::newRow("split, nothing in the way")
            << "split" << QStringList{"pagina_1.pdf", "pagina_5.pdf"} << 0 << false << split_files;
        QTest::newRow("split, two taken, Sì") << "split" << two_pages << 2 << true << split_files;
        QTest::newRow("split, two taken, No") << "split" << two_pages << 2 << false << QStringList{};
        // Neither name belongs to a PNG run over four pages: one has a number past the end, the
        // other a different extension.
        QTest::newRow("images, nothing in the way")
            << "images" << QStringList{"pagina_005.png", "pagina_001.jpg"} << 0 << false << pictures;
        QTest::newRow("images, three taken, Sì")
            << "images" << QStringList{"pagina_001.png", "pagina_002.png", "pagina_004.png"} << 3 << true
            << pictures;
        QTest::newRow("images, one taken, No")
            << "images" << QStringList{"pagina_003.png"} << 1 << false << QStringList{};
    }
    void asks_once_before_replacing() {
        QFETCH(QString, operation);
        QFETCH(QStringList, present);
        QFETCH(int, taken);
        QFETCH(bool, replace);
        QFETCH(QStringList, written);
        // The number goes up once per row, here; the folder below reuses it, so rows never meet
        // each other's files.
        const QString pdf = dir.filePath(QString("four_%1.pdf").arg(++serial));
        write_pdf(pdf, pages_of(4, 100, 50));
        open_through_window(*f, pdf);
        // Whatever opening the file showed is dropped, so that the checks below see the operation
        // alone.
        f->prompt->shown.clear();
        const QString folder = dir.filePath(QString("folder_%1").arg(serial));
        QVERIFY(QDir().mkpath(folder));
        write_file(folder, "note.txt", "mine");
        // The word "earlier" at the start marks old content; the check after a "Sì" looks for it
        // to tell a replaced file from one left alone.
        for (const QString& name : present)
            write_file(folder, name, "earlier " + name.toUtf8());
        const QMap<QString, QByteArray> before = folder_contents(folder);

        const QString title = operation == "split" ? "Dividi / Estrai" : "PDF → Immagini";
        f->prompt->paths << folder;
        if (operation == "split") {
            // The dialog is filled in by this callback, and the value it returns stands for the
            // way the dialog was closed. The cast is unchecked, so it holds only while splitting
            // opens a SplitDialog first.
            f->prompt->dialogs << [](QDialog& dialog) {
                auto& split = static_cast<SplitDialog&>(dialog);
                split.start->setValue(2);
                split.end->setValue(4);
                split.single_pages->setChecked(true);
                return int(QDialog::Accepted);
            };
        } else {
            f->prompt->items << QString("PNG");
        }
        // An answer is queued only where a question is expected.
        if (taken > 0)
            f->prompt->replace_answers << replace;
        if (operation == "split")
            w().split_pdf();
        else
            w().pdf_to_images();

        QList<Shown> questions;
        for (const Shown& s : f->prompt->shown)
            if (s.kind == "replace_files")
                questions << s;
        // The whole list is compared, so a second question fails the row just as a missing one or
        // a wrong count does.
        if (taken > 0)
            QCOMPARE(questions,
                     (QList<Shown>{{"replace_files", title,
                                    QString("La cartella contiene già %1 file con gli stessi nomi. "
                                            "Sostituirli?")
                                        .arg(taken)}}));
        else
            QCOMPARE(questions, QList<Shown>{});
        const QMap<QString, QByteArray> after = folder_contents(folder);
        if (written.isEmpty()) {
            // "No": nothing written, nothing reported.
            QCOMPARE(after, before);
            QCOMPARE(f->prompt->boxes(), QList<Shown>{});
            return;
        }
        QCOMPARE(f->prompt->boxes().size(), 1);
        QCOMPARE(f->prompt->boxes().first().kind, QString("information"));
        for (const QString& name : written) {
            // Presence is checked first because value() gives an empty array for a missing name,
            // and that would pass the next check.
            QVERIFY2(after.contains(name), qPrintable(name));
            QVERIFY2(!after.value(name).startsWith("earlier"), qPrintable(name));
        }
        // Files of other names stay as they were.
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!written.contains(it.key()))
                QCOMPARE(after.value(it.key()), it.value());
    }
};

ZELKORA_WINDOW_TEST_MAIN(PageFileReplacingTest)
#include "test_page_file_replacing.moc"
