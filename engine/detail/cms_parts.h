#pragma once
// Private to engine/: the OpenSSL objects behind a SigningKey, and MuPDF's signer and verifier
// built on OpenSSL's CMS.

#include "engine/detail/context.h"
#include "engine/signing.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QByteArray>

#include <functional>
#include <memory>
#include <string>

namespace engine::detail {

struct FreeKey {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct FreeCertificate {
    void operator()(X509* cert) const noexcept { X509_free(cert); }
};
struct FreeCertificates {
    void operator()(STACK_OF(X509) * certs) const noexcept { sk_X509_pop_free(certs, X509_free); }
};
struct FreeCms {
    void operator()(CMS_ContentInfo* cms) const noexcept { CMS_ContentInfo_free(cms); }
};
using KeyOwner = std::unique_ptr<EVP_PKEY, FreeKey>;
using CertificateOwner = std::unique_ptr<X509, FreeCertificate>;
using CertificatesOwner = std::unique_ptr<STACK_OF(X509), FreeCertificates>;
using CmsOwner = std::unique_ptr<CMS_ContentInfo, FreeCms>;

struct SigningParts {
    // What keeps a token's key usable (its module, its session): first, so it goes last.
    std::shared_ptr<void> token;
    KeyOwner key;
    CertificateOwner certificate;
    CertificatesOwner chain; // the certificates between it and its authority, possibly none

    static SigningKey key_of(std::unique_ptr<SigningParts> parts) { return SigningKey(std::move(parts)); }
    static const SigningParts& of(const SigningKey& key) { return *key.parts_; }
};

// What a certificate says, in the program's words.
CertificateFacts facts_of(X509* cert);
// The subject's common name, organisation, unit, e-mail and country, each UTF-8 and cut to fit.
using NameFields = char[5][256];
void name_fields(X509* cert, NameFields& fields);
// MuPDF's distinguished name of those fields. Call inside fz_try: it allocates through MuPDF.
pdf_pkcs7_distinguished_name* new_distinguished_name(fz_context* ctx, const NameFields& fields);
// OpenSSL's last error, in its own words, after `what`; the error queue is emptied.
std::string openssl_failure(const char* what);
// The digest PAdES asks for with `key`: SHA-256, SHA-384 or SHA-512 as its strength wants.
const EVP_MD* digest_for(EVP_PKEY* key);

// The CMS SignedData (DER) of a detached PAdES B-B signature over the bytes `read` gives (called
// with a buffer and its size until it returns 0): content type, message digest and ESS
// signing-certificate-v2 as the only signed attributes, the certificate and its chain included.
// Throws engine::Error.
QByteArray cades_signature(const SigningParts& parts,
                           const std::function<size_t(unsigned char*, size_t)>& read);
// A room large enough for any signature cades_signature makes with `parts`, in bytes.
size_t cades_room(const SigningParts& parts);

// MuPDF's signer over `parts` (borrowed: they outlive it). Call inside fz_try.
pdf_pkcs7_signer* new_cms_signer(fz_context* ctx, const SigningParts& parts);

// What the verifier found about the last signature it was given, beyond MuPDF's verdicts.
struct CmsFindings {
    std::string problem; // Italian; empty when the last check passed
    CertificateFacts signer;
    std::string digest;    // "SHA-256"
    std::string algorithm; // "RSA", "ECDSA", …
    bool signing_time_attribute = false;
    bool cancelled = false; // the work of the calling thread was cancelled while reading
};

// MuPDF's verifier on OpenSSL's CMS; what it finds goes to `findings` (borrowed). The trust store
// is the system's. Call inside fz_try.
pdf_pkcs7_verifier* new_cms_verifier(fz_context* ctx, CmsFindings& findings);

} // namespace engine::detail
