/*
 * Turns the argument list into either a printed answer with exit code 0 or no value, on which
 * run_application goes on to start the window. The texts are built apart from the parsing and
 * written by one output helper. Help is tested before version, so it wins when both are given.
 */
#include "app/command_line.h"

#include "app/constants.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace {

void print(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

QString usage_text(const QString& program) {
    // Both values go in through one arg call, so a program name that itself contains "%2" is
    // printed as it stands.
    return QString("Uso: %1 [opzioni] [file.pdf]\n"
                   "%2: gestisci, modifica e proteggi i tuoi PDF.\n"
                   "\n"
                   "Opzioni:\n"
                   "  -h, --help     Mostra questo aiuto ed esce.\n"
                   "  -v, --version  Mostra la versione ed esce.\n"
                   "\n"
                   "Argomenti:\n"
                   "  file.pdf       Il PDF da aprire all'avvio.\n")
        .arg(program, APP_NAME);
}

QString version_text() {
    return QString("%1 (versione %2)\n").arg(APP_NAME, QStringLiteral(ZELKORA_VERSION));
}

std::optional<int> answer_command_line(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-help" is then one option, never the letters h, e, l and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "Mostra questo aiuto ed esce.");
    const QCommandLineOption version({"v", "version"}, "Mostra la versione ed esce.");
    parser.addOption(help);
    parser.addOption(version);
    // Unknown options and the toolkit's own (-platform, -style) are not this parser's to refuse.
    parser.parse(arguments);
    if (parser.isSet(help)) {
        // Only the file name is shown: "/opt/tools/viewer" gives "Uso: viewer [opzioni]
        // [file.pdf]". An empty list has no first element to read, hence the fixed name.
        print(usage_text(arguments.isEmpty() ? QString("zelkora-pdf-manager")
                                             : QFileInfo(arguments.first()).fileName()));
        return 0;
    }
    if (parser.isSet(version)) {
        print(version_text());
        return 0;
    }
    return std::nullopt;
}
