/*
 * Turns the words of the page-layout commands and of two ways of splitting a PDF into option
 * structs, and hands these with an opened document to the functions of ops that write the result.
 * Each command checks the words it can judge alone first, then opens and unlocks the source, then
 * makes the checks that need the document, and only then starts the progress line and the writing.
 * Wrong words end in usage(), while a folder that is missing or already holds the parts ends in
 * engine::Error. layout_subcommands() lists four of the commands with their help; the two splits
 * have no row there and are declared in the header for their caller.
 */
#include "cli/layout_commands.h"

#include "cli/arguments.h"
#include "cli/command_parts.h"
#include "cli/passwords.h"
#include "cli/progress_line.h"
#include "cli/skip_existing.h"
#include "engine/document.h"
#include "ops/bookmark_split.h"
#include "ops/crop.h"
#include "ops/nup.h"
#include "ops/output_names.h"
#include "ops/page_numbers.h"
#include "ops/page_selection.h"
#include "ops/size_split.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

namespace {

QString help(const QString& usage_line, const QString& what, const QString& options) {
    return help_text(usage_line, what, options, true);
}

// --pages names at least one page the document has.
void require_pages(const QString& pages, const engine::Document& doc) {
    // A selection that cannot be parsed and one that parses to no page are separate cases, each
    // with its own message. Both need the page count, so callers come here only once the document
    // is open.
    try {
        if (ops::parse_pages(pages, doc.page_count()).empty())
            usage(QString("--pages non indica nessuna pagina del documento (che ne ha %1)")
                      .arg(doc.page_count()));
    } catch (const PageSelectionError& e) {
        usage(QString("--pages: %1").arg(QString::fromUtf8(e.what())));
    }
}

// The four margins of "--margins TOP,RIGHT,BOTTOM,LEFT", in millimetres.
void read_margins(const QString& value, CropOptions& options) {
    // split() keeps empty parts, so "10,,10,10" still gives four and fails at the number, while
    // "10,10,10" fails at the count.
    const QStringList parts = value.split(',');
    bool ok = parts.size() == 4;
    double numbers[4] = {};
    for (int i = 0; ok && i < 4; ++i)
        numbers[i] = parts[i].trimmed().toDouble(&ok);
    if (!ok)
        usage(QString("--margins vuole ALTO,DESTRA,BASSO,SINISTRA in millimetri, non «%1»").arg(value));
    // The order is that of the option's words, clockwise from the top: "10,5,20,0" gives top 10,
    // right 5, bottom 20 and left 0.
    options.top = numbers[0];
    options.right = numbers[1];
    options.bottom = numbers[2];
    options.left = numbers[3];
    // The loop above proves only that these are four numbers; whether their values are acceptable
    // is decided here, an empty string meaning no objection.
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
    expect_positional(args, 1, "il PDF da ritagliare");
    const QString target = args.required("-o");
    CropOptions options;
    // --content and --margins may be given together, and at least one must be. With --content
    // alone the margins keep the values CropOptions starts with, and read_margins() with its
    // checks is not run.
    options.to_content = args.has("--content");
    if (args.has("--margins"))
        read_margins(args.value("--margins"), options);
    else if (!options.to_content)
        usage("manca --margins (oppure --content)");
    // The default is a selection word like one the user could type, so it goes through the same
    // parsing in require_pages().
    options.pages = args.value("--pages", "tutte");
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    require_pages(options.pages, doc);
    ProgressLine line("Pagina");
    const engine::WorkProgress progress = line.work();
    ops::write_crop(doc, options, target, progress);
    return 0;
}

// The one PDF a subcommand reads, opened and unlocked.
engine::Document opened_source(const Arguments& args, const QString& what) {
    // The count is checked first, so a missing or extra path ends the command before the password
    // is looked for.
    expect_positional(args, 1, what);
    return open_unlocked(args.positional[0], document_password(args));
}

// The sheet of --sheet, A4 when not given.
QString sheet_of(const Arguments& args) {
    // Upper and lower case are equal here, but the result is the spelling of SHEET_NAMES: "a3"
    // comes back as "A3", so later code sees only the listed names.
    const QString sheet = args.value("--sheet", "A4");
    for (const char* name : NupOptions::SHEET_NAMES)
        if (sheet.compare(name, Qt::CaseInsensitive) == 0)
            return name;
    // No return follows because usage() does not come back; it leaves by throwing UsageError.
    usage(QString("--sheet vuole A4, A3 o Letter, non «%1»").arg(sheet));
}

int nup(const QStringList& words) {
    const Arguments args = parse_arguments(words, {{"-o", true},
                                                   {"--per-sheet", true},
                                                   {"--sheet", true},
                                                   {"--order", true},
                                                   {"--password-file", true}});
    const QString target = args.required("-o");
    NupOptions options;
    const QString count = args.required("--per-sheet");
    // Zero marks "no match yet" in place of the struct's own default; without it a wrong count
    // would pass unnoticed as that default.
    options.per_sheet = 0;
    // The comparison is of text, not of values: "4" matches, "04" or "+4" does not.
    for (int allowed : NupOptions::PER_SHEET)
        if (count == QString::number(allowed))
            options.per_sheet = allowed;
    if (options.per_sheet == 0)
        usage(QString("--per-sheet vuole 2, 4, 6, 8, 9 o 16, non «%1»").arg(count));
    options.sheet = sheet_of(args);
    // Only the second word changes options.order. The first, given or by default, leaves the value
    // NupOptions starts with, which must therefore stay the one for rows.
    const QString order = args.value("--order", NupOptions::ORDER_WORDS[0]);
    if (order == NupOptions::ORDER_WORDS[1])
        options.order = NupOrder::Columns;
    else if (order != NupOptions::ORDER_WORDS[0])
        usage(QString("--order vuole rows o columns, non «%1»").arg(order));
    engine::Document doc = opened_source(args, "il PDF da impaginare");
    ProgressLine line("Foglio");
    const engine::WorkProgress progress = line.work();
    ops::write_nup(doc, options, target, progress);
    return 0;
}

int booklet(const QStringList& words) {
    const Arguments args =
        parse_arguments(words, {{"-o", true}, {"--sheet", true}, {"--password-file", true}});
    const QString target = args.required("-o");
    // sheet_of() runs before the source is opened, so a wrong sheet name is reported without
    // asking for a password.
    const BookletOptions options{sheet_of(args)};
    engine::Document doc = opened_source(args, "il PDF da impaginare");
    ProgressLine line("Facciata");
    const engine::WorkProgress progress = line.work();
    ops::write_booklet(doc, options, target, progress);
    return 0;
}

int number(const QStringList& words) {
    const Arguments args = parse_arguments(words, {{"-o", true},
                                                   {"--format", true},
                                                   {"--start", true},
                                                   {"--position", true},
                                                   {"--size", true},
                                                   {"--pages", true},
                                                   {"--password-file", true}});
    const QString target = args.required("-o");
    PageNumberOptions options;
    // The defaults of format, start and size are those PageNumberOptions starts with, passed as
    // the fallback; changing them there changes the command too, but not its help text.
    options.format = args.value("--format", options.format);
    options.start =
        args.number("--start", options.start, PageNumberOptions::START_LOW, PageNumberOptions::START_HIGH);
    options.size =
        args.number("--size", options.size, PageNumberOptions::SIZE_LOW, PageNumberOptions::SIZE_HIGH);
    const QString position = args.value("--position", PageNumberOptions::POSITION_WORDS[0]);
    // The search goes through the whole list even after a match, because the same loop gathers the
    // words for the error message.
    int found = -1;
    QStringList positions;
    for (size_t i = 0; i < PageNumberOptions::POSITION_WORDS.size(); ++i) {
        positions << PageNumberOptions::POSITION_WORDS[i];
        if (position == PageNumberOptions::POSITION_WORDS[i])
            found = int(i);
    }
    if (found < 0)
        usage(QString("--position vuole %1, non «%2»").arg(positions.join(", "), position));
    // The index of the word becomes the enumerator: a match at index 2 gives NumberPosition(2).
    // POSITION_WORDS and NumberPosition must keep the same order, or numbers would land in another
    // place with no error.
    options.position = NumberPosition(found);
    // This runs before options.pages is set, so it judges the other options; the selection is left
    // to require_pages(), which needs the document.
    const QString problem = ops::page_number_options_problem(options);
    if (!problem.isEmpty())
        usage(problem);
    options.pages = args.value("--pages", "tutte");
    engine::Document doc = opened_source(args, "il PDF da numerare");
    require_pages(options.pages, doc);
    ProgressLine line("Pagina");
    const engine::WorkProgress progress = line.work();
    ops::write_page_numbers(doc, options, target, progress);
    return 0;
}

} // namespace

