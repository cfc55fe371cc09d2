// Sound files that other readers open but that are written in ways well-behaved writers avoid,
// each built here in its smallest form, through the command-line twin as users run it: the
// command succeeds and what it writes passes qpdf's check and reads back with poppler.

#include "tests/support/hostile_pdf.h"
#include "tests/support/independent_reader.h"
#include "tests/support/installed_cli.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/raw_pdf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray stream(const QByteArray& dictionary_keys, const QByteArray& data) {
    return "<< " + dictionary_keys + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

const QByteArray TEXT = "BT /F1 24 Tf 20 40 Td (Pagina letta) Tj ET";
const QByteArray PASSWORD = "segreta";
const QByteArray FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A form whose widget names the page tree as the parent of its field, as some writers do.
QByteArray field_under_the_page_tree() {
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 6 0 R /Annots [5 0 R]"
        " /Resources << /Font << /F1 7 0 R >> >> >>",
        "<< /FT /Tx /T (nome) /Parent 2 0 R /Kids [5 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Rect [10 10 200 30] /P 3 0 R /Parent 4 0 R >>",
        stream("", TEXT),
        FONT,
    });
}

// A field that is a widget of the second page too, its other widget on the first.
QByteArray field_on_another_page() {
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
        "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 7 0 R /Annots [6 0 R]"
        " /Resources << /Font << /F1 8 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 7 0 R /Annots [5 0 R]"
        " /Resources << /Font << /F1 8 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (nome) /Rect [10 10 200 30] /P 4 0 R /Kids [6 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Rect [10 10 200 30] /P 3 0 R /Parent 5 0 R >>",
        stream("", TEXT),
        FONT,
    });
}

// A picture whose filters are hexadecimal text over JPEG, with an empty /DecodeParms.
QByteArray hex_over_jpeg() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    image.save(&jpeg, "JPEG");
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
        stream("", TEXT + " q 50 0 0 50 200 20 cm /Im1 Do Q"),
        FONT,
        stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8"
               " /Filter [/ASCIIHexDecode /DCTDecode] /DecodeParms []",
               jpeg.data().toHex() + ">"),
    });
}

// A page whose /Resources, or some of whose /Contents, name objects the file does not hold.
QByteArray missing_objects(const QByteArray& resources, const QByteArray& contents) {
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents " + contents + " /Resources " +
            resources + " >>",
        stream("", TEXT),
        FONT,
    });
}

// An object no page uses that cannot be parsed: an array the file never closes.
// The objects qpdf warns about in the file at `path`.
QStringList warnings_of(const QString& path) {
    QStringList objects;
    const ToolRun check = run_tool("qpdf", {"--check", path});
    const QRegularExpression object(R"(^WARNING: .*\((object \d+ \d+))");
    for (const QString& line : check.output.split('\n'))
        if (const QRegularExpressionMatch found = object.match(line); found.hasMatch())
            objects << found.captured(1);
        else if (line.startsWith("WARNING: "))
            objects << line; // a warning about no object: never in the input's list
    return objects;
}

bool in_warnings(const QStringList& some, const QStringList& all) {
    for (const QString& warning : some)
        if (!all.contains(warning))
            return false;
    return true;
}

QByteArray unreadable_object() {
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        stream("", TEXT),
        FONT,
        "<< /Lost [1 2 (unterminated",
    });
}

// An update appended to a sound file that lists the catalog alone, its /Prev naming itself: the
// tables loop, so that read by the tables the file holds no page tree at all.
QByteArray looping_tables() {
    QByteArray file = pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        stream("", TEXT),
        FONT,
    });
    const QByteArray catalog = QByteArray::number(file.size()).rightJustified(10, '0');
    file += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const QByteArray xref = QByteArray::number(file.size());
    file += "xref\n0 2\n0000000000 65535 f \n" + catalog +
            " 00000 n \ntrailer\n<< /Size 6 /Root 1 0 R /Prev " + xref + " >>\nstartxref\n" + xref +
            "\n%%EOF\n";
    return file;
}

// A page whose text is followed by a picture MuPDF cannot decode: it declares no width.
QByteArray picture_without_width() {
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
        stream("", TEXT + " q 50 0 0 50 200 20 cm /Im1 Do Q"),
        FONT,
        stream(
            "/Type /XObject /Subtype /Image /Width 0 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
            "x"),
    });
}

