#include "cli/helper_programs.h"

#include "engine/file_failure.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

struct HelperCommand {
    const char* name;
    const char* summary;
    const char* program;
};

// In the order of the tool's help.
constexpr HelperCommand HELPER_COMMANDS[] = {
    {"stamp", "appone un'immagine (una firma) su una pagina", "zelkora-pdf-images"},
    {"images-to-pdf", "converte immagini in un PDF", "zelkora-pdf-images"},
    {"pdf-to-images", "converte le pagine in immagini", "zelkora-pdf-images"},
    {"ocr", "riconosce il testo delle pagine scansionate", "zelkora-pdf-ocr"},
    {"sign", "firma digitalmente un PDF (PAdES)", "zelkora-pdf-sign"},
    {"verify", "verifica le firme digitali di un PDF", "zelkora-pdf-sign"},
};

const HelperCommand& helper_command(const QString& name) {
    for (const HelperCommand& command : HELPER_COMMANDS)
        if (name == QLatin1String(command.name))
            return command;
    // A row naming a subcommand the list lacks is the program's own mistake.
    std::abort();
}

} // namespace

Subcommand run_elsewhere(const QString& name) {
    const HelperCommand& command = helper_command(name);
    return {command.name, command.summary, {}, {}, command.program};
}

QString helper_summary(const QString& name) {
    return helper_command(name).summary;
}

QString start_helper(const QString& program, char** argv) {
    // The folder of the executable itself, the links to it resolved: bin/zelkora-pdf of an
    // installed tree leads to the private folder where the helpers are.
    std::error_code failure;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure)
        return QString("impossibile trovare la cartella del programma: %1")
            .arg(engine::system_reason(failure.value()));
    std::string path = (self.parent_path() / QFile::encodeName(program).toStdString()).string();
    argv[0] = path.data();
    ::execv(path.c_str(), argv);
    const int error = errno;
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    if (error == ENOENT)
        return QString("manca il programma %1, che esegue «zelkora-pdf %2»: l'installazione è incompleta")
            .arg(shown, QString::fromLocal8Bit(argv[1]));
    return QString("impossibile avviare %1: %2").arg(shown, engine::system_reason(error));
}
