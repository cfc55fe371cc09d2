/*
 * Implements the subcommands that read or change what surrounds the pages: properties, bookmarks,
 * protection and active content. A handler parses its words, opens the document through
 * open_unlocked, then either prints to standard output or has a copy written to the -o path.
 * with_property_commands() adds four of them to a caller's table. Setting permissions is no entry
 * of its own: the three functions for it let another command add the options, see whether they
 * were used and pass its parsed arguments on.
 */
#include "cli/property_commands.h"

#include "cli/arguments.h"
#include "cli/command_parts.h"
#include "cli/passwords.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/outline.h"
#include "engine/outline_edit.h"
#include "engine/owner_rights.h"
#include "engine/save.h"
#include "ops/properties.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <optional>

namespace {

// One QTextStream serves all the handlers here. It buffers, so a handler that prints flushes it
// before returning; without that, the text would wait for the stream's destruction at exit.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

void expect_one(const Arguments& args, const QString& what) {
    expect_positional(args, 1, what);
}

QString help(const QString& usage_line, const QString& what, const QString& options) {
    return help_text(usage_line, what, options, true);
}

// An invalid date becomes an empty string, so the JSON of `meta` keeps its `created` and
// `modified` keys even when the document has no such date.
QString iso(const QDateTime& time) {
    return time.isValid() ? time.toString(Qt::ISODate) : QString();
}

// The options that turn `meta` from showing into changing. A new one also has to be added to the
// parser's list, to the assignments into DocumentInfo and to the help.
const QStringList INFO_OPTIONS = {"--title", "--author", "--subject", "--keywords"};

// Shows the properties or writes a copy with new ones, depending on whether one of INFO_OPTIONS
// was given. The two uses exclude each other through -o: changing needs it, showing refuses it.
// Both checks come before the document is opened, so a wrong command line is reported without
// asking for a password.
int meta(const QStringList& words) {
    const Arguments args = parse_arguments(words, with_password({{"-o", true},
                                                                 {"--json", false},
                                                                 {"--title", true},
                                                                 {"--author", true},
                                                                 {"--subject", true},
                                                                 {"--keywords", true}}));
    expect_one(args, "il PDF");
    bool setting = false;
    for (const QString& option : INFO_OPTIONS)
        setting = setting || args.has(option);
    if (setting && !args.has("-o"))
        usage("per cambiare le proprietà serve -o OUT.pdf");
    if (!setting && args.has("-o"))
        usage("-o senza proprietà da cambiare (--title, --author, --subject, --keywords)");
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    const engine::DocumentFacts facts = engine::document_facts(doc);
    if (setting) {
        // Starts from the document's present values, which also serve as defaults below. With
        // --author alone, title, subject and keywords are written back as they were.
        engine::DocumentInfo info = facts.info;
        info.title = args.value("--title", info.title);
        info.author = args.value("--author", info.author);
        info.subject = args.value("--subject", info.subject);
        info.keywords = args.value("--keywords", info.keywords);
        // --json is not looked at on this path; a change prints nothing.
        ops::write_properties(doc, info, args.required("-o"));
        return 0;
    }
    if (args.has("--json")) {
        // These keys are what scripts read, so renaming one breaks them. Width and height are
        // those of the first page.
        QJsonObject object{{"title", facts.info.title},
                           {"author", facts.info.author},
                           {"subject", facts.info.subject},
                           {"keywords", facts.info.keywords},
                           {"producer", facts.producer},
                           {"creator", facts.creator},
                           {"created", iso(facts.created)},
                           {"modified", iso(facts.modified)},
                           {"version", facts.version},
                           {"page_width", facts.first_page.width()},
                           {"page_height", facts.first_page.height()},
                           {"encryption", facts.encryption},
                           {"tagged", facts.tagged},
                           {"signed", facts.is_signed},
                           {"form", facts.has_form},
                           {"javascript", facts.has_javascript},
                           {"attachments", facts.has_attachments},
                           {"xmp", facts.has_xmp}};
        out() << QJsonDocument(object).toJson(QJsonDocument::Indented);
        out().flush();
        return 0;
    }
    const QList<QPair<QString, QString>> texts = {{"Titolo", facts.info.title},
                                                  {"Autore", facts.info.author},
                                                  {"Oggetto", facts.info.subject},
                                                  {"Parole chiave", facts.info.keywords}};
    // The four editable texts come first, under their own labels, then the lines ops::fact_lines
    // makes of the remaining facts. An empty value still gets its line, with nothing after the
    // colon.
    for (const auto& [label, value] : texts + ops::fact_lines(facts))
        out() << label << ": " << value << '\n';
    out().flush();
    return 0;
}

int decrypt(const QStringList& words) {
    const Arguments args = parse_arguments(words, with_password({{"-o", true}}));
    expect_one(args, "il PDF da sbloccare");
    // Required before opening, so that a forgotten -o is reported before the user types a
    // password.
    const QString target = args.required("-o");
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    ops::write_decrypted(doc, target);
    return 0;
}

int sanitize(const QStringList& words) {
    const Arguments args = parse_arguments(words, with_password({{"-o", true}, {"--metadata", false}}));
    expect_one(args, "il PDF da ripulire");
    const QString target = args.required("-o");
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    // The summary is made from what write_sanitized returns, so it is printed after the copy has
    // been written; if writing throws, nothing is claimed as removed.
    const engine::ActiveContent removed = ops::write_sanitized(doc, args.has("--metadata"), target);
    out() << ops::removal_summary(removed) << '\n';
    out().flush();
    return 0;
}

// An entry's number as the list shows it (from 1), as an index; -1 for 0 when `zero_is_top`.
int entry_number(const Arguments& args, const QString& option, int entries, bool zero_is_top) {
    // The upper bound stays at 1 or more, so the range is valid even without bookmarks; number 1
    // then gets through and the next test refuses it. With 5 bookmarks, 3 becomes index 2. Where 0
    // is allowed it becomes -1, the value that also stands for no parent.
    const int number = args.number(option, zero_is_top ? 0 : 1, zero_is_top ? 0 : 1, std::max(1, entries));
    if (number > entries)
        usage(QString("%1: il documento ha %2 segnalibri").arg(option).arg(entries));
    return number - 1;
}

// Lists the bookmarks, or makes a single edit and saves a copy. The numbers a user types are those
// the list prints, so listing and editing must count the entries of read_outline in the same
// order.
int bookmarks(const QStringList& words) {
    const Arguments args = parse_arguments(words, with_password({{"-o", true},
                                                                 {"--add", true},
                                                                 {"--page", true},
                                                                 {"--rename", true},
                                                                 {"--title", true},
                                                                 {"--delete", true},
                                                                 {"--move", true},
                                                                 {"--under", true},
                                                                 {"--position", true}}));
    expect_one(args, "il PDF");
    int asked = 0;
    // Counts the editing options to tell listing (0) from one edit (1) and refuse more. The chain
    // of branches further down relies on this: it would otherwise silently take the first match.
    for (const char* option : {"--add", "--rename", "--delete", "--move"})
        asked += args.has(option) ? 1 : 0;
    if (asked > 1)
        usage("una sola modifica per volta: --add, --rename, --delete o --move");
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    const engine::Outline outline = engine::read_outline(doc);
    const int entries = int(outline.entries.size());
    if (asked == 0) {
        if (args.has("-o"))
            usage("-o senza modifica (--add, --rename, --delete o --move)");
        for (int i = 0; i < entries; ++i) {
            // The entries form one flat list in which `depth` carries the nesting. An entry at
            // depth 2 is indented by 4 spaces, and its number is its place in the whole list, not
            // among its siblings.
            const engine::OutlineEntry& entry = outline.entries[size_t(i)];
            // A target that is not a page of the document shows as a dash, so a line keeps its
            // three tab-separated fields.
            const QString page = entry.target.kind == engine::LinkTarget::Kind::Page
                                     ? QString::number(entry.target.page + 1)
                                     : QString("-");
            out() << (i + 1) << '\t' << QString(entry.depth * 2, ' ') << entry.title << '\t' << page << '\n';
        }
        out().flush();
        return 0;
    }
    const QString target = args.required("-o");
    engine::OutlineEdit edit;
    // Both values change from counting from 1 to indexes from 0, with -1 for an option not given:
    // --position 1 becomes 0, the first place, and no --position means the end. --under 0 and no
    // --under both give -1, the top level.
    edit.position = args.has("--position") ? args.number("--position", 1, 1, 1000000) - 1 : -1;
    edit.parent = args.has("--under") ? entry_number(args, "--under", entries, true) : -1;
    if (args.has("--add")) {
        edit.kind = engine::OutlineEdit::Kind::Add;
        edit.title = args.value("--add");
        // The page becomes an index from 0; without --page it is the first page.
        edit.page = args.number("--page", 1, 1, std::max(1, doc.page_count())) - 1;
    } else if (args.has("--rename")) {
        edit.kind = engine::OutlineEdit::Kind::Rename;
        edit.entry = entry_number(args, "--rename", entries, false);
        edit.title = args.required("--title");
    } else if (args.has("--delete")) {
        edit.kind = engine::OutlineEdit::Kind::Remove;
        edit.entry = entry_number(args, "--delete", entries, false);
    } else {
        // Exactly one editing option was given, so what remains here is --move. It uses the parent
        // and position set above as the destination.
        edit.kind = engine::OutlineEdit::Kind::Move;
        edit.entry = entry_number(args, "--move", entries, false);
    }
    // The edit changes the open document in memory; the copy comes into being when save_document
    // writes it to the target.
    engine::edit_outline(doc, edit);
    engine::save_document(doc, target);
    return 0;
}

// A new password from `file_option`'s file or `variable`, else asked twice on the terminal;
// nothing when none is given and there is no terminal.
std::optional<engine::Secret> new_password(const Arguments& args, const QString& file_option,
                                           const char* variable, const QString& question, bool ask) {
    // A password from the file or the variable is taken as it is, without a second one to compare:
    // repeating guards against slips in typing that cannot be seen with echo off.
    std::optional<engine::Secret> fresh = supplied_password(args.value(file_option), variable);
    if (fresh || !ask)
        return fresh;
    // Without a terminal both questions give no value and the function returns none, leaving the
    // caller to say what is missing. An empty answer typed twice is different: it comes back as an
    // empty password, which the caller has to test for.
    fresh = ask_on_terminal(question + ": ");
    const std::optional<engine::Secret> again = ask_on_terminal("Ripeti la password: ");
    if (!fresh || !again)
        return std::nullopt;
    if (!fresh->same_as(*again))
        throw engine::Error("le due password non coincidono");
    return fresh;
}

} // namespace