// A page whose second content stream cannot be decoded: its predictor claims half a billion
// colour components.
QByteArray undecodable_content() {
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents [4 0 R 6 0 R]"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        stream("", TEXT),
        FONT,
        stream("/Filter /FlateDecode /DecodeParms << /Predictor 10 /Colors 536870913 /Columns 1 >>",
               QByteArray::fromHex("789c6300000001000100")),
    });
}

// A page with more annotations than MuPDF's reference counts can count (32,767).
QByteArray many_annotations() {
    QByteArray annots;
    for (int i = 0; i < 33000; ++i)
        annots += "<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] >> ";
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> /Annots [" +
            annots + "] >>",
        stream("", TEXT),
        FONT,
    });
}

} // namespace

class CliOddFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString picture;
    QString password_file; // holds PASSWORD

private slots:
    void initTestCase() {
        QVERIFY(QFile::exists(ZELKORA_INSTALLED_CLI));
        picture = dir.filePath("firma.png");
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture));
        password_file = dir.filePath("password.txt");
        QFile file(password_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PASSWORD + "\n");
        // Readable by its owner alone, as a password file should be (others get a warning).
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    void written_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("shows_text");
        QTest::addColumn<bool>("repaired"); // standard error says so, once
        struct File {
            const char* name;
            QByteArray bytes;
            bool shows_text = true;
            const char* only = nullptr; // the one command this file is for
            bool repaired = false;
        };
        const QList<File> files{
            {"a field under the page tree", field_under_the_page_tree()},
            {"a field that is a widget of another page", field_on_another_page()},
            {"a picture of hexadecimal JPEG", hex_over_jpeg()},
            {"an unreadable object", unreadable_object()},
            {"cross-reference tables in a loop", looping_tables(), true, nullptr, true},
            // poppler refuses to read a page of so many annotations: no text to compare
            {"33,000 annotations", many_annotations(), false, "extract"},
            {"resources missing", missing_objects("9 0 R", "4 0 R"), false},
            {"a content stream missing", missing_objects("<< /Font << /F1 5 0 R >> >>", "[9 0 R 4 0 R]"),
             true, "stamp"},
            {"the only content stream missing", missing_objects("<< /Font << /F1 5 0 R >> >>", "9 0 R"),
             false},
        };
        const QList<std::pair<const char*, QString>> commands{
            {"extract", "extract {in} --pages 1 -o {out}"},
            {"merge", "merge {in} {in} -o {out}"},
            {"split", "split {in} -d {dir}"},
            {"rotate", "rotate {in} --angle 90 -o {out}"},
            {"watermark", "watermark {in} --text Bozza -o {out}"},
            {"stamp", "stamp {in} --image {img} --page 1 --x 10 --y 10 --width 40 -o {out}"},
            {"compress", "compress {in} -o {out}"},
            {"protect", "protect {in} --new-password-file {pw} -o {out}"},
        };
        for (const File& file : files)
            for (const auto& [command, row] : commands)
                if (!file.only || !qstrcmp(file.only, command))
                    QTest::addRow("%s, %s", command, file.name)
                        << file.bytes << row << file.shows_text << file.repaired;
    }

    // The command succeeds and every file it writes passes qpdf's check and shows what the page
    // showed (no text where its font or its text is missing).
    void written() {
        QFETCH(QByteArray, file);
        QFETCH(QString, row);
        QFETCH(bool, shows_text);
        QFETCH(bool, repaired);
        QTemporaryDir folder;
        const QString in = folder.filePath("in.pdf");
        {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        const QString out_dir = folder.filePath("out");
        QVERIFY(QDir().mkpath(out_dir));
        QStringList arguments;
        for (const QString& word : row.split(' '))
            arguments << QString(word)
                             .replace("{in}", in)
                             .replace("{out}", QDir(out_dir).filePath("out.pdf"))
                             .replace("{dir}", out_dir)
                             .replace("{img}", picture)
                             .replace("{pw}", password_file);
        const CliRun run = run_cli(arguments);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // MuPDF's own warnings about the odd file come after the tool's lines, each once.
        QStringList own, engine;
        for (const QString& line : run.err.split('\n', Qt::SkipEmptyParts))
            (line.startsWith("zelkora-pdf: avviso: MuPDF: ") ? engine : own) << line;
        QCOMPARE(own, repaired ? QStringList{"zelkora-pdf: avviso: il file è danneggiato ed è stato riparato"}
                               : QStringList());
        QStringList once = engine;
        QCOMPARE(once.removeDuplicates(), 0);
        QVERIFY2(run.err.startsWith(own.join('\n')), qPrintable(run.err));
        const QStringList written = QDir(out_dir).entryList({"*.pdf"}, QDir::Files);
        QVERIFY(!written.isEmpty());
        for (const QString& name : written) {
            const QString path = QDir(out_dir).filePath(name);
            const bool locked = row.startsWith("protect");
            QCOMPARE(requires_password(path), locked);
            const ToolRun check = run_tool("qpdf", {"--password=" + PASSWORD, "--check", path});
            // An edit of one page is an update appended to the input's own bytes, which keep what
            // qpdf finds wrong in them: the written file may warn of no object the input did not.
            QVERIFY2(check.exit_code == 0 || (row.startsWith("stamp") && warnings_of(path).size() > 0 &&
                                              in_warnings(warnings_of(path), warnings_of(in))),
                     qPrintable(name + ": " + check.output));
            QCOMPARE(poppler_text(path, locked ? PASSWORD : QString()).contains("Pagina letta"), shows_text);
        }
    }

    void pages_drawn_in_part_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("a picture without width") << picture_without_width();
        QTest::newRow("a content stream that cannot be decoded") << undecodable_content();
    }

    // What can be read of the page is drawn and searched; the command does not fail over the rest.
    void pages_drawn_in_part() {
        QFETCH(QByteArray, file);
        QTemporaryDir folder;
        const QString in = folder.filePath("in.pdf");
        {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        CliRun run = run_cli({"search", in, "letta"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, QString("1\n"));
        const QString pictures = folder.filePath("pictures");
        QVERIFY(QDir().mkpath(pictures));
        run = run_cli({"pdf-to-images", in, "-d", pictures, "--dpi", "36"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // What it says is MuPDF's warning of the part it could not draw, once, and nothing else.
        const QStringList said = run.err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].startsWith("zelkora-pdf: avviso: MuPDF: "), qPrintable(run.err));
        const QImage page(QDir(pictures).filePath("pagina_001.png"));
        QCOMPARE(page.size(), QSize(150, 50));
        // The text, drawn before the picture, is there.
        bool dark = false;
        for (int y = 0; y < page.height() && !dark; ++y)
            for (int x = 0; x < page.width() / 2 && !dark; ++x)
                dark = qGray(page.pixel(x, y)) < 128;
        QVERIFY(dark);
    }

    void content_under_a_picture_filter_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("written"); // the page is kept as it is; otherwise refused at once
        QTest::newRow("compress") << "compress" << true;
        QTest::newRow("rotate") << "rotate" << true;
        QTest::newRow("watermark") << "watermark" << false;
        QTest::newRow("search") << "search" << false;
        QTest::newRow("pdf-to-images") << "pdf-to-images" << false;
    }

    // A content stream that decodes as a picture of 10^10 pixels is measured by what it declares
    // before anything decodes it, as a picture would be.
    void content_under_a_picture_filter() {
        QFETCH(QString, command);
        QFETCH(bool, written);
        QTemporaryDir folder;
        const QString in = folder.filePath("in.pdf");
        {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(jbig2_content_bomb_pdf());
        }
        const QString out = folder.filePath("out.pdf");
        QStringList arguments{command, in};
        if (command == "compress")
            arguments << "-o" << out;
        else if (command == "rotate")
            arguments << "--angle"
                      << "90"
                      << "-o" << out;
        else if (command == "watermark")
            arguments << "--text"
                      << "Bozza"
                      << "-o" << out;
        else if (command == "search")
            arguments << "testo";
        else
            arguments << "-d" << folder.path();
        const CliRun run = run_cli(arguments);
        if (written) {
            QVERIFY2(run.status == 0, qPrintable(run.err));
            // qpdf cannot decode the stream either; the file around it is whole.
            const ToolRun pages = run_tool("qpdf", {"--show-npages", out});
            QCOMPARE(pages.exit_code, 0);
            QCOMPARE(pages.standard_output, QByteArray("1\n"));
        } else {
            // search fails as grep does, with 2: its 1 means "not found".
            QCOMPARE(run.status, command == "search" ? 2 : 1);
            QVERIFY2(run.err.contains("un'immagine di 100000 × 100000 pixel"), qPrintable(run.err));
            QVERIFY(!QFile::exists(out));
        }
    }
};

QTEST_GUILESS_MAIN(CliOddFilesTest)
#include "test_cli_odd_files.moc"
