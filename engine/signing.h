#pragma once
// Digital signatures (PAdES baseline B-B): a signing key from a PKCS#12 file or a PKCS#11 token,
// a document signed as an incremental update of its file, and every signature of a document
// checked. Failures throw engine::Error with an Italian sentence.

#include "engine/secret.h"

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace engine {

class Document;
class ReplacementFile;

// What a signing certificate says of itself, for the questions asked before signing.
struct CertificateFacts {
    QString name;    // the subject's common name (or its whole name when it has none)
    QString subject; // the whole distinguished name, one line
    QString issuer;
    QDateTime not_before;
    QDateTime not_after;
    // True when `when` lies outside the certificate's validity.
    bool expired_at(const QDateTime& when) const { return when < not_before || when > not_after; }
};

namespace detail {
struct SigningParts;
}

// A certificate, the chain that leads to its authority and its private key: held in memory (a
// file's) or on a token (a smart card's, whose key never leaves it). Move-only; one thread at a
// time uses it.
class SigningKey {
public:
    // Reads a PKCS#12 file (.p12, .pfx) unlocked with `password`. Throws engine::Error: a wrong
    // password, a file that is no PKCS#12, one without a certificate or without its private key.
    static SigningKey from_p12(const QString& path, const Secret& password);
    // The certificate labelled `label` (any label when empty: the first that has a private key)
    // on the first token of the PKCS#11 module at `module`, logged in with `pin`. Throws
    // engine::Error: the module does not load, no token is present, a wrong PIN, no certificate
    // with a private key.
    static SigningKey from_token(const QString& module, const Secret& pin, const QString& label = {});

    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;
    ~SigningKey();

    CertificateFacts facts() const;

private:
    friend struct detail::SigningParts;
    explicit SigningKey(std::unique_ptr<detail::SigningParts> parts);
    std::unique_ptr<detail::SigningParts> parts_;
};

// A signing certificate on a token: its label, for SigningKey::from_token, and what it says.
struct TokenCertificate {
    QString label;
    CertificateFacts facts;
};

// The certificates with a private key on the first token of `module`, logged in with `pin`.
// Throws engine::Error as SigningKey::from_token does.
std::vector<TokenCertificate> token_certificates(const QString& module, const Secret& pin);

// The PKCS#11 module of the system's smart-card middleware (OpenSC's) when installed, else empty.
QString default_pkcs11_module();

// Where and how a signature shows on its page; not visible when `page` is negative.
struct SignatureLook {
    int page = -1;
    QRectF rect;    // in points, in the page as shown (rotation applied), from its top left
    QImage picture; // drawn in the rectangle (a written signature), or none
    QString text;   // written in the rectangle (beside the picture when there is one)
};

struct SigningRequest {
    QString reason;   // /Reason, none when empty
    QString location; // /Location, none when empty
    SignatureLook look;
    // The moment of signing, written as the dictionary's /M (nothing inside the signature names it).
    QDateTime time = QDateTime::currentDateTimeUtc();
};

// Signs `doc` (opened from its file, unlocked when protected) with `key` into `out`: the file's
// own bytes, then an incremental update holding a new signature field whose CMS signature
// (ETSI.CAdES.detached, SHA-256, or SHA-384/512 for a key that wants it, the certificate chain
// and ESS signing-certificate-v2, no signing-time attribute) covers the whole new file. A
// protected document keeps its protection. `out` is written and checked, not committed. Throws
// engine::Error; a document MuPDF repaired cannot be updated that way and is refused.
void sign_document(Document& doc, const SigningKey& key, const SigningRequest& request, ReplacementFile& out);

// One signature of a document, checked.
struct SignatureCheck {
    enum class Status {
        Valid,     // the signed bytes are unchanged and the certificate leads to a trusted authority
        Modified,  // the signed bytes were changed after signing, or the signature does not match
        Untrusted, // the signature holds but its certificate is not trusted
        Broken,    // the signature cannot be read: its byte range lies, its data is not CMS, …
    };
    QString field; // the field's full name
    Status status = Status::Broken;
    QString problem; // why it is not valid, in Italian; empty when valid
    QString signer;  // the signer's common name
    QString issuer;
    QDateTime not_before, not_after;
    QDateTime time; // the dictionary's /M, invalid when absent
    QString reason, location;
    QString sub_filter;          // e.g. "ETSI.CAdES.detached"
    QString digest;              // "SHA-256"
    QString algorithm;           // the signature's algorithm, e.g. "RSA", "ECDSA"
    bool whole_document = false; // the signed bytes reach the end of the file
    qint64 signed_bytes = 0;     // where the revision it signs ends
    qint64 file_bytes = 0;
};

// Every signed signature field of `doc`, in the order of the form. The byte range is checked
// strictly: four numbers from the start of the file, in order, within it, with the gap holding
// exactly the signature's /Contents; a lie is reported as Broken, never trusted. The certificate
// chain is checked against the system's trust store (OpenSSL's default paths: SSL_CERT_FILE and
// SSL_CERT_DIR name others). Throws engine::Error only when the document cannot be read at all,
// engine::Cancelled once the work of the calling thread (WorkScope) is cancelled.
std::vector<SignatureCheck> check_signatures(const Document& doc);

// The status in the words of the signature bar: "firma valida", "firma non valida: …", …
QString status_words(const SignatureCheck& check);
// The moment of a signature as the program shows it: local time, "dd/MM/yyyy HH:mm".
QString signature_time_words(const QDateTime& time);
// "Firmato da {nome} il {data} — firma valida" (or why not).
QString signature_summary(const SignatureCheck& check);
// The details of a signature, one fact a line: signer, issuer, validity, algorithms, the revision
// signed.
QString signature_details(const SignatureCheck& check);

} // namespace engine
