/*
 * Turns the words after `ocr` into RecogniseOptions, opens the PDF, checks the page selection
 * against its page count and hands document, password, options and target to ops::recognise_text.
 * The OcrOutcome that comes back is what the closing notes are made from: one for each skipped
 * page, and one when there was nothing to read. Both kinds go to the stream of own_errors(), not
 * to standard output. The ProgressLine has to live through the recognition, because the callback
 * handed over points back to it.
 */
#include "cli/ocr_command.h"

#include "cli/arguments.h"
#include "cli/command_parts.h"
#include "cli/own_errors.h"
#include "cli/passwords.h"
#include "cli/progress_line.h"
#include "engine/document.h"
#include "ops/page_selection.h"
#include "ops/recognise_text.h"

#include <QThread>

#include <cstdio>

namespace {

// Gives the position of `code` in LANGUAGE_CODES, which is the value RecogniseOptions::language
// takes. Nothing follows the loop but usage(), so usage() must not return.
int language_of(const QString& code) {
    for (size_t i = 0; i < RecogniseOptions::LANGUAGE_CODES.size(); ++i)
        if (code == QLatin1String(RecogniseOptions::LANGUAGE_CODES[i]))
            return int(i);
    usage(QString("--lang vuole ita, eng o ita+eng, non «%1»").arg(code));
}

void note(const QString& line) {
    const QByteArray text = (QStringLiteral("zelkora-pdf: ") + line + '\n').toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), own_errors());
}

} // namespace

QString ocr_help() {
    return QString(
               "Uso: zelkora-pdf ocr IN.pdf [--lang ita|eng|ita+eng] [--pages SELEZIONE] [--redo] [--jobs N] "
               "-o OUT.pdf\n\n"
               "Riconosce il testo delle pagine scansionate (quelle senza testo proprio) e lo scrive sotto "
               "l'immagine come testo invisibile, parola per parola, così che si possa cercare, selezionare "
               "e copiare. Le pagine restano come si vedono.\n\n"
               "Opzioni:\n"
               "  --lang LINGUA         ita, eng oppure ita+eng (predefinito ita)\n"
               "  --pages SELEZIONE     le pagine (predefinito: tutte)\n"
               "  --redo                rilegge anche le pagine il cui solo testo è un riconoscimento\n"
               "                        precedente, e lo sostituisce\n"
               "  --jobs N              quante pagine leggere insieme, da 1 a %1 (predefinito: una per\n"
               "                        processore, qui %2)\n"
               "  -o OUT.pdf            il file da scrivere\n\n"
               "Password: --password-file FILE, oppure la variabile ZELKORA_PASSWORD, oppure richiesta sul "
               "terminale.\n")
        .arg(RecogniseOptions::JOBS_HIGH)
        .arg(QThread::idealThreadCount());
}

int ocr(const QStringList& words) {
    const Arguments args = parse_arguments(words, {{"-o", true},
                                                   {"--lang", true},
                                                   {"--pages", true},
                                                   {"--redo", false},
                                                   {"--jobs", true},
                                                   {"--password-file", true}});
    expect_positional(args, 1, "il PDF da riconoscere");
    const QString target = args.required("-o");
    RecogniseOptions options;
    options.language = language_of(args.value("--lang", "ita"));
    options.redo = args.has("--redo");
    // Without --jobs the value is 0, below the 1 a user may type at the least; the help promises
    // one job per processor in that case.
    options.jobs = args.number("--jobs", 0, 1, RecogniseOptions::JOBS_HIGH);
    options.pages = args.value("--pages", "tutte");
    const QString source = args.positional[0];
    // open_unlocked fills this when the file asks for a password; for an unprotected file it stays
    // as constructed.
    engine::Secret used;
    engine::Document doc = open_unlocked(source, document_password(args), &used);
    size_t chosen = 0;
    try {
        // A page the scan does not have is refused by name, as every subcommand's --pages does.
        ops::page_sequence(options.pages, doc.page_count());
        // Counted here because the outcome lists the pages kept, not how many were asked for.
        chosen = ops::parse_pages(options.pages, doc.page_count()).size();
        if (chosen == 0)
            usage(QString("--pages non indica nessuna pagina del documento (che ne ha %1)")
                      .arg(doc.page_count()));
    } catch (const PageSelectionError& e) {
        usage(QString("--pages: %1").arg(QString::fromUtf8(e.what())));
    }
    ProgressLine line("Pagina");
    const engine::WorkProgress progress = line.work();
    // The target goes along with the document, so the copy is written in this call and the code
    // below merely reports.
    const engine::OcrOutcome outcome = ops::recognise_text(doc, source, used, options, target, progress);
    for (const engine::OcrOutcome::Skipped& skipped : outcome.skipped)
        note(QString("pagina %1 non letta: %2")
                 .arg(skipped.page + 1)
                 .arg(QString::fromStdString(skipped.reason)));
    // With 5 pages chosen and 5 in `kept`, nothing was recognised. With 4 kept and 1 skipped the
    // counts differ, and the skipped page has its own note.
    if (outcome.kept.size() == chosen)
        note("nessuna pagina da riconoscere: le pagine scelte hanno già del testo");
    return 0;
}
