/*
 * Implements the PDF subcommands and the table that lists them. Each handler parses its words,
 * checks everything the command line alone can tell, opens and unlocks the document, and then
 * hands the work to the engine or ops layer, often with a progress line. The return value is the
 * exit status; failures leave as exceptions, so a handler that returns 0 has finished. Page
 * selections are 0-based inside and 1-based in names and messages. Results for the terminal go
 * through one shared stream, which the handlers flush before they return. subcommands() joins
 * these entries with those from other modules.
 */
#include "cli/commands.h"

#include "cli/arguments.h"
#include "cli/command_parts.h"
#include "cli/helper_programs.h"
#include "cli/layout_commands.h"
#include "cli/passwords.h"
#include "cli/progress_line.h"
#include "cli/property_commands.h"
#include "cli/redact_command.h"
#include "cli/shrink_command.h"
#include "engine/document.h"
#include "engine/document_info.h"
#include "engine/encryption_name.h"
#include "engine/error.h"
#include "engine/error_details.h"
#include "engine/file_facts.h"
#include "engine/outline.h"
#include "engine/owner_rights.h"
#include "engine/page_rotation.h"
#include "engine/page_writer.h"
#include "engine/text_search.h"
#include "ops/compress.h"
#include "ops/form_fill.h"
#include "ops/kept_protection.h"
#include "ops/merge.h"
#include "ops/output_names.h"
#include "ops/page_files.h"
#include "ops/page_selection.h"
#include "ops/protect.h"
#include "ops/rotation.h"
#include "ops/split.h"
#include "ops/watermark.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <list>
#include <optional>

