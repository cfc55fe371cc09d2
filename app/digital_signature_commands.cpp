// "Firma digitale…" and "Firma digitale con smart card…", and the bar that reports the digital
// signatures of the document on show.

#include "app/app_settings.h"
#include "app/main_window.h"
#include "app/page_pictures.h"
#include "app/shared_routines.h"
#include "engine/error.h"
#include "engine/signing.h"
#include "ops/dialogs/digital_sign_dialog.h"
#include "ops/digital_sign.h"
#include "overlay/signature_placement_dialog.h"
#include "overlay/temporary_files.h"
#include "prompt/error_box.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"
#include "view/pdf_viewer.h"
#include "view/signature_bar.h"

#include <QVBoxLayout>

#include <optional>

namespace {

// Builds the column that stacks the signature bar over the page viewer, and runs the two signing
// commands. Both commands enter one routine, which differs by command in how it obtains the
// signing key: from a PKCS#12 file or from a PKCS#11 token. From there the path is shared:
// certificate validity, the choices dialog, the optional visible appearance, the target file, then
// the signing work. A cancelled question ends the command before anything is signed, and an
// exception along the way ends in one error box.
const QString SIGN_NAME = QStringLiteral("Firma digitale");
const QString CARD_NAME = QStringLiteral("Firma digitale con smart card");

} // namespace

QString MainWindow::pkcs11_module() const {
    // Read anew at each call, so a changed setting applies to the next signature. The engine's
    // default stands in when no value is stored.
    return AppSettings().value(PKCS11_MODULE_SETTING, engine::default_pkcs11_module()).toString();
}

// The viewer must already exist: it is placed in the layout and its signal is connected here. The
// column is returned without a parent, so the caller has to put it in the window, which then owns
// it.
QWidget* MainWindow::_build_signature_column() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    signature_bar = new view::SignatureBar;
    layout->addWidget(signature_bar);
    // The stretch of 1 gives the spare height to the viewer, while the bar keeps the height it
    // asks for.
    layout->addWidget(viewer, 1);
    // Checked once the document shows, on the bar's own thread: the first page never waits for it.
    connect(viewer, &PDFViewer::document_shown, this, [this](bool) {
        // The bar gets its own copy of the password, since its check runs on another thread while
        // the window may replace the one it keeps.
        signature_bar->show_document(viewer->current_path(), password_.copy(), viewer->page_numbers());
    });
    connect(signature_bar, &view::SignatureBar::details_wanted, this, [this](int index) {
        const std::vector<engine::SignatureCheck>& checks = signature_bar->checks();
        // The index is tested against the checks held now: with two checks, 0 and 1 open the
        // details, while -1 or 2 does nothing.
        if (index >= 0 && size_t(index) < checks.size())
            prompt().message(this, MessageKind::Information, "Dettagli della firma",
                             engine::signature_details(checks[size_t(index)]));
    });
    return column;
}

void MainWindow::digital_sign_pdf() {
    digital_sign(false);
}

void MainWindow::digital_sign_with_card() {
    digital_sign(true);
}

