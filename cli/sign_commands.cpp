/*
 * Provides the sign and verify entries of the command table. sign reads its options, opens the
 * PDF, gets a key from a .p12 file or a PKCS#11 module, refuses a certificate outside its validity
 * and then passes document, key and options to ops::sign_pdf. verify prints one line per signature
 * and sums them up in the exit status. Both open the document through open_unlocked, and the
 * checks on the arguments rely on usage() not returning.
 */
#include "cli/sign_commands.h"

#include "cli/arguments.h"
#include "cli/command_parts.h"
#include "cli/helper_programs.h"
#include "cli/passwords.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/signing.h"
#include "ops/digital_sign.h"

#include <QTextStream>

#include <optional>

namespace {

// The secret of `file_option`, else of `variable`, else asked on the terminal with `question`.
engine::Secret secret_of(const Arguments& args, const QString& file_option, const char* variable,
                         const QString& question) {
    std::optional<engine::Secret> given = supplied_password(args.value(file_option), variable);
    // The terminal is the last resort: it is asked when supplied_password found nothing, so a
    // batch that gives the file or the variable is not stopped by a question.
    if (!given)
        given = ask_on_terminal(question);
    // The error reuses the question without its last two characters, so each question has to end
    // in ": ". "Password del certificato: " becomes "password del certificato".
    if (!given)
        usage(QString("manca %1: %2 FILE, oppure la variabile %3")
                  .arg(question.chopped(2).toLower(), file_option, variable));
    // given holds a value here, because the empty case ended in usage() above; the secret is moved
    // out, not copied.
    return std::move(*given);
}

// Turns PAGE,X,Y,W,H into the place of the visible signature. An empty value, as when --visible is
// not given, returns the look as SignatureLook sets it up, which the help describes as an
// invisible signature.
engine::SignatureLook visible_look(const QString& value, int pages) {
    engine::SignatureLook look;
    if (value.isEmpty())
        return look;
    const QStringList parts = value.split(',');
    bool ok = parts.size() == 5;
    double numbers[5] = {};
    // The loop ends at the first part that is not a number, since the next conversion would set ok
    // again and hide the failure.
    for (int i = 0; ok && i < 5; ++i)
        numbers[i] = parts[i].trimmed().toDouble(&ok);
    // Width and height must be at least 1 point, so "1,50,50,0.5,20" is refused.
    if (!ok || numbers[3] < 1 || numbers[4] < 1)
        usage("--visible vuole PAGINA,X,Y,L,A: la pagina e il riquadro in punti, dall'angolo in alto a "
              "sinistra");
    // The page was read as a double like the other numbers, so 2.5 has to be refused by comparing
    // it with its whole part. The range tests come first, which keeps a value such as 1e20 away
    // from the conversion to int, where it would not fit.
    if (numbers[0] < 1 || numbers[0] > pages || numbers[0] != int(numbers[0]))
        usage(QString("--visible: il documento ha %1 pagine").arg(pages));
    // The user counts pages from 1 and the look from 0: page 3 is stored as 2.
    look.page = int(numbers[0]) - 1;
    look.rect = QRectF(numbers[1], numbers[2], numbers[3], numbers[4]);
    return look;
}

int sign(const QStringList& words) {
    const Arguments args = parse_arguments(words, {{"-o", true},
                                                   {"--password-file", true},
                                                   {"--p12", true},
                                                   {"--p12-password-file", true},
                                                   {"--pkcs11-module", true},
                                                   {"--pin-file", true},
                                                   {"--key-label", true},
                                                   {"--reason", true},
                                                   {"--location", true},
                                                   {"--visible", true}});
    expect_positional(args, 1, "il PDF da firmare");
    const QString target = args.required("-o");
    // The two answers are equal when both options are given and when neither is, so this one test
    // refuses both cases.
    if (args.has("--p12") == args.has("--pkcs11-module"))
        usage("serve --p12 FILE oppure --pkcs11-module MODULO (uno dei due)");
    // Opened before the key is touched, because --visible is checked against the page count. A
    // wrong page therefore ends the command before the certificate's password or the card's PIN is
    // asked for.
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    ops::DigitalSignOptions options;
    options.reason = args.value("--reason");
    options.location = args.value("--location");
    options.look = visible_look(args.value("--visible"), doc.page_count());

    // Left empty until one of the two branches fills it; the test above guarantees that exactly
    // one source was named.
    std::optional<engine::SigningKey> key;
    if (args.has("--p12")) {
        // The password lives in this branch alone and is destroyed as soon as the key has been
        // built; the PIN below is treated the same way.
        const engine::Secret password =
            secret_of(args, "--p12-password-file", "ZELKORA_P12_PASSWORD", "Password del certificato: ");
        key.emplace(engine::SigningKey::from_p12(args.value("--p12"), password));
    } else {
        const engine::Secret pin = secret_of(args, "--pin-file", "ZELKORA_PIN", "PIN della smart card: ");
        key.emplace(
            engine::SigningKey::from_token(args.value("--pkcs11-module"), pin, args.value("--key-label")));
    }
    // options.time is not set in this function, so the validity is tested at the time
    // DigitalSignOptions starts with. The test stands before sign_pdf, so a refused certificate
    // leaves the target unwritten.
    const engine::CertificateFacts facts = key->facts();
    // A batch has nobody to ask whether to sign anyway with a certificate out of its validity.
    if (facts.expired_at(options.time))
        throw engine::Error(
            QString("il certificato di %1 non è valido in questo momento (valido dal %2 al %3): "
                    "nessuna firma")
                .arg(facts.name, engine::signature_time_words(facts.not_before),
                     engine::signature_time_words(facts.not_after))
                .toStdString());
    ops::sign_pdf(doc, *key, options, target);
    return 0;
}

int verify(const QStringList& words) {
    const Arguments args = parse_arguments(words, {{"--password-file", true}});
    expect_positional(args, 1, "il PDF da verificare");
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    const std::vector<engine::SignatureCheck> checks = engine::check_signatures(doc);
    QTextStream out(stdout);
    // No signature gives status 1, as an invalid one does, so a script can read 0 as "signed, and
    // every signature valid".
    if (checks.empty()) {
        out << "nessuna firma\n";
        return 1;
    }
    bool all_valid = true;
    for (const engine::SignatureCheck& check : checks) {
        // One signature that is not Valid settles the result, but the loop goes on so that the
        // others are still printed. Untrusted counts as not valid here and leads to status 1.
        all_valid = all_valid && check.status == engine::SignatureCheck::Status::Valid;
        QString coverage;
        // With signed_bytes at 0 the coverage stays empty and the line ends without it. A
        // signature over the first 5000 bytes of a file of 8000 that is not marked as whole reads
        // "revisione fino al byte 5000 di 8000".
        if (check.signed_bytes > 0)
            coverage = check.whole_document ? QString("documento intero")
                                            : QString("revisione fino al byte %1 di %2")
                                                  .arg(check.signed_bytes)
                                                  .arg(check.file_bytes);
        out << check.field << ": " << engine::signature_summary(check);
        // The reason in brackets is added for Untrusted alone; for other statuses the line carries
        // what signature_summary says.
        if (check.status == engine::SignatureCheck::Status::Untrusted && !check.problem.isEmpty())
            out << " (" << check.problem << ")";
        if (!coverage.isEmpty())
            out << "; " << coverage;
        out << "\n";
    }
    return all_valid ? 0 : 1;
}

QString help(const QString& usage_line, const QString& what, const QString& options) {
    return help_text(usage_line, what, options, false);
}

} // namespace