// The options to add to the list of a command that wants permissions. protect_with_permissions
// also reads -o, --password-file and --new-password-file, which that command's own list has to
// supply.
QList<OptionSpec> permission_options() {
    return {{"--owner-password-file", true}, {"--allow", true}};
}

// Either option is enough: --allow alone sets permissions with the opening password as the owner's
// too.
bool asks_permissions(const Arguments& args) {
    return args.has("--owner-password-file") || args.has("--allow");
}

// Expects arguments already checked to hold the input path, since it takes the first positional
// one without counting. The owner's password is settled first, because whether it exists decides
// if an opening password must be asked for.
int protect_with_permissions(const Arguments& args) {
    const QString target = args.required("-o");
    // Splitting an empty text gives a list with one empty item, not an empty list, so
    // permission_flags_of has to accept that item when --allow names nothing.
    const int permissions = ops::permission_flags_of(args.value("--allow").split(','));
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    std::optional<engine::Secret> owner;
    if (args.has("--owner-password-file"))
        owner = supplied_password(args.value("--owner-password-file"), "ZELKORA_OWNER_PASSWORD");
    // With an owner password of its own the copy may open without a password; without one the
    // opening password is also the owner's, as protect always makes it.
    std::optional<engine::Secret> user = new_password(args, "--new-password-file", "ZELKORA_NEW_PASSWORD",
                                                      "Nuova password di apertura", !owner);
    // No separate owner password: the opening one becomes mandatory, must not be empty, and is
    // copied so that `user` still holds it for the call below.
    if (!owner) {
        if (!user)
            usage("manca la nuova password: --new-password-file FILE, oppure la variabile "
                  "ZELKORA_NEW_PASSWORD");
        if (user->empty())
            usage("la nuova password è vuota");
        owner = user->copy();
    }
    if (owner->empty())
        usage("la password del proprietario è vuota");
    const engine::Secret none;
    // An empty Secret stands for no opening password. This happens when an owner password was
    // given and neither a file nor the variable supplied an opening one.
    ops::write_permissions(doc, user ? *user : none, *owner, permissions, target);
    return 0;
}

