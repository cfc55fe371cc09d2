// The details of every error box: an Italian sentence for each kind of failure, naming the file,
// with MuPDF's or the system's own text after it in parentheses; the program's own sentences as
// they were written.

#include "app/file_copy.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/error_details.h"
#include "engine/file_failure.h"
#include "engine/replace_file.h"
#include "engine/save.h"
#include "tests/support/fixtures.h"
#include "tests/support/windows_left.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <new>
#include <system_error>

// Checks the text error_details makes from an exception, first with failures built by hand and
// then with failures provoked on disk. Each function ending in _data fills a table, and Qt Test
// runs the function of the same name once per row. Rows carry std::errc and FileAction as values,
// hence the two metatype declarations. Work that must fail goes through details_of, which turns
// the exception into its sentence. The real failures lean on the files and the folder initTestCase
// puts in the shared temporary directory.
Q_DECLARE_METATYPE(std::errc)
Q_DECLARE_METATYPE(engine::FileAction)

namespace {

// Catches by reference to the base class, so error_details still receives the object with its real
// type, such as PasswordRequired or filesystem_error. An exception not derived from std::exception
// passes through and fails the test by itself.
QString details_of(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& failure) {
        return error_details(failure);
    }
    // Reached only when the work did not throw. The text matches no expected sentence, so a
    // failure that does not happen fails the comparison and shows why.
    return "(nessun errore)";
}

} // namespace

class ErrorDetailsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Builds a name inside the temporary directory without creating anything, so it serves equally
    // for targets that must not exist, such as no/such/x.pdf.
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    // Runs once, before the first test. The rows of writing_and_copying need all three entries: a
    // readable PDF, a folder whose name looks like a PDF, and a regular file to be used wrongly as
    // a folder.
    void initTestCase() {
        write_pdf(path("good.pdf"), pages_of(2));
        QVERIFY(QDir(dir.path()).mkdir("folder.pdf"));
        write_file(dir.path(), "plain_file", "x");
    }
    // Qt Test calls this after each row as well as after each plain test, so a window left open is
    // charged to the row that left it.
    void cleanup() { QVERIFY(no_windows_left()); }

    // What MuPDF says, read for what it means to the user.
    void engine_failures_data() {
        QTest::addColumn<QString>("message");
        // An empty name here means the failure is never tied to a document, and the sentence must
        // then speak of "il file" or "la pagina" instead of a path.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("details");
        const QString f = "/doc/a.pdf";
        QTest::newRow("no PDF objects")
            << "no objects found" << f << "/doc/a.pdf non è un file PDF (no objects found)";
        QTest::newRow("empty file, file unknown") << "cannot tell in file"
                                                  << ""
                                                  << "il file non è un file PDF (cannot tell in file)";
        QTest::newRow("no version marker")
            << "cannot recognize version marker" << f
            << "/doc/a.pdf non è un file PDF (cannot recognize version marker)";
        // The message has parentheses and a semicolon of its own. It must come through whole
        // inside the outer pair, which is why the expected text ends in two kinds of detail: "(2 0
        // R); xref size 2)".
        QTest::newRow("broken cross-reference")
            << "object out of range (2 0 R); xref size 2" << f
            << "impossibile leggere /doc/a.pdf: file danneggiato (object out of range (2 0 R); xref size 2)";
        QTest::newRow("page missing from its tree")
            << "Page not found: 1" << f
            << "impossibile leggere /doc/a.pdf: file danneggiato (Page not found: 1)";
        QTest::newRow("bad compressed stream, file unknown")
            << "zlib error: incorrect header check"
            << ""
            << "il file PDF è danneggiato (zlib error: incorrect header check)";
        // This message is already Italian, but it is classified by its text like MuPDF's, so it
        // too ends up in parentheses after the sentence about a damaged file.
        QTest::newRow("page tree loop, in the program's own words")
            << "albero delle pagine ciclico o troppo profondo" << f
            << "impossibile leggere /doc/a.pdf: file danneggiato (albero delle pagine ciclico o troppo "
               "profondo)";
        QTest::newRow("page too big to draw")
            << "pixmap too large" << f << "una pagina di /doc/a.pdf non è disegnabile (pixmap too large)";
        QTest::newRow("font of a page") << "cannot load font"
                                        << ""
                                        << "la pagina non è disegnabile (cannot load font)";
        QTest::newRow("wrong password")
            << "invalid password" << f << "password errata per /doc/a.pdf (invalid password)";
        QTest::newRow("memory") << "out of memory"
                                << ""
                                << "memoria insufficiente (out of memory)";
        QTest::newRow("unsupported feature")
            << "unsupported encryption method" << f
            << "/doc/a.pdf usa una funzione PDF non supportata (unsupported encryption method)";
        // The path shows up twice on purpose: once in the sentence, from the name given to the
        // failure, and once inside the engine's text, which is not trimmed.
        QTest::newRow("missing file") << "cannot open /doc/a.pdf: No such file or directory" << f
                                      << "impossibile accedere a /doc/a.pdf: file non trovato (cannot open "
                                         "/doc/a.pdf: No such file or directory)";
        QTest::newRow("no permission") << "cannot open /doc/a.pdf: Permission denied" << f
                                       << "impossibile accedere a /doc/a.pdf: permesso negato (cannot open "
                                          "/doc/a.pdf: Permission denied)";
        // A failed write gets the neutral "accedere", the same verb as the failed opening above,
        // because the message alone picks the sentence.
        QTest::newRow("disk full while saving, file unknown")
            << "cannot write buffer: No space left on device"
            << ""
            << "impossibile accedere al file: disco pieno (cannot write buffer: No space left on device)";
        // Text that fits none of the known kinds still gives a sentence with the file's name. The
        // row after it does the same without a name, where the PDF engine becomes the subject.
        QTest::newRow("anything else") << "something new went wrong" << f
                                       << "impossibile elaborare /doc/a.pdf (something new went wrong)";
        QTest::newRow("anything else, file unknown")
            << "something new went wrong"
            << ""
            << "il motore PDF non ha potuto completare l'operazione (something new went wrong)";
    }
    void engine_failures() {
        QFETCH(QString, message);
        QFETCH(QString, file);
        QFETCH(QString, details);
        // The kind is worked out from the message instead of being written in the table, so each
        // row tests the classification and the wording together. A wrong kind shows up as a wrong
        // sentence.
        engine::Error failure(message.toStdString(), engine::kind_of_engine_message(message.toStdString()));
        // Naming is a separate step on an existing failure. Skipping it for an empty string keeps
        // the "file unknown" rows truly without a name, rather than with an empty one.
        if (!file.isEmpty())
            name_document(failure, file);
        QCOMPARE(error_details(failure), details);
    }

    // The program's own sentences, and failures that are not the engine's.
    void other_failures_data() {
        // The row holds a function and not an exception, so each failure is thrown with its exact
        // type when details_of runs it.
        QTest::addColumn<std::function<void()>>("work");
        QTest::addColumn<QString>("details");
        // Built from the text alone, with no kind passed, the error comes out exactly as written,
        // without an added sentence or parentheses.
        QTest::newRow("engine error in the program's words")
            << std::function<void()>([] { throw engine::Error("il file non contiene pagine PDF leggibili"); })
            << "il file non contiene pagine PDF leggibili";
        QTest::newRow("password still needed") << std::function<void()>([] {
            throw engine::PasswordRequired("il PDF è protetto da una password di apertura");
        }) << "il PDF è protetto da una password di apertura";
        QTest::newRow("an operation's own failure") << std::function<void()>([] {
            throw std::runtime_error("nessuna pagina scelta: indica almeno una pagina");
        }) << "nessuna pagina scelta: indica almeno una pagina";
        // Unlike the engine's own "out of memory" above, nothing follows in parentheses: the
        // standard library's what() text must not reach the user.
        QTest::newRow("memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                << "memoria insufficiente";
        // The path and the code are both taken from the exception. It does not say whether the
        // file was being read or written, so the verb is "accedere". The word "copy" must not
        // appear.
        QTest::newRow("file system library") << std::function<void()>([] {
            throw std::filesystem::filesystem_error("copy", std::filesystem::path("/doc/c.pdf"),
                                                    std::make_error_code(std::errc::permission_denied));
        }) << "impossibile accedere a /doc/c.pdf: permesso negato";
    }
    void other_failures() {
        QFETCH(std::function<void()>, work);
        QFETCH(QString, details);
        QCOMPARE(details_of(work), details);
    }

    // The sentence for each kind of file-system failure, reading and writing.
    // The sentence for each kind of file-system failure, reading and writing, with the system's
    // reason in Italian where it says more than the sentence.
    void file_system_wording_data() {
        // The action picks the verb, "leggere" or "scrivere", and for a missing path it also
        // changes the reason.
        QTest::addColumn<engine::FileAction>("action");
        QTest::addColumn<std::errc>("code");
        QTest::addColumn<QString>("details");
        using engine::FileAction;
        using std::errc;
        QTest::newRow("file not found")
            << FileAction::Read << errc::no_such_file_or_directory
            << "impossibile leggere /doc/x.pdf: file non trovato (file o cartella inesistente)";
        // The same code as the row above, read differently: a file about to be written need not
        // exist yet, so what is missing must be its folder.
        QTest::newRow("folder not found")
            << FileAction::Write << errc::no_such_file_or_directory
            << "impossibile scrivere /doc/x.pdf: la cartella non esiste (file o cartella inesistente)";
        // No parentheses here, since the system's reason would only repeat "permesso negato". The
        // next row has the same sentence but a different reason, so there it is added.
        QTest::newRow("permission denied") << FileAction::Write << errc::permission_denied
                                           << "impossibile scrivere /doc/x.pdf: permesso negato";
        QTest::newRow("operation not permitted")
            << FileAction::Read << errc::operation_not_permitted
            << "impossibile leggere /doc/x.pdf: permesso negato (operazione non permessa)";
        QTest::newRow("disk full")
            << FileAction::Write << errc::no_space_on_device
            << "impossibile scrivere /doc/x.pdf: disco pieno (spazio esaurito sul dispositivo)";
        // Two codes share the sentence "disco pieno"; only the part in parentheses tells this case
        // from the one above.
        QTest::newRow("file too large for the disk")
            << FileAction::Write << errc::file_too_large
            << "impossibile scrivere /doc/x.pdf: disco pieno (file troppo grande)";
        QTest::newRow("a folder") << FileAction::Read << errc::is_a_directory
                                  << "impossibile leggere /doc/x.pdf: è una cartella";
        QTest::newRow("a file where a folder should be")
            << FileAction::Write << errc::not_a_directory
            << "impossibile scrivere /doc/x.pdf: una parte del percorso non è una cartella (non è una "
               "cartella)";
        QTest::newRow("read-only disk")
            << FileAction::Write << errc::read_only_file_system
            << "impossibile scrivere /doc/x.pdf: disco di sola lettura (file system di sola lettura)";
        QTest::newRow("name too long")
            << FileAction::Write << errc::filename_too_long
            << "impossibile scrivere /doc/x.pdf: nome troppo lungo (nome del file troppo lungo)";
        QTest::newRow("in use") << FileAction::Write << errc::device_or_resource_busy
                                << "impossibile scrivere /doc/x.pdf: file in uso da un altro programma "
                                   "(dispositivo o risorsa occupata)";
        QTest::newRow("anything else")
            << FileAction::Read << errc::io_error
            << "impossibile leggere /doc/x.pdf: errore del file system (errore di input/output)";
        // With no Italian text for the code, its number is shown. The expected number is computed
        // from the enumerator because its value belongs to the platform.
        QTest::newRow("a reason without its own words")
            << FileAction::Read << errc::protocol_error
            << QString("impossibile leggere /doc/x.pdf: errore del file system (errore di sistema %1)")
                   .arg(int(errc::protocol_error));
    }
    void file_system_wording() {
        QFETCH(engine::FileAction, action);
        QFETCH(std::errc, code);
        QFETCH(QString, details);
        // No file is touched: the code is handed straight to throw_file_failure, so /doc/x.pdf
        // need not exist and the result does not depend on the disk or on the rights of whoever
        // runs the test.
        QCOMPARE(
            details_of([&] { engine::throw_file_failure(action, "/doc/x.pdf", std::make_error_code(code)); }),
            details);
    }

    // Real failures of the two routines that write files, as the user meets them.
    void writing_and_copying_data() {
        QTest::addColumn<std::function<void()>>("work");
        QTest::addColumn<QString>("sentence");
        const QString good = path("good.pdf");
        const QString missing = path("missing.pdf");
        const QString folder = path("folder.pdf");
        // Neither "no" nor "such" is created, so the target's folder is missing at two levels.
        const QString no_folder = path("no/such/x.pdf");
        const QString through_file = path("plain_file/x.pdf");
        // The functions run after this one has returned, so they must hold copies of the local
        // paths; capturing them by reference would leave them dangling. The explicit this is for
        // path().
        QTest::newRow("copy: source gone")
            << std::function<void()>([=, this] { copy_file_safely(missing, path("o.pdf")); })
            << "impossibile leggere " + missing + ": file non trovato";
        QTest::newRow("copy: source is a folder")
            << std::function<void()>([=, this] { copy_file_safely(folder, path("o.pdf")); })
            << "impossibile leggere " + folder + ": è una cartella";
        QTest::newRow("copy: folder missing")
            << std::function<void()>([=, this] { copy_file_safely(good, no_folder); })
            << "impossibile scrivere " + no_folder + ": la cartella non esiste";
        QTest::newRow("copy: onto a folder")
            << std::function<void()>([=, this] { copy_file_safely(good, folder); })
            << "impossibile scrivere " + folder + ": è una cartella";
        QTest::newRow("copy: through a file")
            << std::function<void()>([=, this] { copy_file_safely(good, through_file); })
            << "impossibile scrivere " + through_file + ": una parte del percorso non è una cartella";
        // Constructing the object is enough to fail: the sentence is expected before any byte is
        // written or any final step is asked for.
        QTest::newRow("replacement: folder missing")
            << std::function<void()>([=, this] { engine::ReplacementFile out(no_folder); })
            << "impossibile scrivere " + no_folder + ": la cartella non esiste";
        QTest::newRow("replacement: onto a folder")
            << std::function<void()>([=, this] { engine::ReplacementFile out(folder); })
            << "impossibile scrivere " + folder + ": è una cartella";
        // The document opens from the good file, so the failure can come only from the save.
        QTest::newRow("saving a document: through a file") << std::function<void()>([=, this] {
            engine::Document doc = engine::Document::open(good);
            engine::save_document(doc, through_file);
        }) << "impossibile scrivere " + through_file + ": una parte del percorso non è una cartella";
    }
    void writing_and_copying() {
        QFETCH(std::function<void()>, work);
        QFETCH(QString, sentence);
        const QString details = details_of(work);
        // The system's reason may or may not follow, so both forms pass. Requiring " (" right
        // after the sentence keeps a longer, different sentence from passing as a match.
        QVERIFY2(details == sentence || details.startsWith(sentence + " ("), qPrintable(details));
        // A failed write must not leave its partial file behind. Hidden entries are listed too,
        // because a name starting with a dot would otherwise go unseen.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".part"), QStringList{});
    }

    // Opening damaged files for real: what MuPDF reports comes out as the sentence for its kind.
    void opening_data() {
        // The kind is also the argument of damaged_pdf and the base of the file's name, as in
        // text.pdf; "missing" alone writes nothing. The sentences hold %1 since the path is known
        // only when the row runs.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("text named .pdf") << "text"
                                         << "%1 non è un file PDF";
        QTest::newRow("empty file") << "empty"
                                    << "%1 non è un file PDF";
        QTest::newRow("binary noise") << "binary"
                                      << "%1 non è un file PDF";
        QTest::newRow("missing") << "missing"
                                 << "impossibile accedere a %1: file non trovato";
    }
    void opening() {
        QFETCH(QString, kind);
        QFETCH(QString, sentence);
        const QString file = kind == "missing" ? path("nowhere.pdf")
                                               : write_file(dir.path(), kind + ".pdf", damaged_pdf(kind));
        const QString details = details_of([&] {
            try {
                engine::Document::open(file);
            } catch (engine::Error& failure) {
                // The name is put on the caught object itself, and the bare throw sends that same
                // object on to details_of. Catching by value would name a copy, and the name would
                // be lost.
                name_document(failure, file);
                throw;
            }
        });
        // Only the sentence and the opening parenthesis are compared. The text after them is
        // MuPDF's own and is left free.
        QVERIFY2(details.startsWith(sentence.arg(file) + " ("), qPrintable(details));
    }
};

QTEST_MAIN(ErrorDetailsTest)
#include "test_error_details.moc"
