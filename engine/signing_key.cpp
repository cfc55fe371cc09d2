/*
 * Builds signing keys from two sources, a PKCS#12 file or a PKCS#11 token, and lists the
 * certificates a token offers. Both routes fill a detail::SigningParts with key, certificate and
 * chain, then wrap it through key_of. The token route first opens the module, picks a slot and
 * logs in, and stores the shared Token beside the key so that the session lasts as long as the key
 * does. Library failures become engine::Error with an Italian message, and OpenSSL's error queue
 * is cleared so that no stale entry is taken for a later call's failure.
 */
#include "engine/detail/cms_parts.h"
#include "engine/error.h"
#include "engine/signing.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>

#include <libp11.h>

#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace engine {

namespace {

// Certificate files made by older tools (and by many authorities' enrolment pages) are encrypted
// with RC2 or 3DES, which OpenSSL 3 keeps in its legacy provider.
// The provider stays loaded for the life of the process, held here.
OSSL_PROVIDER* legacy_provider = nullptr;

// Runs its body once per process, even when several threads open certificate files together.
void load_providers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The last argument keeps OpenSSL's fallback to the default provider; without it, loading
        // one provider explicitly would leave the ordinary algorithms unavailable. A system that
        // lacks the legacy provider is tolerated, since files with modern encryption do not need
        // it.
        legacy_provider = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
        ERR_clear_error();
    });
}

struct FreePkcs12 {
    void operator()(PKCS12* p12) const noexcept { PKCS12_free(p12); }
};

// A loaded PKCS#11 module and its slot_list, logged in, kept while a key on it is in use.
struct Token {
    PKCS11_CTX* context = nullptr;
    PKCS11_SLOT* slot_list = nullptr;
    unsigned int slot_count = 0;
    PKCS11_SLOT* slot = nullptr;

    Token() = default;
    // Not copyable: a second copy would release the same slots and context again.
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    // The slots go first because releasing them needs the context. Each step tests its pointer, so
    // a Token abandoned halfway through open_token is released correctly too.
    ~Token() {
        if (slot_list)
            PKCS11_release_all_slots(context, slot_list, slot_count);
        if (context) {
            PKCS11_CTX_unload(context);
            PKCS11_CTX_free(context);
        }
    }
};

// Returns a logged-in token or throws. From the moment the Token exists, a throw lets its
// destructor undo whatever was acquired so far.
std::shared_ptr<Token> open_token(const QString& module, const Secret& pin) {
    if (module.isEmpty())
        throw Error("nessun modulo PKCS#11 per la smart card: installare OpenSC o indicarne uno");
    if (!QFileInfo::exists(module))
        throw Error(QString("il modulo PKCS#11 %1 non esiste").arg(module).toStdString());
    auto token = std::make_shared<Token>();
    token->context = PKCS11_CTX_new();
    if (!token->context || PKCS11_CTX_load(token->context, QFile::encodeName(module).constData()) != 0) {
        ERR_clear_error();
        throw Error(QString("il modulo PKCS#11 %1 non si carica").arg(module).toStdString());
    }
    if (PKCS11_enumerate_slots(token->context, &token->slot_list, &token->slot_count) != 0) {
        ERR_clear_error();
        throw Error("i lettori di smart card non si leggono");
    }
    // A slot may hold a card that was never initialised, which cannot serve for signing, so the
    // search moves on to the next one. With such a card in one slot and an initialised one in a
    // later slot, the later slot is kept.
    for (PKCS11_SLOT* slot = PKCS11_find_token(token->context, token->slot_list, token->slot_count); slot;
         slot = PKCS11_find_next_token(token->context, token->slot_list, token->slot_count, slot)) {
        if (slot->token && slot->token->initialized) {
            token->slot = slot;
            break;
        }
    }
    ERR_clear_error();
    if (!token->slot)
        throw Error("nessuna smart card inserita nel lettore");
    // The 0 asks for the ordinary user's login, not the security officer's. It comes before any
    // search for keys, because private objects are hidden until login.
    if (PKCS11_login(token->slot, 0, pin.utf8()) != 0) {
        ERR_clear_error();
        throw Error("PIN della smart card errato");
    }
    return token;
}

// The certificates on the token that have a private key beside them.
std::vector<PKCS11_CERT*> signing_certificates(const Token& token) {
    // libp11 owns this array and the result points into it, so the pointers must not be used after
    // the Token is gone. The result is never empty: finding nothing throws.
    PKCS11_CERT* certs = nullptr;
    unsigned int count = 0;
    if (PKCS11_enumerate_certs(token.slot->token, &certs, &count) != 0) {
        ERR_clear_error();
        throw Error("i certificati della smart card non si leggono");
    }
    std::vector<PKCS11_CERT*> found;
    for (unsigned int i = 0; i < count; ++i) {
        if (certs[i].x509 && PKCS11_find_key(&certs[i]))
            found.push_back(&certs[i]);
    }
    ERR_clear_error();
    if (found.empty())
        throw Error("la smart card non contiene un certificato con la sua chiave privata");
    return found;
}

QString label_of(const PKCS11_CERT* cert) {
    return cert->label ? QString::fromUtf8(cert->label) : QString();
}

} // namespace