// The names of the parts come from the bookmarks, so the document has to be opened before the
// folder can be searched for files of the same names.
int split_by_bookmarks(const QStringList& words) {
    const Arguments args = parse_arguments(words, {{"-d", true},
                                                   {"--by-bookmarks", false},
                                                   {"--level", true},
                                                   {"--overwrite", false},
                                                   {"--password-file", true}});
    const QString folder = args.required("-d");
    const int level = args.number("--level", 1, 1, 100);
    // The folder is not created here. The words are well formed, so this is a failure of the
    // operation and not a usage error.
    if (!QFileInfo(folder).isDir())
        throw engine::Error(QString("la cartella %1 non esiste").arg(folder).toStdString());
    // Passed by address to open_unlocked() and then on to write_parts(), so that the writing has
    // the password the source was opened with.
    engine::Secret used;
    expect_positional(args, 1, "il PDF da dividere");
    const engine::Document doc = open_unlocked(args.positional[0], document_password(args), &used);
    const std::vector<SplitPart> parts = ops::bookmark_parts(doc, level);
    QStringList names;
    for (const SplitPart& part : parts)
        names << part.name;
    // Must come before the check of taken names. If it returns, --skip-existing also lets that
    // check pass, and write_parts() is given all the parts, not only those still lacking.
    skip_if_all_complete(args, folder, names);
    // With three parts of which two names are in the folder, and neither option given, the error
    // says 2 and nothing is written.
    const int taken = ops::names_taken(folder, names);
    if (taken > 0 && !args.has("--overwrite") && !args.has("--skip-existing"))
        throw engine::Error(
            QString("la cartella %1 contiene già %2 file con gli stessi nomi; --overwrite per sostituirli")
                .arg(folder)
                .arg(taken)
                .toStdString());
    ProgressLine line("File");
    const engine::WorkProgress progress = line.work();
    ops::write_parts(doc, parts, folder, used, progress);
    return 0;
}

