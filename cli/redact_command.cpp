/*
 * Reads the arguments of redact, builds the redaction options from them and passes the opened
 * document to ops::write_redaction. Marks are collected in a first pass over the words, where
 * area_of turns each area into a page index and a rectangle; what is left goes to parse_arguments.
 * Mistakes that show in the words alone are reported before the document is opened, while the
 * upper limit of an area's page has to wait for the page count. The checks rely on usage() not
 * returning.
 */
#include "cli/redact_command.h"

#include "cli/arguments.h"
#include "cli/command_parts.h"
#include "cli/passwords.h"
#include "cli/progress_line.h"
#include "engine/document.h"
#include "ops/redact.h"

namespace {

// "PAGE,X,Y,W,H": page from 1, the rest points from the page's top-left corner as it is shown.
ops::RedactionArea area_of(const QString& value) {
    // Empty parts are kept by split, so "1,,20,30,40" still has five parts and is refused later,
    // when the empty one fails to convert.
    const QStringList parts = value.split(',');
    bool ok = parts.size() == 5;
    ops::RedactionArea area;
    double n[4] = {0, 0, 0, 0};
    if (ok)
        area.page = parts[0].trimmed().toInt(&ok) - 1;
    // Each conversion overwrites ok, so the loop has to stop at the first failure; otherwise a
    // good number after a bad one would hide it.
    for (int i = 0; ok && i < 4; ++i)
        n[i] = parts[i + 1].trimmed().toDouble(&ok);
    // Page "1" has become index 0, and page "0" has become -1, which is refused here. Writing !(n
    // > 0) instead of n <= 0 also refuses a width or height that parses as NaN.
    if (!ok || area.page < 0 || !(n[2] > 0) || !(n[3] > 0))
        usage(QString("--area vuole PAGINA,X,Y,L,A (larghezza e altezza maggiori di zero), non «%1»")
                  .arg(value));
    area.rect = QRectF(n[0], n[1], n[2], n[3]);
    return area;
}

} // namespace

QString redact_help() {
    return "Uso: zelkora-pdf redact IN.pdf (--text TESTO ... | --area PAGINA,X,Y,L,A ...) [--metadata] -o "
           "OUT.pdf\n\n"
           "Oscura davvero: toglie dal file il testo sotto ogni area (i glifi coperti; il resto della riga "
           "resta al suo posto), annerisce i pixel coperti delle immagini, toglie annotazioni e campi del "
           "modulo che vi stanno sotto e disegna un riquadro nero. Il file è riscritto per intero. Se un "
           "testo non è in nessuna pagina esce con stato 1 e non scrive nulla.\n\n"
           "Opzioni:\n"
           "  --text TESTO          ogni punto del testo, senza badare a maiuscole e accenti (anche più "
           "volte)\n"
           "  --area PAGINA,X,Y,L,A un'area in punti dall'angolo in alto a sinistra della pagina come si\n"
           "                        vede (anche più volte)\n"
           "  --metadata            toglie anche i metadati del documento (titolo, autore, XMP)\n"
           "  -o OUT.pdf            il file da scrivere\n\n"
           "Password: --password-file FILE, oppure la variabile ZELKORA_PASSWORD, oppure richiesta sul "
           "terminale.\n";
}

int redact(const QStringList& words) {
    // --text and --area may be given many times: each is taken out before the other options are read.
    ops::RedactOptions options;
    QStringList rest;
    for (int i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        // The "--" itself is passed on with everything after it, so that parse_arguments also sees
        // where the options end and a later "--text" stays an ordinary argument.
        if (word == QLatin1String("--")) {
            rest << words.mid(i);
            break;
        }
        const bool text = word == QLatin1String("--text"), area = word == QLatin1String("--area");
        QString value;
        if (text || area) {
            if (i + 1 >= words.size())
                usage(QString("%1 vuole un valore").arg(word));
            // The next word is taken as the value whatever it looks like, and skipped by the loop:
            // "--text --" searches for two dashes and does not end the options.
            value = words[++i];
        } else if (word.startsWith(QLatin1String("--text=")) || word.startsWith(QLatin1String("--area="))) {
            // "--text=" and "--area=" are both 7 characters long, so one cut serves both;
            // "--text=a=b" gives "a=b".
            value = word.mid(7);
        } else {
            rest << word;
            continue;
        }
        if (text || word.startsWith(QLatin1String("--text="))) {
            if (value.isEmpty())
                usage("--text vuole un testo non vuoto");
            options.texts << value;
        } else {
            options.areas.push_back(area_of(value));
        }
    }
    const Arguments args =
        parse_arguments(rest, {{"-o", true}, {"--metadata", false}, {"--password-file", true}});
    expect_positional(args, 1, "il PDF da oscurare");
    const QString target = args.required("-o");
    if (options.texts.isEmpty() && options.areas.empty())
        usage("manca almeno un --text TESTO o un --area PAGINA,X,Y,L,A");
    options.metadata = args.has("--metadata");
    engine::Secret used;
    engine::Document doc = open_unlocked(args.positional[0], document_password(args), &used);
    // Pages are indices from 0 here: with 3 pages, "--area 3,..." is index 2 and passes, while 4
    // is index 3 and is refused.
    for (const ops::RedactionArea& area : options.areas)
        if (area.page >= doc.page_count())
            usage(QString("--area: il documento ha %1 pagine").arg(doc.page_count()));
    ProgressLine line("Pagina");
    const engine::WorkProgress progress = line.work();
    ops::write_redaction(doc, args.positional[0], used, options, target, progress);
    return 0;
}
