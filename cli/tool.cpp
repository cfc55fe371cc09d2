#include "cli/tool.h"

#include "cli/arguments.h"
#include "cli/helper_programs.h"
#include "cli/messages.h"
#include "cli/own_errors.h"
#include "cli/skip_existing.h"
#include "cli/standard_streams.h"
#include "engine/engine_warnings.h"
#include "engine/error_details.h"
#include "engine/run_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace {

const char* const VERSION = "zelkora-pdf 2.0.0";

QString tool_help(const std::vector<Subcommand>& table) {
    QString text =
        "Uso: zelkora-pdf COMANDO [OPZIONI] ...\n\nLe operazioni di Zelkora PDF Manager da riga di "
        "comando.\n\nComandi:\n";
    for (const Subcommand& command : table)
        text += QString("  %1%2\n").arg(command.name.leftJustified(16), command.summary);
    text +=
        "\nOgni file è scritto accanto alla destinazione e rinominato solo quando è completo; -o può "
        "indicare il file d'ingresso. «-» al posto di un PDF d'ingresso legge l'ingresso standard, «-o -» "
        "scrive "
        "sull'uscita standard. --quiet tace avvisi e avanzamento, --verbose dice ciò che ogni passo ha "
        "fatto. --skip-existing lascia com'è ciò che un comando scriverebbe se c'è già ed è completo, così "
        "un lotto rilanciato rifà solo ciò che manca.\n«zelkora-pdf COMANDO --help» descrive un "
        "comando.\nStato d'uscita: 0 "
        "fatto, 1 operazione non riuscita, 2 comando scritto male; per search, come per grep, 0 "
        "trovato, 1 non trovato, 2 errore.\n«--» chiude le opzioni: ciò che segue è un argomento anche se "
        "comincia con un trattino.\n";
    return text;
}

void print_to(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// The toolkit's own warnings (a picture's decoder complaining, "libpng error: …", "QBuffer::seek: …")
// are English and say nothing the failure's Italian reason does not: standard error carries only
// the tool's own lines.
void quiet_toolkit(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg)
        std::abort();
}

int fail(int status, const QString& reason) {
    print_to(own_errors(), QString("zelkora-pdf: %1\n").arg(QString(reason).replace('\n', ' ')));
    return status;
}

} // namespace

int run_tool(int argc, char** argv, const std::vector<Subcommand>& table, ToolStart start) {
    // A command another program runs is handed to it at once, before this one has set anything up:
    // that program reads the same arguments, byte for byte, and the same standard streams.
    if (argc > 1) {
        const QString word = QString::fromLocal8Bit(argv[1]);
        for (const Subcommand& command : table)
            if (command.name == word && !command.program.isEmpty())
                return fail(1, start_helper(command.program, argv));
    }
    own_errors();
    qInstallMessageHandler(quiet_toolkit);
    std::optional<QCoreApplication> app;
    if (start == ToolStart::WithApplication) {
        app.emplace(argc, argv);
    } else {
        // Of the user's locale, what the tool's words and the C library's messages depend on: the
        // characters and the language. The application object would load every category of it, a
        // large part of the start of a short command, and the tool reads no number or date through
        // the C library.
        std::setlocale(LC_CTYPE, "");
        std::setlocale(LC_MESSAGES, "");
    }
    // What MuPDF says of a file it reads (a broken cross-reference table, an object it could not
    // read) is the user's to know, in MuPDF's own words, once each; --quiet silences it.
    engine::hear_engine_warnings(hold_engine_warning);
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    if (words.isEmpty())
        return fail(2, "manca il comando; «zelkora-pdf --help» li elenca");
    const QString name = words.takeFirst();
    if (name == "--help" || name == "-h") {
        print_to(stdout, tool_help(table));
        return 0;
    }
    if (name == "--version") {
        print_to(stdout, QString("%1\n").arg(VERSION));
        return 0;
    }
    const auto command =
        std::find_if(table.begin(), table.end(), [&](const Subcommand& c) { return c.name == name; });
    if (command == table.end())
        return fail(2, QString("comando sconosciuto: %1; «zelkora-pdf --help» li elenca").arg(name));
    // As the window does: what runs that were killed left half done is taken back before a
    // command that writes, and this run records the files it makes beside their targets in a
    // folder of its own.
    if (command->writes)
        remove_stale_run_folders();
    // The folder itself is made only for a command that writes a file or reads a stream.
    const RunFolder run_folder(QDir::tempPath(), RunFolder::Made::WhenNeeded);
    use_stream_folder(run_folder);
    try {
        const int status = command->run(words);
        report_engine_warnings();
        if (status == 0) {
            deliver_standard_output();
            if (!output_named().isEmpty())
                tell(output_named() == "-" ? QString("scritto sull'uscita standard")
                                           : QString("scritto %1").arg(output_named()));
        }
        return status;
    } catch (const AlreadyComplete& done) {
        tell(done.what);
        return 0;
    } catch (const HelpRequested&) {
        print_to(stdout, command->help());
        return 0;
    } catch (const UsageError& e) {
        return fail(2, QString("%1 (vedi «zelkora-pdf %2 --help»)").arg(QString::fromUtf8(e.what()), name));
    } catch (const FailureWithStatus& e) {
        return fail(e.status(), QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return fail(1, error_details(e));
    }
}