int split_by_size(const QStringList& words) {
    const Arguments args = parse_arguments(
        words, {{"-d", true}, {"--max-size", true}, {"--overwrite", false}, {"--password-file", true}});
    const QString folder = args.required("-d");
    const QString given = args.required("--max-size");
    // A negative result means the text could not be read as a size.
    const qint64 most = ops::size_in_bytes(given);
    if (most < 0)
        usage(QString("--max-size vuole una dimensione come 10MB, 500KB o 1GB, non «%1»").arg(given));
    if (!QFileInfo(folder).isDir())
        throw engine::Error(QString("la cartella %1 non esiste").arg(folder).toStdString());
    expect_positional(args, 1, "il PDF da dividere");
    // The parts' names are known only once they are written: any part file of a run before counts.
    const QStringList earlier = QDir(folder).entryList({"parte_*.pdf"}, QDir::Files);
    // With --skip-existing the parts there count as done when every one is complete: a run's parts
    // take their names all together, or none.
    skip_if_all_complete(args, folder, earlier);
    // Any match of the pattern counts, even one this run would not write: a parte_9.pdf left by a
    // longer run stops a run that would make three parts. Since no part names are needed, this is
    // settled before the source is opened.
    if (!earlier.isEmpty() && !args.has("--overwrite") && !args.has("--skip-existing"))
        throw engine::Error(
            QString("la cartella %1 contiene già %2 file parte_N.pdf; --overwrite per sostituirli")
                .arg(folder)
                .arg(earlier.size())
                .toStdString());
    engine::Secret used;
    const engine::Document doc = open_unlocked(args.positional[0], document_password(args), &used);
    ProgressLine line("Pagina");
    const engine::WorkProgress progress = line.work();
    const ops::SizedParts result = ops::split_by_size(doc, most, folder, used, progress);
    QTextStream out(stdout);
    // oversized holds indexes into result.parts. A page cannot be divided further, so a part over
    // the limit is reported on standard output and the status remains 0.
    for (int index : result.oversized) {
        const SplitPart& part = result.parts[size_t(index)];
        // part.first counts from zero, so a value of 4 is shown as page 5; the limit is repeated
        // as the user typed it.
        out << QString("%1: la pagina %2 da sola supera %3\n").arg(part.name).arg(part.first + 1).arg(given);
    }
    return 0;
}