// The help texts sit in lambdas, so building the table does not build them; that happens when an
// entry's help is called.
std::vector<Subcommand> signing_subcommands() {
    return {
        {"sign", helper_summary("sign"),
         [] {
             return help(
                 "sign IN.pdf (--p12 FILE [--p12-password-file F] | --pkcs11-module LIB [--pin-file F] "
                 "[--key-label L]) [--reason R] [--location L] [--visible PAGINA,X,Y,L,A] -o OUT.pdf",
                 "Aggiunge una firma digitale PAdES (ETSI.CAdES.detached) come aggiornamento incrementale: "
                 "il "
                 "file "
                 "firmato comincia con i byte esatti del PDF d'ingresso, così le firme precedenti restano "
                 "valide. Un "
                 "certificato scaduto o non ancora valido non firma.",
                 "  --p12 FILE            il certificato con la sua chiave (.p12, .pfx)\n"
                 "  --p12-password-file F la sua password (oppure ZELKORA_P12_PASSWORD, oppure richiesta)\n"
                 "  --pkcs11-module LIB   il modulo PKCS#11 della smart card (es. opensc-pkcs11.so)\n"
                 "  --pin-file F          il PIN (oppure ZELKORA_PIN, oppure richiesto sul terminale)\n"
                 "  --key-label L         l'etichetta del certificato sulla carta (predefinito: il primo)\n"
                 "  --reason R            il motivo della firma\n"
                 "  --location L          il luogo della firma\n"
                 "  --visible P,X,Y,L,A   firma visibile sulla pagina P, riquadro in punti dall'angolo in "
                 "alto "
                 "a\n"
                 "                        sinistra (senza, la firma è invisibile)\n"
                 "  -o OUT.pdf            il file da scrivere\n"
                 "\nPassword del PDF protetto: --password-file FILE, oppure la variabile ZELKORA_PASSWORD, "
                 "oppure "
                 "richiesta sul terminale.\n");
         },
         sign},
        {"verify",
         helper_summary("verify"),
         [] {
             return help(
                 "verify IN.pdf",
                 "Scrive una riga per firma: il campo, il firmatario, la data, se è valida o perché no, e se "
                 "copre "
                 "l'intero documento. Stato d'uscita 0 se ogni firma è valida, 1 se una non lo è o se non ce "
                 "n'è "
                 "nessuna («nessuna firma»).",
                 "  --password-file FILE  la password del PDF protetto (oppure ZELKORA_PASSWORD)\n");
         },
         verify,
         {},
         false},
    };
}
