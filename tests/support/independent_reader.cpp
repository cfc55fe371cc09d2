/*
 * Runs poppler and qpdf on a file and turns what they print into values a test can compare. All
 * calls go through run, which returns standard output and hands over the exit code only when
 * asked. poppler_rotations and qpdf_check look at that code; the other readers do not, so there a
 * failed tool shows up only through its output.
 */
#include "tests/support/independent_reader.h"

#include "tests/support/tool_run.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

QByteArray run(const QString& program, const QStringList& arguments, int* exit_code = nullptr) {
    const ToolRun result = run_tool(program, arguments);
    if (exit_code)
        *exit_code = result.exit_code;
    return result.standard_output;
}

// An empty password adds no option at all, so unprotected files are opened plainly.
QStringList with_password(const QString& password) {
    return password.isEmpty() ? QStringList() : QStringList{"-upw", password};
}

} // namespace

QList<int> poppler_rotations(const QString& path, const QString& password) {
    int code = 0;
    const QString info = QString::fromUtf8(
        run("pdfinfo", with_password(password) + QStringList{"-f", "1", "-l", "100000", path}, &code));
    QList<int> rotations;
    if (code != 0)
        return rotations;
    // Multiline mode lets ^ and $ match at each line of the report; a line such as "Page 1 rot:
    // 90" yields 90.
    static const QRegularExpression rot(R"(^Page\s+\d+\s+rot:\s+(-?\d+)\s*$)",
                                        QRegularExpression::MultilineOption);
    for (auto it = rot.globalMatch(info); it.hasNext();)
        rotations << it.next().captured(1).toInt();
    return rotations;
}

QString poppler_text(const QString& path, const QString& password) {
    return QString::fromUtf8(
        run("pdftotext", with_password(password) + QStringList{"-enc", "UTF-8", path, "-"}));
}

QList<PopplerWord> poppler_words(const QString& path, int page) {
    const QByteArray html = run("pdftotext", {"-bbox", "-cropbox", "-f", QString::number(page), "-l",
                                              QString::number(page), path, "-"});
    QList<PopplerWord> words;
    QXmlStreamReader xml(html);
    // Malformed or empty output also ends the loop, leaving the words read so far.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("word")) {
            // The attributes must be taken before readElementText, which moves the reader on to
            // the closing tag.
            const auto a = xml.attributes();
            const QRectF box(QPointF(a.value("xMin").toDouble(), a.value("yMin").toDouble()),
                             QPointF(a.value("xMax").toDouble(), a.value("yMax").toDouble()));
            words << PopplerWord{xml.readElementText(), box};
        }
    }
    return words;
}

QString poppler_fonts(const QString& path) {
    return QString::fromUtf8(run("pdffonts", {path}));
}

bool qpdf_check(const QString& path) {
    int code = 0;
    run("qpdf", {"--check", path}, &code);
    // qpdf exits with 3 for mere warnings, so a file it can read but complains about also counts
    // as failed.
    return code == 0;
}

QByteArray qpdf_uncompressed(const QString& path) {
    // Without a fixed /ID qpdf makes one from the clock, and two readings of one file would differ.
    return run("qpdf", {"--qdf", "--object-streams=disable", "--static-id", path, "-"});
}