// Each row gives name, summary, help and run, in the order of Subcommand's fields. The rest keep
// their defaults: no helper program, and writes true, as these commands all write a file.
std::vector<Subcommand> layout_subcommands() {
    return {
        {"crop", "ritaglia le pagine",
         [] {
             // The limits of 0 and 500 are plain text here, while the check is in
             // ops::crop_options_problem(); a change to one needs the other.
             return help(
                 "crop IN.pdf --margins ALTO,DESTRA,BASSO,SINISTRA [--content] [--pages SELEZIONE] -o "
                 "OUT.pdf",
                 "Toglie i margini, in millimetri, da ogni lato delle pagine scelte come si vedono (la loro "
                 "rotazione compresa). Con --content ritaglia attorno a ciò che ogni pagina disegna, "
                 "lasciando i "
                 "margini dati (predefinito nessuno); una pagina vuota resta com'è.",
                 "  --margins A,D,B,S     i margini in millimetri, da 0 a 500\n"
                 "  --content             ritaglia ai margini del contenuto\n"
                 "  --pages SELEZIONE     le pagine (predefinito: tutte)\n"
                 "  -o OUT.pdf            il file da scrivere\n");
         },
         crop},
        {"nup", "mette più pagine su ogni foglio",
         [] {
             // The counts and sheet names are written out here and again in the error messages of
             // nup() and sheet_of(), so a new entry in PER_SHEET or SHEET_NAMES has to be added in
             // each place.
             return help(
                 "nup IN.pdf --per-sheet 2|4|6|8|9|16 [--sheet A4|A3|Letter] [--order rows|columns] -o "
                 "OUT.pdf",
                 "Disegna le pagine, ridotte, su nuovi fogli: 2 per foglio affiancate, 4 in 2 × 2, 6 in 3 × "
                 "2, 8 "
                 "in 4 × 2 (questi tre su fogli orizzontali), 9 in 3 × 3, 16 in 4 × 4. I collegamenti delle "
                 "pagine restano dove cadono.",
                 "  --per-sheet N         le pagine per foglio\n"
                 "  --sheet FOGLIO        A4, A3 o Letter (predefinito A4)\n"
                 "  --order ORDINE        rows: per righe (predefinito); columns: per colonne\n"
                 "  -o OUT.pdf            il file da scrivere\n");
         },
         nup},
        {"booklet", "impagina un libretto da piegare",
         [] {
             return help(
                 "booklet IN.pdf [--sheet A4|A3|Letter] -o OUT.pdf",
                 "Due pagine per facciata su fogli orizzontali, nell'ordine di un libretto piegato a metà e "
                 "cucito al centro; pagine bianche in fondo fino a un multiplo di 4 (8 pagine: 8|1, 2|7, "
                 "6|3, "
                 "4|5).",
                 "  --sheet FOGLIO        A4, A3 o Letter (predefinito A4)\n"
                 "  -o OUT.pdf            il file da scrivere\n");
         },
         booklet},
        {"number", "scrive i numeri di pagina",
         [] {
             // The positions, the sizes from 6 to 72 and the defaults are literal text, to be kept
             // in step with PageNumberOptions by hand.
             return help(
                 "number IN.pdf [--format \"{n}\"] [--start 1] [--position "
                 "basso-centro|basso-destra|basso-sinistra|"
                 "alto-centro|alto-destra|alto-sinistra] [--size 10] [--pages SELEZIONE] -o OUT.pdf",
                 "Scrive su ogni pagina scelta una riga di testo vero (si cerca e si copia): {n} è il numero "
                 "della "
                 "pagina, {N} l'ultimo numero, {n:06} il numero su sei cifre per la numerazione Bates. I "
                 "numeri "
                 "contano le pagine scelte, dal primo dato.",
                 "  --format TESTO        il testo (predefinito {n})\n"
                 "  --start N             il numero della prima pagina scelta (predefinito 1)\n"
                 "  --position POSIZIONE  dove, dai bordi della pagina come si vede (predefinito "
                 "basso-centro)\n"
                 "  --size PUNTI          da 6 a 72 (predefinito 10)\n"
                 "  --pages SELEZIONE     le pagine (predefinito: tutte)\n"
                 "  -o OUT.pdf            il file da scrivere\n");
         },
         number},
    };
}