SigningKey::SigningKey(std::unique_ptr<detail::SigningParts> parts) : parts_(std::move(parts)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
// A moved-from key has no parts, hence the test.
SigningKey::~SigningKey() {
    if (parts_) {
        // The key goes before the token session it works through.
        parts_->key.reset();
        parts_->token.reset();
    }
}

// Must not be called on a moved-from key, whose parts_ is null.
CertificateFacts SigningKey::facts() const {
    return detail::facts_of(parts_->certificate.get());
}

SigningKey SigningKey::from_p12(const QString& path, const Secret& password) {
    load_providers();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QString("il certificato %1 non si apre: %2").arg(path, file.errorString()).toStdString());
    // A certificate file is a few kilobytes; anything far larger is not one.
    const QByteArray bytes = file.read(16 * 1024 * 1024);
    const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes.constData());
    // d2i_PKCS12 advances the pointer it is given, which is why it gets `at` and not the buffer's
    // own pointer.
    const std::unique_ptr<PKCS12, FreePkcs12> p12(d2i_PKCS12(nullptr, &at, long(bytes.size())));
    ERR_clear_error();
    if (!p12)
        throw Error(
            QString("%1 non è un certificato PKCS#12 (.p12, .pfx) leggibile").arg(path).toStdString());
    // An empty password may stand for no password at all, as some tools write it.
    const char* secret = password.utf8();
    // A file without a MAC skips this test, and a wrong password then shows up only when
    // PKCS12_parse fails to decrypt. A wrong "abc" is refused at once; an empty password that
    // fails gets a second try as null, and if that passes, null is also what the parse below uses.
    if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), secret, int(password.size()))) {
        if (!password.empty() || !PKCS12_verify_mac(p12.get(), nullptr, 0)) {
            ERR_clear_error();
            throw Error("password del certificato errata");
        }
        secret = nullptr;
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    if (PKCS12_parse(p12.get(), secret, &key, &cert, &chain) != 1) {
        ERR_clear_error();
        throw Error("il certificato PKCS#12 non si decifra: file danneggiato o cifrato in un modo non "
                    "supportato");
    }
    auto parts = std::make_unique<detail::SigningParts>();
    // Ownership passes to parts before the checks, so each throw below frees all three. A file
    // without extra certificates gets an empty stack, so the chain is not null.
    parts->key.reset(key);
    parts->certificate.reset(cert);
    parts->chain.reset(chain ? chain : sk_X509_new_null());
    if (!parts->key)
        throw Error("il file PKCS#12 non contiene la chiave privata del certificato");
    if (!parts->certificate)
        throw Error("il file PKCS#12 non contiene il certificato della sua chiave");
    // Signatures made with a key that does not belong to the certificate could not be verified
    // against it.
    if (X509_check_private_key(parts->certificate.get(), parts->key.get()) != 1) {
        ERR_clear_error();
        throw Error("la chiave privata del file PKCS#12 non è quella del certificato");
    }
    return detail::SigningParts::key_of(std::move(parts));
}

// The results hold their own strings and dates, so they stay valid after the token is closed on
// return.
std::vector<TokenCertificate> token_certificates(const QString& module, const Secret& pin) {
    const std::shared_ptr<Token> token = open_token(module, pin);
    std::vector<TokenCertificate> found;
    for (PKCS11_CERT* cert : signing_certificates(*token))
        found.push_back({label_of(cert), detail::facts_of(cert->x509)});
    return found;
}

SigningKey SigningKey::from_token(const QString& module, const Secret& pin, const QString& label) {
    const std::shared_ptr<Token> token = open_token(module, pin);
    PKCS11_CERT* chosen = nullptr;
    for (PKCS11_CERT* cert : signing_certificates(*token)) {
        // Labels are compared as label_of gives them, the same form token_certificates returns.
        // When two certificates share a label, the first one wins.
        if (label.isEmpty() || label_of(cert) == label) {
            chosen = cert;
            break;
        }
    }
    if (!chosen)
        throw Error(QString("la smart card non ha un certificato «%1» con la sua chiave privata")
                        .arg(label)
                        .toStdString());
    EVP_PKEY* key = PKCS11_get_private_key(PKCS11_find_key(chosen));
    ERR_clear_error();
    if (!key)
        throw Error("la chiave privata della smart card non si usa");
    auto parts = std::make_unique<detail::SigningParts>();
    parts->key.reset(key);
    // A copy, so that parts owns its certificate independently of libp11's list.
    parts->certificate.reset(X509_dup(chosen->x509));
    parts->chain.reset(sk_X509_new_null());
    // The other certificates on the card (its authority's, when the issuer put them there) make
    // the chain.
    PKCS11_CERT* certs = nullptr;
    unsigned int count = 0;
    // A failure here is not an error: the chain simply stays empty.
    if (PKCS11_enumerate_certs(token->slot->token, &certs, &count) == 0) {
        for (unsigned int i = 0; i < count; ++i) {
            // Only direct issuers of the signing certificate are added. With a signer, its
            // intermediate authority and a root on the card, the intermediate is pushed and the
            // root is not, since it issued the intermediate.
            if (&certs[i] != chosen && certs[i].x509 &&
                X509_check_issued(certs[i].x509, parts->certificate.get()) == X509_V_OK)
                sk_X509_push(parts->chain.get(), X509_dup(certs[i].x509));
        }
    }
    ERR_clear_error();
    // Shares the session with the key, which needs it for every signature; otherwise the token
    // would close when this function returns.
    parts->token = token;
    return detail::SigningParts::key_of(std::move(parts));
}

// Tests fixed Linux paths in order and returns the first that exists, without loading it. An empty
// result passed on to open_token produces its message about installing OpenSC.
QString default_pkcs11_module() {
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so", "/usr/lib/aarch64-linux-gnu/opensc-pkcs11.so",
          "/usr/lib/opensc-pkcs11.so", "/usr/lib64/opensc-pkcs11.so"}) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

} // namespace engine