// Works on a copy, so the caller's table is left alone and its own entries come first in the
// result. The summaries and help texts here repeat option names and defaults from the handlers
// above; a change to an option has to be made in both.
std::vector<Subcommand> with_property_commands(const std::vector<Subcommand>& own) {
    std::vector<Subcommand> table = own;
    table.push_back(
        {"meta", "mostra o cambia le proprietà del documento",
         [] {
             return help(
                 "meta IN.pdf [--json] | meta IN.pdf [--title T] [--author A] [--subject S] "
                 "[--keywords K] -o OUT.pdf",
                 "Senza opzioni scrive titolo, autore, oggetto, parole chiave e le altre proprietà del "
                 "PDF; con --title, --author, --subject o --keywords scrive una copia con quei valori "
                 "nelle informazioni del documento e nei metadati XMP (un valore vuoto li toglie).",
                 "  --json                le proprietà in JSON\n"
                 "  --title TESTO         il titolo\n  --author TESTO        l'autore\n"
                 "  --subject TESTO       l'oggetto\n  --keywords TESTO      le parole chiave\n"
                 "  -o OUT.pdf            il file da scrivere\n");
         },
         meta});
    table.push_back(
        {"bookmarks", "elenca o modifica i segnalibri",
         [] {
             return help(
                 "bookmarks IN.pdf | bookmarks IN.pdf (--add TITOLO [--page N] | --rename K --title TITOLO | "
                 "--delete K | --move K) [--under P] [--position I] -o OUT.pdf",
                 "Senza modifiche scrive un segnalibro per riga: il numero K, il titolo (rientrato di due "
                 "spazi "
                 "per livello) e la pagina, separati da una tabulazione. Con una modifica scrive una copia "
                 "con "
                 "il segnalibro aggiunto, rinominato, eliminato (con quelli sotto di esso) o spostato.",
                 "  --add TITOLO          aggiunge un segnalibro alla pagina N (--page, predefinito 1)\n"
                 "  --rename K            rinomina il segnalibro K con --title\n"
                 "  --delete K            elimina il segnalibro K e quelli sotto di esso\n"
                 "  --move K              sposta il segnalibro K sotto --under, al posto --position\n"
                 "  --under P             il segnalibro sotto cui va (0 o senza: il primo livello)\n"
                 "  --position I          il posto tra i suoi, da 1 (senza: in fondo)\n"
                 "  -o OUT.pdf            il file da scrivere\n");
         },
         bookmarks});
    table.push_back(
        {"decrypt", "toglie la password da un PDF",
         [] {
             return help(
                 "decrypt IN.pdf -o OUT.pdf",
                 "Scrive una copia senza protezione. Serve la password del proprietario, a meno che i "
                 "permessi del documento consentano le modifiche.",
                 "  -o OUT.pdf            il file da scrivere\n");
         },
         decrypt});
    table.push_back(
        {"sanitize", "toglie script, azioni e allegati",
         [] {
             return help(
                 "sanitize IN.pdf [--metadata] -o OUT.pdf",
                 "Scrive una copia senza JavaScript, azioni automatiche e di avvio, file allegati; i "
                 "collegamenti restano, senza azione. Scrive che cosa ha tolto.",
                 "  --metadata            toglie anche le informazioni del documento e i metadati XMP\n"
                 "  -o OUT.pdf            il file da scrivere\n");
         },
         sanitize});
    return table;
}