void MainWindow::digital_sign(bool smart_card) {
    if (!require_pdf())
        return;
    const QString name = smart_card ? CARD_NAME : SIGN_NAME;
    // A signature vouches for a file: edits on show are saved first, or let go of.
    if (dirty && !confirm_discard())
        return;
    try {
        // Still dirty here means the edits were let go, so the base file is signed and not the
        // work file. The placement dialog must draw this same file, or the user would place the
        // signature on pages that differ from those signed.
        const QString signed_file = dirty ? original_pdf : current_pdf;
        const DocumentSource source =
            dirty ? DocumentSource(original_pdf, password_.copy()) : current_source();
        // Empty until the work of one branch fills it. A run_work that returns false leaves the
        // command, so the key is set wherever it is read below.
        std::optional<engine::SigningKey> key;
        if (!smart_card) {
            const QString file =
                prompt().open_file(this, "Scegli il certificato", "Certificato PKCS#12 (*.p12 *.pfx)");
            if (file.isEmpty())
                return;
            std::optional<QString> typed = prompt().text(this, name, "Password del certificato:", true);
            if (!typed)
                return;
            const engine::Secret password = engine::Secret::taking(*typed);
            if (!run_work(name, WorkCount::Pages, [&](const engine::WorkProgress&) {
                    key.emplace(engine::SigningKey::from_p12(file, password));
                }))
                return;
        } else {
            const QString module = pkcs11_module();
            std::optional<QString> typed = prompt().text(this, name, "PIN della smart card:", true);
            if (!typed)
                return;
            const engine::Secret pin = engine::Secret::taking(*typed);
            std::vector<engine::TokenCertificate> found;
            // The PIN serves twice: here to list the certificates, and below to open the key of
            // the chosen one.
            if (!run_work(name, WorkCount::Pages, [&](const engine::WorkProgress&) {
                    found = engine::token_certificates(module, pin);
                }))
                return;
            QStringList choices;
            for (const engine::TokenCertificate& certificate : found)
                choices << QString("%1 (%2)").arg(certificate.facts.name, certificate.label);
            int chosen = 0;
            if (found.size() > 1) {
                const std::optional<QString> answer =
                    prompt().item(this, name, "Certificato con cui firmare:", choices);
                if (!answer)
                    return;
                // The choices are in the order of the certificates found, so a position in one is
                // a position in the other: picking the second of three gives 1, thus found[1]. An
                // answer that matches no entry gives -1, raised to 0.
                chosen = std::max(0, int(choices.indexOf(*answer)));
            }
            const QString label = found[size_t(chosen)].label;
            if (!run_work(name, WorkCount::Pages, [&](const engine::WorkProgress&) {
                    key.emplace(engine::SigningKey::from_token(module, pin, label));
                }))
                return;
        }
        const engine::CertificateFacts facts = key->facts();
        ops::DigitalSignOptions options;
        // The time tested is the one held in the options, which also goes into the text of a
        // written signature. An expired certificate is a question, not a refusal.
        if (facts.expired_at(options.time) &&
            !prompt().question(
                this, name,
                QString("Il certificato di %1 non è valido in questo momento (valido dal %2 al %3). "
                        "Firmare comunque?")
                    .arg(facts.name, engine::signature_time_words(facts.not_before),
                         engine::signature_time_words(facts.not_after))))
            return;

        DigitalSignChoices choices;
        {
            // The inner scope destroys this dialog before the placement window opens, so its
            // choices are copied out first.
            DigitalSignDialog dialog(viewer->page_count(), this);
            if (prompt().run(dialog) != QDialog::Accepted)
                return;
            choices = dialog.options();
        }
        options.reason = choices.reason;
        options.location = choices.location;
        TemporaryFiles made;
        if (choices.visible) {
            // The dialog counts pages from 1 and the placement from 0: page 3 becomes index 2.
            SignaturePlacement where{.pdf_path = signed_file,
                                     .page_index = choices.page - 1,
                                     .renderer = current_page_renderer(*this)};
            if (choices.picture) {
                where.image_path = prompt().open_file(this, "Scegli l'immagine della firma",
                                                      "Immagini (*.png *.jpg *.jpeg)");
                if (where.image_path.isEmpty())
                    return;
            } else {
                where.text = ops::signature_text(facts.name, options.time);
                where.font_size = 14;
            }
            SignaturePlacementDialog placement(where, this);
            if (prompt().run(placement) != QDialog::Accepted)
                return;
            options.look.page = choices.page - 1;
            if (choices.picture) {
                options.look.rect =
                    QRectF(placement.pdf_x, placement.pdf_y, placement.pdf_w, placement.pdf_h);
                options.look.picture = QImage(where.image_path);
            } else {
                const RasterText picture = placement.export_text_signature_png();
                made.add(picture.png);
                // A written signature takes its size from the exported picture, whereas a chosen
                // image takes the size set in the placement dialog.
                options.look.rect = QRectF(placement.pdf_x, placement.pdf_y, picture.w, picture.h);
                options.look.picture = QImage(picture.png);
            }
            // QImage reports an unreadable file by being null, not by throwing. Testing it here
            // stops the command before a target is asked for.
            if (options.look.picture.isNull())
                throw engine::Error("l'immagine della firma non si legge");
        }
        const QString target = ask_save(prompt(), this, ops::signed_name(user_document()));
        if (target.isEmpty())
            return;
        // The work refers to the key, options and source by reference, so it must finish before
        // this function returns. The document is opened inside it, on the thread that signs it.
        make_document(target, source.password().copy(), name, DIGITAL_SIGN_ERROR_TITLE,
                      [&](const engine::WorkProgress& progress) {
                          engine::Document doc = source.open();
                          ops::sign_pdf(doc, *key, options, target, progress);
                      });
    } catch (const std::exception& failure) {
        show_error(prompt(), this, DIGITAL_SIGN_ERROR_TITLE, failure);
    }
}