namespace {

// One stream for the whole process. It buffers on its own above stdout, so a handler that prints
// has to flush it before returning its status.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// The 0-based pages `selection` names in a document of `total` pages, in the order written and
// with repeats. A page the document does not have is a usage error that names it: a batch that
// asked for pages 2-9 of a 3-page file must not write two pages as if that were all.
std::vector<int> page_sequence_of(const QString& selection, int total) {
    // Two kinds of bad selection end as the same usage error: one the parser rejects, and one that
    // parses but names no page. The UsageError thrown inside the block is not a
    // PageSelectionError, so it passes the handler unchanged.
    try {
        std::vector<int> pages = ops::page_sequence(selection, total);
        if (pages.empty())
            usage(QString("--pages non indica nessuna pagina del documento (che ne ha %1)").arg(total));
        return pages;
    } catch (const PageSelectionError& e) {
        // The message is UTF-8 bytes and needs fromUtf8 to keep its accented letters.
        usage(QString("--pages: %1").arg(QString::fromUtf8(e.what())));
    }
}

// The same pages ascending and each once, for the work that treats a set of pages.
std::vector<int> selected_pages(const QString& selection, int total) {
    std::vector<int> pages = page_sequence_of(selection, total);
    // unique drops only neighbouring repeats, so the sort has to come first. "3,1,3" arrives as 2,
    // 0, 2, is sorted to 0, 2, 2 and leaves as 0, 2.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

// The watermark's positions as the command line takes them: the dialog's names in lower case.
QStringList position_words() {
    // The order of POSITION_NAMES is kept, because watermark uses a word's index as the value of
    // the enumeration; sorting or filtering here would make it pick another position.
    QStringList words;
    for (const char* name : WatermarkOptions::POSITION_NAMES)
        words << QString(name).toLower();
    return words;
}

// "a, b o c".
QString in_words(const QStringList& words) {
    // The last word is joined with "o" and the others with commas. A single word comes back alone
    // and an empty list gives an empty text, so last() is never called on an empty list.
    return words.size() < 2 ? words.join(QString())
                            : words.mid(0, words.size() - 1).join(", ") + " o " + words.last();
}

// The order of the arguments matters twice: it is the order of the sources in the result, and it
// decides which protected file lends its protection.
int merge(const QStringList& words) {
    const Arguments args = parse_arguments(
        words, with_password({{"-o", true}, {"--no-protect", false}, {"--bookmarks-per-file", false}}));
    const QString target = args.required("-o");
    // Counts arguments, not distinct files, so the same PDF given twice is accepted.
    if (args.positional.size() < 2)
        usage("l'unione vuole almeno due PDF");
    // Read once and offered to every source, since the command line has a single --password-file.
    const std::optional<engine::Secret> supplied = document_password(args);
    // Every source is opened, and unlocked, before anything is written. The result keeps the
    // protection of the first protected source, as the window offers, unless told not to: pages
    // of a protected file never come out in clear without a word.
    std::list<engine::Document> opened;
    // These point into `opened`, which is a list because its elements stay where they are as it
    // grows. In a vector, a later push_back could move the documents and leave the pointers
    // dangling.
    QList<const engine::Document*> sources;
    std::optional<engine::Encryption> protection;
    for (const QString& path : args.positional) {
        // Declared inside the loop so that the protection below is worked out with the secret
        // belonging to this very file, not one left over from an earlier source.
        engine::Secret used;
        opened.push_back(open_unlocked(path, supplied, &used));
        sources << &opened.back();
        // The test on `protection` makes the first protected source win. With a plain a.pdf
        // followed by protected b.pdf and c.pdf, the result takes b.pdf's protection; with
        // --no-protect it stays empty.
        if (!protection && !args.has("--no-protect") && ops::is_protected(opened.back()))
            protection = ops::kept_encryption(opened.back(), used);
    }
    ProgressLine line("Pagina");
    // Stays empty without --bookmarks-per-file; otherwise it has one title per source, in the same
    // order. completeBaseName cuts only the last suffix, so "report.v2.pdf" becomes "report.v2".
    QStringList titles;
    if (args.has("--bookmarks-per-file"))
        for (const QString& path : args.positional)
            titles << QFileInfo(path).completeBaseName();
    ops::merge_documents(sources, titles, target, protection, line.work());
    return 0;
}

// Pages of `source` as one new file, protected as the source is.
void write_pages(const engine::Document& source, const std::vector<int>& pages, const QString& target,
                 const engine::Secret& password) {
    // All in one call, so a link from one of them to another leads to its copy.
    engine::PageWriter writer;
    writer.add_page_list(source, pages);
    // The password that opened the source is passed along because the new file's protection is
    // derived from the source's.
    writer.write(target, ops::keeping_protection(source, password, PAGE_FILE_OPTIONS));
}

// Uses page_sequence_of rather than selected_pages, because order and repeats are part of the
// request: "3,1,3" writes three pages, the third, the first and the third again.
int extract(const QStringList& words) {
    const Arguments args = parse_arguments(words, with_password({{"-o", true}, {"--pages", true}}));
    expect_positional(args, 1, "il PDF da cui estrarre");
    const QString target = args.required("-o");
    const QString selection = args.required("--pages");
    // Filled while the document is opened and needed again by write_pages, so it has to outlive
    // the call to open_unlocked.
    engine::Secret used;
    const engine::Document doc = open_unlocked(args.positional[0], document_password(args), &used);
    write_pages(doc, page_sequence_of(selection, doc.page_count()), target, used);
    return 0;
}

// Front door for three ways of splitting. The two variants are recognised from the raw words and
// get them unparsed, because the option list below has neither --by-bookmarks nor --max-size and
// would report them as unknown.
int split(const QStringList& words) {
    if (words.contains("--by-bookmarks"))
        return split_by_bookmarks(words);
    // A prefix test, so that both "--max-size 10MB" and "--max-size=10MB" are recognised. The
    // bookmark form is tested earlier and wins when both are present.
    if (std::any_of(words.begin(), words.end(), [](const QString& w) { return w.startsWith("--max-size"); }))
        return split_by_size(words);
    const Arguments args =
        parse_arguments(words, with_password({{"-d", true}, {"--pages", true}, {"--overwrite", false}}));
    expect_positional(args, 1, "il PDF da dividere");
    const QString folder = args.required("-d");
    // The folder is not created here: it must already exist, and this is checked before the
    // document is opened and a password perhaps asked for.
    if (!QFileInfo(folder).isDir())
        throw engine::Error(QString("la cartella %1 non esiste").arg(folder).toStdString());
    engine::Secret used;
    const engine::Document doc = open_unlocked(args.positional[0], document_password(args), &used);
    // Each page appears once here. A repeated page would ask for the same file name twice, since
    // the name depends on the page number alone.
    const std::vector<int> pages = selected_pages(args.value("--pages", "tutte"), doc.page_count());
    QStringList names;
    // Pages count from 0 and file names from 1, so index 0 gets the name for page 1.
    for (int page : pages)
        names << ops::page_file_name(page + 1);
    // Has to run before split_pages writes anything. The names must be built as the split builds
    // them, or existing files would go unnoticed.
    refuse_replacing(folder, names, args);
    ProgressLine line("File");
    // One split for every range, so that the files of all of them take their names together.
    ops::split_pages(doc, pages, folder, used, line.work());
    return 0;
}

// Checks the angle and the selection itself, then passes the selection on as text, so that
// ops::write_rotation receives the user's own wording in RotationOptions.
int rotate(const QStringList& words) {
    const Arguments args =
        parse_arguments(words, with_password({{"-o", true}, {"--angle", true}, {"--pages", true}}));
    expect_positional(args, 1, "il PDF da ruotare");
    const QString target = args.required("-o");
    const QString angle = args.required("--angle");
    // Compared as text, so "090" and "-90" are refused and the toInt further down cannot fail.
    if (angle != "90" && angle != "180" && angle != "270")
        usage(QString("--angle vuole 90, 180 o 270, non «%1»").arg(angle));
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    const QString pages = args.value("--pages", "tutte");
    // Called for its exceptions alone; the resulting pages are dropped. It needs the page count,
    // so it can only run once the document is open.
    selected_pages(pages, doc.page_count()); // a malformed selection is a usage error
    ProgressLine line("Pagina");
    ops::write_rotation(doc, RotationOptions{angle.toInt(), pages}, target, line.work());
    return 0;
}

// Starts from the defaults of WatermarkOptions and overwrites what the command line gives, so a
// new default there reaches this command and its help without a change here.
int watermark(const QStringList& words) {
    const Arguments args = parse_arguments(words, with_password({{"-o", true},
                                                                 {"--text", true},
                                                                 {"--size", true},
                                                                 {"--opacity", true},
                                                                 {"--angle", true},
                                                                 {"--position", true}}));
    expect_positional(args, 1, "il PDF da filigranare");
    const QString target = args.required("-o");
    WatermarkOptions options;
    // The one setting without a default: leaving out --text is a usage error, while the others
    // fall back to the values already in `options`.
    options.text = args.required("--text");
    // The limits of the window's own dialog.
    options.size =
        args.number("--size", options.size, WatermarkOptions::SIZE_LOW, WatermarkOptions::SIZE_HIGH);
    options.opacity = args.number("--opacity", options.opacity, WatermarkOptions::OPACITY_LOW,
                                  WatermarkOptions::OPACITY_HIGH);
    // A negative angle needs no special form: the word after --angle is taken as its value even
    // when it starts with a dash.
    options.angle =
        args.number("--angle", options.angle, WatermarkOptions::ANGLE_LOW, WatermarkOptions::ANGLE_HIGH);
    const QStringList positions = position_words();
    // The default position goes through its word as well, so given and default values share the
    // check and the conversion below.
    const QString position = args.value("--position", positions.value(int(options.position)));
    if (!positions.contains(position))
        usage(QString("--position vuole %1, non «%2»").arg(in_words(positions), position));
    // The word's index becomes the enumeration value. The check above guarantees that indexOf
    // finds it; otherwise -1 would be cast.
    options.position = WatermarkPosition(positions.indexOf(position));
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    ProgressLine line("Pagina");
    ops::write_watermark(doc, options, target, line.work());
    return 0;
}

// Without --level the document goes to ops::compress_document, with it to compress_at_level. Both
// also get the path of the source, not just the opened document.
int compress(const QStringList& words) {
    const Arguments args = parse_arguments(words, with_password({{"-o", true}, {"--level", true}}));
    expect_positional(args, 1, "il PDF da comprimere");
    const QString target = args.required("-o");
    // The level is checked before the document is opened, so a misspelt word fails without asking
    // for a password first.
    if (args.has("--level"))
        check_level_word(args.value("--level"));
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    if (args.has("--level"))
        compress_at_level(doc, args.positional[0], target, args.value("--level"));
    else
        ops::compress_document(doc, args.positional[0], target);
    return 0;
}

// Sets an opening password, or hands the parsed arguments to protect_with_permissions when they
// ask for permissions. In that case nothing below the branch runs, including the prompts for a new
// password.
int protect(const QStringList& words) {
    const Arguments args =
        parse_arguments(words, with_password(QList<OptionSpec>{{"-o", true}, {"--new-password-file", true}} +
                                             permission_options()));
    expect_positional(args, 1, "il PDF da proteggere");
    if (asks_permissions(args))
        return protect_with_permissions(args);
    const QString target = args.required("-o");
    // Opened before the new password is looked for, so a file that cannot be opened ends the
    // command before anybody types a new password twice.
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    // Without --new-password-file the first argument is an empty string. An empty optional as the
    // result means no password was supplied, and the terminal is asked.
    std::optional<engine::Secret> fresh =
        supplied_password(args.value("--new-password-file"), "ZELKORA_NEW_PASSWORD");
    if (!fresh) {
        fresh = ask_on_terminal("Nuova password di apertura: ");
        const std::optional<engine::Secret> again = ask_on_terminal("Ripeti la nuova password: ");
        // Either prompt may come back without an answer. That counts as a missing option and not
        // as a mismatch, so the message names the other ways to supply the password.
        if (!fresh || !again)
            usage("manca la nuova password: --new-password-file FILE, oppure la variabile "
                  "ZELKORA_NEW_PASSWORD");
        // Typed passwords alone are compared, since what is typed cannot be seen; one that was
        // supplied is taken as it is.
        if (!fresh->same_as(*again))
            throw engine::Error("le due password non coincidono");
    }
    // Stands after both routes, so an empty password is refused whether it was supplied or typed
    // twice.
    if (fresh->empty())
        usage("la nuova password è vuota");
    ops::protect_document(doc, *fresh, target);
    return 0;
}

// Returns 0 when some page has the text and 1 when none has, printing nothing in the second case.
// Errors in the command line leave as UsageError, other standard exceptions from opening or
// searching as status 2.
int search(const QStringList& words) {
    // The text is never a stream, even "-".
    const Arguments args = parse_arguments(words, with_password({}), 1);
    expect_positional(args, 2, "il PDF o il testo da cercare");
    const QString text = args.positional[1];
    if (text.isEmpty())
        usage("il testo da cercare è vuoto");
    QStringList found;
    // As grep: 1 only says the text is not there, so a file that could not be searched ends with 2.
    try {
        engine::Secret used;
        // A search only reads: the page tree is read without loading every object first.
        const engine::ReadingOnly reading;
        // The guard above has to exist before this call to affect the loading, and it lasts until
        // the end of the block, so it covers the search too.
        const engine::Document doc = open_unlocked(args.positional[0], document_password(args), &used);
        ProgressLine progress("Pagina");
        // The numbers are printed as they are returned, without the +1 that page indexes get
        // elsewhere in this code.
        for (int page : engine::find_text_pages(doc, args.positional[0], used, text, progress.work()))
            found << QString::number(page);
    } catch (const UsageError&) {
        // UsageError is a std::exception too, so it needs its own handler ahead of the general
        // one; without it, a usage error raised while opening would turn into status 2.
        throw;
    } catch (const std::exception& e) {
        throw FailureWithStatus(2, error_details(e));
    }
    if (found.isEmpty())
        return 1;
    out() << found.join(' ') << '\n';
    out().flush();
    return 0;
}

// Whole values get no decimals and the rest exactly one, with the Italian comma: 595 gives "595"
// and 841.89 gives "841,9". The test looks at the value before rounding, so 595.96 gives "596,0".
QString points(double value) {
    return QLocale(QLocale::Italian, QLocale::Italy).toString(value, 'f', value == std::round(value) ? 0 : 1);
}

// A field's line: name, kind, value and choices, tab-separated; tabs and line ends inside a field's
// own text become spaces, so each field stays one line of four columns.
QString field_line(const engine::FormField& field) {
    // Applied to each text separately, before the joins: flattening the finished line would also
    // remove the tabs that separate the columns.
    const auto flat = [](QString text) {
        text.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
        return text;
    };
    QStringList choices;
    for (const QString& choice : field.choices)
        choices << flat(choice);
    // A field without choices still gets its last column, empty, so the line has three tabs in any
    // case and can be split blindly.
    return QStringList{flat(field.name), engine::field_kind_word(field.kind), flat(field.value),
                       choices.join('|')}
        .join('\t');
}

// A document without form fields prints nothing and still ends with 0.
int fields(const QStringList& words) {
    const Arguments args = parse_arguments(words, with_password({}));
    expect_positional(args, 1, "il PDF");
    const engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    for (const engine::FormField& field : ops::list_fields(doc))
        out() << field_line(field) << '\n';
    out().flush();
    return 0;
}

// Parses in two passes. parse_arguments keeps a single value per option name, so repeated --field
// options would overwrite one another; they are collected here and the remaining words go on to
// the usual parser.
int fill(const QStringList& words) {
    // --field may be given many times: each is taken out before the other options are read.
    QStringList rest;
    std::vector<std::pair<QString, QString>> values;
    for (int i = 0; i < words.size(); ++i) {
        QString pair;
        if (words[i] == QLatin1String("--")) {
            // The "--" itself goes along with what follows it: parse_arguments needs to see it
            // too, and a later "--field" is then an ordinary argument.
            rest << words.mid(i);
            break;
        }
        if (words[i] == QLatin1String("--field")) {
            if (i + 1 >= words.size())
                usage("--field vuole NOME=VALORE");
            // The next word is taken whatever it looks like, as parse_arguments does for its own
            // options.
            pair = words[++i];
        } else if (words[i].startsWith(QLatin1String("--field="))) {
            // 8 is the length of "--field=", so what remains is the NAME=VALUE pair.
            pair = words[i].mid(8);
        } else {
            rest << words[i];
            continue;
        }
        // Splits at the first "=", so "note=a=b" sets the field "note" to "a=b". Index -1 (no "=")
        // and 0 (no name) are refused, while "note=" is allowed and gives an empty value.
        const qsizetype equals = pair.indexOf('=');
        if (equals <= 0)
            usage(QString("--field vuole NOME=VALORE, non «%1»").arg(pair));
        // Pairs keep the order of the command line, and a field named twice appears twice.
        values.emplace_back(pair.left(equals), pair.mid(equals + 1));
    }
    const Arguments args = parse_arguments(rest, with_password({{"-o", true}, {"--flatten", false}}));
    expect_positional(args, 1, "il PDF da compilare");
    const QString target = args.required("-o");
    // --flatten is work enough on its own, so it is accepted without a single --field.
    if (values.empty() && !args.has("--flatten"))
        usage("manca almeno un --field NOME=VALORE (oppure --flatten)");
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    ops::fill_form(doc, values, args.has("--flatten"), target);
    return 0;
}

// The document as one JSON object, for scripts: keys in English, described in the manual page.
QJsonObject info_object(const engine::Document& doc, const std::vector<QRectF>& bounds) {
    // Takes page sizes from `bounds`, which the caller has already read, and the rest from the
    // document. The page count comes from `bounds` as well, so it always agrees with the length of
    // "pages".
    const engine::DocumentFacts facts = engine::document_facts(doc);
    QJsonArray pages;
    for (size_t i = 0; i < bounds.size(); ++i)
        pages.append(QJsonObject{{"number", int(i) + 1},
                                 {"width", bounds[i].width()},
                                 {"height", bounds[i].height()},
                                 {"rotation", engine::page_rotation(doc, int(i))}});
    QJsonArray permissions;
    const int flags = engine::permission_flags(doc);
    // A permission may cover several bits and is listed only when all of them are set: a mask of 6
    // against flags of 4 gives 4, not 6, and is left out.
    for (const engine::PermissionName& name : engine::permission_names())
        if ((flags & name.flags) == name.flags)
            permissions.append(QString::fromLatin1(name.word));
    // A missing or unreadable date is null rather than an empty string, so a script can tell it
    // from a real value.
    const auto iso = [](const QDateTime& time) {
        return time.isValid() ? QJsonValue(time.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
    };
    const QString encryption = engine::encryption_name(doc);
    // Stays false when reading throws: a damaged outline must not cost the user all the other
    // facts.
    bool outline = false;
    try {
        outline = !engine::read_outline(doc).entries.empty();
    } catch (const engine::Error&) {
        // An outline that cannot be read is none the user could follow.
    }
    // QJsonObject keeps its keys sorted, so the order written here is not the order of the output.
    // Scripts depend on the key names, which the help of info lists too.
    return QJsonObject{
        {"page_count", int(bounds.size())},
        {"pages", pages},
        {"version", facts.version},
        {"encryption", encryption.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(encryption)},
        {"permissions", permissions},
        {"title", facts.info.title},
        {"author", facts.info.author},
        {"subject", facts.info.subject},
        {"keywords", facts.info.keywords},
        {"creator", facts.creator},
        {"producer", facts.producer},
        {"created", iso(facts.created)},
        {"modified", iso(facts.modified)},
        {"outline", outline},
        {"form", facts.has_form},
        {"javascript", facts.has_javascript},
        {"attachments", facts.has_attachments},
        {"signatures", facts.is_signed}};
}

// Both forms share the opening and the page sizes. The JSON form prints one compact line and
// returns early, so none of the Italian text mixes with it.
int info(const QStringList& words) {
    const Arguments args = parse_arguments(words, with_password({{"--json", false}}));
    expect_positional(args, 1, "il PDF");
    const engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    const std::vector<QRectF> pages = doc.page_bounds();
    if (args.has("--json")) {
        out() << QJsonDocument(info_object(doc, pages)).toJson(QJsonDocument::Compact) << '\n';
        out().flush();
        return 0;
    }
    out() << "Pagine: " << pages.size() << '\n';
    // Runs of pages of one size on one line each, so a long document stays readable.
    for (size_t first = 0; first < pages.size();) {
        size_t last = first;
        // Each page is compared with the first of the run, not with its neighbour, so tiny
        // differences cannot add up along it. QSizeF compares with a tolerance, which keeps
        // rounding noise from breaking a run.
        while (last + 1 < pages.size() && pages[last + 1].size() == pages[first].size())
            ++last;
        // Two pages of one size and a third of another give "Pagine 1-2" and then "Pagina 3".
        const QString which = first == last ? QString("Pagina %1").arg(first + 1)
                                            : QString("Pagine %1-%2").arg(first + 1).arg(last + 1);
        out() << which << ": " << points(pages[first].width()) << " × " << points(pages[first].height())
              << " pt\n";
        // `last` is at least `first`, so the loop moves on by one page or more each time and ends.
        first = last + 1;
    }
    const QString encryption = engine::encryption_name(doc);
    out() << "Cifratura: " << (encryption.isEmpty() ? QString("nessuna") : encryption) << '\n';
    out().flush();
    return 0;
}

// The watermark's help, its numbers and words those the subcommand takes.
QString watermark_help() {
    // A default-constructed WatermarkOptions supplies the defaults shown, the same ones watermark
    // starts from, so help and behaviour cannot drift apart.
    const WatermarkOptions defaults;
    const QStringList positions = position_words();
    const QString position = positions.value(int(defaults.position));
    // A number option's line: its range and its default.
    const auto range = [](int low, int high, int initial) {
        return QString("da %1 a %2 (predefinito %3)\n").arg(low).arg(high).arg(initial);
    };
    return help_text(
        QString("watermark IN.pdf --text TESTO [--size %1] [--opacity %2] [--angle %3] "
                "[--position %4] -o OUT.pdf")
            .arg(defaults.size)
            .arg(defaults.opacity)
            .arg(defaults.angle)
            .arg(positions.join('|')),
        "Scrive il testo su ogni pagina, in rosso semitrasparente.",
        "  --text TESTO          il testo della filigrana\n"
        "  --size PUNTI          " +
            range(WatermarkOptions::SIZE_LOW, WatermarkOptions::SIZE_HIGH, defaults.size) +
            "  --opacity PERCENTO    " +
            range(WatermarkOptions::OPACITY_LOW, WatermarkOptions::OPACITY_HIGH, defaults.opacity) +
            "  --angle GRADI         " +
            range(WatermarkOptions::ANGLE_LOW, WatermarkOptions::ANGLE_HIGH, defaults.angle) +
            QString("  --position POSIZIONE  %1 (predefinito %2)\n").arg(in_words(positions), position) +
            "  -o OUT.pdf            il file da scrivere\n",
        true);
}

} // namespace

// Builds the table once, on the first call, and returns the same one afterwards, so references to
// its entries stay valid. Each entry written out here pairs a name and a summary with a function
// for the help and one for the work; the help text is put together only when that function is
// called.
const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> own = {
        {"merge", "unisce più PDF in uno",
         [] {
             return help_text(
                 "merge IN.pdf... [--no-protect] [--bookmarks-per-file] -o OUT.pdf",
                 "Unisce i PDF nell'ordine dato, ciascuno dalla prima all'ultima pagina. Se tra i PDF "
                 "ci sono file protetti da password, il PDF unito ha la protezione del primo di essi.",
                 "  --no-protect          scrive il PDF unito senza protezione\n"
                 "  --bookmarks-per-file  un segnalibro per file, col suo nome, e sotto i suoi segnalibri\n"
                 "  -o OUT.pdf            il file da scrivere\n",
                 true);
         },
         merge},
        {"extract", "estrae pagine in un nuovo PDF",
         [] {
             return help_text(
                 "extract IN.pdf --pages 3-5 -o OUT.pdf", "Scrive le pagine scelte in un nuovo PDF.",
                 "  --pages SELEZIONE     le pagine, nell'ordine dato e anche ripetute: tutte oppure\n"
                 "                        es. 3,1 o 1,3,5-8; z è l'ultima, rN la N-esima dalla fine,\n"
                 "                        8-5 va all'indietro, :odd o :even dopo un intervallo ne\n"
                 "                        tiene una sì e una no; una pagina che non c'è è un errore\n"
                 "  -o OUT.pdf            il file da scrivere\n",
                 true);
         },
         extract},
        {"split", "divide un PDF in un file per pagina",
         [] {
             // One entry describes all three forms of split, although two of them are handled by
             // other functions.
             return help_text(
                 "split IN.pdf [--pages 3-5 | --by-bookmarks [--level 1] | --max-size 10MB] -d CARTELLA "
                 "[--overwrite]",
                 "Scrive ogni pagina scelta in un file pagina_N.pdf della cartella; con --by-bookmarks, un "
                 "file per segnalibro del livello dato, col suo nome, dalla sua pagina a quella prima del "
                 "successivo; con --max-size, parti consecutive parte_N.pdf di al più quella dimensione.",
                 "  --pages SELEZIONE     le pagine (predefinito: tutte)\n  -d CARTELLA           dove "
                 "scrivere i file\n"
                 "  --overwrite           sostituisce i file pagina_N.pdf già nella cartella (senza,\n"
                 "                        il comando non scrive nulla se ce n'è qualcuno)\n",
                 true);
         },
         split},
        {"rotate", "ruota le pagine",
         [] {
             return help_text("rotate IN.pdf --angle 90|180|270 [--pages \"1,3,5-8\"] -o OUT.pdf",
                              "Ruota in senso orario le pagine scelte.",
                              "  --angle GRADI         90, 180 o 270\n  --pages SELEZIONE     le pagine "
                              "(predefinito: tutte)\n"
                              "  -o OUT.pdf            il file da scrivere\n",
                              true);
         },
         rotate},
        {"watermark", "scrive una filigrana di testo su ogni pagina", watermark_help, watermark},
        run_elsewhere("stamp"),
        {"compress", "comprime un PDF",
         [] {
             // The resolutions and qualities are plain text here, unlike the numbers in
             // watermark_help, so a change to the levels has to be repeated by hand.
             return help_text(
                 "compress IN.pdf [--level alta|media|bassa] -o OUT.pdf",
                 "Scrive una copia compatta del PDF, mai più grande dell'originale. Con --level riduce "
                 "anche le immagini: alta a 300 dpi (JPEG qualità 90), media a 150 dpi (80), bassa a "
                 "72 dpi (60); testo e grafica restano come sono.",
                 "  --level LIVELLO       alta, media o bassa (senza: nessuna perdita di qualità)\n"
                 "  -o OUT.pdf            il file da scrivere\n",
                 true);
         },
         compress},
        {"protect", "protegge un PDF con una password di apertura",
         [] {
             return help_text(
                 "protect IN.pdf [--owner-password-file FILE] [--allow print,modify,copy,annotate,forms,"
                 "assemble] -o OUT.pdf",
                 "Scrive una copia cifrata con AES-256.",
                 "  --new-password-file FILE  la nuova password (oppure ZELKORA_NEW_PASSWORD, oppure\n"
                 "                        richiesta due volte sul terminale)\n"
                 "  --owner-password-file FILE  una password del proprietario diversa (oppure\n"
                 "                        ZELKORA_OWNER_PASSWORD); la copia si apre allora senza password\n"
                 "                        se non ne viene data una nuova\n"
                 "  --allow PERMESSI      ciò che resta consentito, separato da virgole (senza: solo\n"
                 "                        l'estrazione per l'accessibilità)\n"
                 "  -o OUT.pdf            il file da scrivere\n",
                 true);
         },
         protect},
        run_elsewhere("images-to-pdf"),
        run_elsewhere("pdf-to-images"),
        run_elsewhere("ocr"),
        {"redact", "oscura testi e aree togliendoli dal file", redact_help, redact},
        {"search",
         "cerca un testo nelle pagine",
         [] {
             // The empty options text makes help_text leave out the "Opzioni" heading; the
             // password paragraph still appears.
             return help_text(
                 "search IN.pdf TESTO",
                 "Scrive i numeri delle pagine che contengono il testo, su una riga. Stato d'uscita, "
                 "come per grep: 0 trovato, 1 nessuna pagina lo contiene, 2 errore (anche un file "
                 "che non è un PDF). Un testo che comincia con un trattino va dopo «--».",
                 {}, true);
         },
         search,
         {},
         false},
        {"fields",
         "elenca i campi del modulo",
         [] {
             return help_text(
                 "fields IN.pdf",
                 "Scrive un campo del modulo per riga, in quattro colonne separate da una tabulazione: il "
                 "nome completo, il tipo (text, checkbox, radio, combo, list, signature, button), il "
                 "valore e le scelte possibili separate da | (per checkbox e radio gli stati che li "
                 "accendono).",
                 {}, true);
         },
         fields,
         {},
         false},
        {"fill", "compila i campi del modulo",
         [] {
             return help_text(
                 "fill IN.pdf --field NOME=VALORE... [--flatten] -o OUT.pdf",
                 "Compila i campi nominati: un testo (tagliato alla lunghezza massima del campo), una "
                 "casella o un gruppo di pulsanti di scelta con il nome dello stato da accendere (oppure "
                 "Off), un elenco con uno dei valori che offre. Nessuno script del documento viene "
                 "eseguito. Se un campo o una scelta non esiste, non scrive nulla.",
                 "  --field NOME=VALORE   un campo e il suo valore (anche più volte)\n"
                 "  --flatten             rende campi e annotazioni contenuto della pagina\n"
                 "  -o OUT.pdf            il file da scrivere\n",
                 true);
         },
         fill},
        {"info",
         "descrive un PDF",
         [] {
             // The keys are those info_object writes; a key added or renamed there has to be
             // changed here as well.
             return help_text(
                 "info IN.pdf [--json]", "Scrive il numero di pagine, le loro dimensioni e la cifratura.",
                 "  --json                un solo oggetto JSON: page_count, pages (number, width,\n"
                 "                        height in punti come si vede, rotation), version,\n"
                 "                        encryption (null se in chiaro), permissions, title, author,\n"
                 "                        subject, keywords, creator, producer, created, modified,\n"
                 "                        outline, form, javascript, attachments, signatures\n",
                 true);
         },
         info,
         {},
         false},
    };
    // Built after `own`, which it reads; being static, `own` needs no capture in the lambda.
    static const std::vector<Subcommand> table = [] {
        // The order of the calls is the order of the finished table: the entries above as
        // with_property_commands returns them, then sign and verify, then the layout commands.
        std::vector<Subcommand> all = with_property_commands(own);
        all.push_back(run_elsewhere("sign"));
        all.push_back(run_elsewhere("verify"));
        // The entries are moved out of what layout_subcommands() returns. This runs a single time,
        // because the initialiser of a static is executed once.
        for (Subcommand& command : layout_subcommands())
            all.push_back(std::move(command));
        return all;
    }();
    return table;
}
