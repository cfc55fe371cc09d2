// The "Aiuto" menu: the text viewer of the two help files and the About box.

#include "app/constants.h"
#include "tests/support/fixtures.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

// What the viewer held when it was run.
struct Viewer {
    QString title;
    QSize size;
    // Kept for a pointer comparison with the window. Like the other fields, it holds its default
    // when no viewer was run.
    QWidget* parent = nullptr;
    QString text;
    bool read_only = false;
    int editors = 0; // text fields in the dialog
    QDialogButtonBox::StandardButtons buttons;
    // Stays false when the dialog has no Close button, so a missing button fails the same check as
    // a wrong result.
    bool close_rejects = false;
};

QAction* help_entry(MainWindow& window, const QString& text) {
    return menu_entry(window, "Aiuto", text);
}

} // namespace

// Viewer tests queue an answer first, then open the dialog and compare what the answer recorded.
// The About box needs no queued answer: its test reads the log of shown boxes.
class HelpTest : public WindowTest {
    Q_OBJECT

    // Queues an answer for the next viewer that records what it shows, then closes it.
    void expect_viewer(Viewer& seen) {
        // The lambda holds a reference to the caller's Viewer, so that object must still be alive
        // when the dialog runs.
        prompt().dialogs << [&seen](QDialog& dialog) {
            seen.title = dialog.windowTitle();
            seen.size = dialog.size();
            seen.parent = dialog.parentWidget();
            // The search goes through nested children too, so an editor inside a container is
            // counted.
            const QList<QTextEdit*> editors = dialog.findChildren<QTextEdit*>();
            seen.editors = editors.size();
            if (!editors.isEmpty()) {
                seen.text = editors[0]->toPlainText();
                seen.read_only = editors[0]->isReadOnly();
            }
            if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
                seen.buttons = box->standardButtons();
                if (QPushButton* close = box->button(QDialogButtonBox::Close)) {
                    // click() runs the connected slots before it returns, so the result can be
                    // read on the next line.
                    close->click();
                    seen.close_rejects = dialog.result() == QDialog::Rejected;
                }
            }
            return dialog.result();
        };
    }

    // The viewer has to run inside show_text_file, because the record is returned by value
    // straight after that call.
    Viewer show(const QString& path, const QString& title = QStringLiteral("Note di rilascio")) {
        Viewer seen;
        expect_viewer(seen);
        w().show_text_file(title, path);
        return seen;
    }

private slots:

    // Beside the test program there are no help files: each entry names the file it looked for.
    void menu_entries_name_missing_files_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::newRow("release notes") << "Note di rilascio"
                                       << "NOTE_DI_RILASCIO.txt";
        QTest::newRow("licence") << "Licenza d'uso"
                                 << "LICENZA_D_USO.txt";
    }
    void menu_entries_name_missing_files() {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        const QString expected_path = QDir(BASE_DIR()).filePath(file);
        // Precondition: if the file existed, the viewer would show its contents instead of the
        // message compared below.
        QVERIFY(!QFileInfo::exists(expected_path));
        Viewer seen;
        // Queued before trigger(), which runs the entry's handler at once.
        expect_viewer(seen);
        QAction* action = help_entry(w(), entry);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(seen.title, entry);
        QCOMPARE(seen.text, "File non trovato: " + expected_path);
        QVERIFY(prompt().boxes().isEmpty());
    }

    void viewer_layout() {
        const Viewer seen = show(write_file(dir.path(), "note.txt", "Versione 2.0\n"), "Licenza d'uso");
        QCOMPARE(seen.title, QString("Licenza d'uso"));
        QCOMPARE(seen.size, QSize(720, 560));
        QCOMPARE(seen.parent, &w());
        QCOMPARE(seen.editors, 1);
        QVERIFY(seen.read_only);
        // Compares the whole set, so a further standard button beside Close fails too.
        QCOMPARE(seen.buttons, QDialogButtonBox::StandardButtons(QDialogButtonBox::Close));
        QVERIFY(seen.close_rejects);
        QCOMPARE(prompt().shown, (QList<Shown>{{"dialog", "Licenza d'uso", {}}}));
    }

    void file_contents_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 with accents") << QByteArray("Novità: l’anteprima è più veloce.\n")
                                            << QString("Novità: l’anteprima è più veloce.\n");
        // Each accented letter is one byte above 0x7F with no continuation byte after it, so each
        // becomes one U+FFFD and the text around it survives.
        QTest::newRow("single-byte code page")
            << QByteArray("Perch\xE9 caff\xE8?\n") << QString("Perch\uFFFD caff\uFFFD?\n");
        // The first two bytes of a three-byte sequence give one U+FFFD together, not one each.
        QTest::newRow("sequence cut short") << QByteArray("fine \xE2\x80") << QString("fine \uFFFD");
        // Here each byte is replaced separately: two marks for C0 80, three for ED A0 80. The
        // literal is split because b and c are hex digits and would otherwise be read as part of
        // the escape before them.
        QTest::newRow("overlong and surrogate forms") << QByteArray("a\xC0\x80"
                                                                    "b\xED\xA0\x80"
                                                                    "c")
                                                      << QString("a\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFDc");
        // After F4 the second byte may not exceed 8F, so 90 breaks the sequence and all four bytes
        // are replaced one by one.
        QTest::newRow("beyond U+10FFFF")
            << QByteArray("\xF4\x90\x80\x80!") << QString("\uFFFD\uFFFD\uFFFD\uFFFD!");
        QTest::newRow("characters outside the BMP")
            << QByteArray("\xF0\x9F\x94\x8D cerca") << QString::fromUtf8("\xF0\x9F\x94\x8D cerca");
        QTest::newRow("empty file") << QByteArray() << QString();
    }
    void file_contents() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(show(write_file(dir.path(), "testo.txt", bytes)).text, text);
    }

    // A folder where the file should be exists but cannot be read as text.
    void unreadable_file() {
        const QString folder = dir.filePath("NOTE_DI_RILASCIO.txt");
        QVERIFY(QDir().mkpath(folder));
        // The path exists, so the message differs from the one for a missing file, and it too
        // appears in the viewer rather than in a box.
        QCOMPARE(show(folder).text, "Impossibile leggere il file: " + folder);
        QVERIFY(prompt().boxes().isEmpty());
    }

    // Nothing is kept between calls: each opening reads the file as it is then.
    void file_read_again() {
        const QString path = write_file(dir.path(), "licenza.txt", "prima versione");
        QCOMPARE(show(path).text, QString("prima versione"));
        write_file(dir.path(), "licenza.txt", "seconda versione");
        QCOMPARE(show(path).text, QString("seconda versione"));
        QFile::remove(path);
        // With the file gone, the earlier text must not reappear.
        QCOMPARE(show(path).text, "File non trovato: " + path);
    }

    void about_box() {
        QAction* action = help_entry(w(), "Informazioni su Zelkora PDF Manager");
        QVERIFY(action);
        action->trigger();
        const QString text =
            "Zelkora PDF Manager 2.0\n\nGestisci, modifica e proteggi i tuoi PDF.\n\nInclude "
            "Note di rilascio e Licenza d\u2019uso nel pacchetto software.";
        QCOMPARE(prompt().shown,
                 (QList<Shown>{{"information", "Informazioni su Zelkora PDF Manager", text}}));
        // Four line breaks give five parts, as split() keeps the two blank lines: name, blank,
        // description, blank, contents of the package.
        QCOMPARE(text.split('\n').size(), 5);
    }
};

ZELKORA_WINDOW_TEST_MAIN(HelpTest)
#include "test_help.moc"
