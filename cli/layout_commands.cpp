#include "cli/layout_commands.h"

#include "cli/arguments.h"
#include "cli/passwords.h"
#include "cli/progress_line.h"
#include "engine/document.h"
#include "ops/crop.h"
#include "ops/page_selection.h"

namespace {

[[noreturn]] void usage(const QString& text) {
    throw UsageError(text.toStdString());
}

QString help(const QString& usage_line, const QString& what, const QString& options) {
    return QString("Uso: zelkora-pdf %1\n\n%2\n\nOpzioni:\n%3\nPassword: --password-file FILE, oppure la "
                   "variabile ZELKORA_PASSWORD, oppure richiesta sul terminale.\n")
        .arg(usage_line, what, options);
}

// The four margins of "--margins TOP,RIGHT,BOTTOM,LEFT", in millimetres.
void read_margins(const QString& value, CropOptions& options) {
    const QStringList parts = value.split(',');
    bool ok = parts.size() == 4;
    double numbers[4] = {};
    for (int i = 0; ok && i < 4; ++i)
        numbers[i] = parts[i].trimmed().toDouble(&ok);
    if (!ok)
        usage(QString("--margins vuole ALTO,DESTRA,BASSO,SINISTRA in millimetri, non «%1»").arg(value));
    options.top = numbers[0];
    options.right = numbers[1];
    options.bottom = numbers[2];
    options.left = numbers[3];
    const QString problem = ops::crop_options_problem(options);
    if (!problem.isEmpty())
        usage("--margins: " + problem);
}

int crop(const QStringList& words) {
    const Arguments args = parse_arguments(words, {{"-o", true},
                                                   {"--margins", true},
                                                   {"--content", false},
                                                   {"--pages", true},
                                                   {"--password-file", true}});
    if (args.positional.isEmpty())
        usage("manca il PDF da ritagliare");
    if (args.positional.size() > 1)
        usage(QString("argomento in più: %1").arg(args.positional.value(1)));
    const QString target = args.required("-o");
    CropOptions options;
    options.to_content = args.has("--content");
    if (args.has("--margins"))
        read_margins(args.value("--margins"), options);
    else if (!options.to_content)
        usage("manca --margins (oppure --content)");
    options.pages = args.value("--pages", "tutte");
    engine::Document doc = open_unlocked(
        args.positional[0], supplied_password(args.value("--password-file"), "ZELKORA_PASSWORD"));
    try {
        if (ops::parse_pages(options.pages, doc.page_count()).empty())
            usage(QString("--pages non indica nessuna pagina del documento (che ne ha %1)")
                      .arg(doc.page_count()));
    } catch (const PageSelectionError& e) {
        usage(QString("--pages: %1").arg(QString::fromUtf8(e.what())));
    }
    ProgressLine line("Pagina");
    engine::WorkProgress progress;
    progress.report = [&line](int done, int total) { line.step(done, total); };
    ops::write_crop(doc, options, target, progress);
    return 0;
}

} // namespace

std::vector<Subcommand> layout_subcommands() {
    return {
        {"crop", "ritaglia le pagine",
         help(
             "crop IN.pdf --margins ALTO,DESTRA,BASSO,SINISTRA [--content] [--pages SELEZIONE] -o OUT.pdf",
             "Toglie i margini, in millimetri, da ogni lato delle pagine scelte come si vedono (la loro "
             "rotazione compresa). Con --content ritaglia attorno a ciò che ogni pagina disegna, lasciando i "
             "margini dati (predefinito nessuno); una pagina vuota resta com'è.",
             "  --margins A,D,B,S     i margini in millimetri, da 0 a 500\n"
             "  --content             ritaglia ai margini del contenuto\n"
             "  --pages SELEZIONE     le pagine (predefinito: tutte)\n"
             "  -o OUT.pdf            il file da scrivere\n"),
         crop},
    };
}
