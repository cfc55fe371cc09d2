/*
 * Checks one PDF signature through the callbacks of a MuPDF verifier, with OpenSSL doing the CMS
 * work. The digest check establishes whether the signed bytes still match the signature, the
 * certificate check whether the signer's certificate chains to an authority the system trusts, and
 * the third callback supplies the signer's name. Each callback parses the signature bytes afresh,
 * so they may run in any order. MuPDF receives a bare error code, while the Italian explanation
 * and the facts shown to the user go into the CmsFindings that the caller lent to the verifier.
 */
#include "engine/detail/cms_parts.h"

#include "engine/error.h"
#include "engine/work_progress.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509_vfy.h>

#include <cstring>
#include <vector>

namespace engine::detail {

namespace {

// Deleters for unique_ptr, which does not call them on null: a failed OpenSSL allocation needs no
// cleanup of its own.
struct FreeStore {
    void operator()(X509_STORE* store) const noexcept { X509_STORE_free(store); }
};
struct FreeStoreContext {
    void operator()(X509_STORE_CTX* context) const noexcept { X509_STORE_CTX_free(context); }
};
struct FreeDigest {
    void operator()(EVP_MD_CTX* md) const noexcept { EVP_MD_CTX_free(md); }
};
struct FreeBio {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};

// MuPDF sees only `base`. It must stay the first member, because the callbacks cast its address
// back to the whole object.
struct CmsVerifier {
    pdf_pkcs7_verifier base;
    CmsFindings* findings;
};

// Valid only for a verifier made by new_cms_verifier, since the cast assumes a CmsVerifier around
// `verifier`.
CmsFindings& findings_of(pdf_pkcs7_verifier* verifier) {
    return *reinterpret_cast<CmsVerifier*>(verifier)->findings;
}

CmsOwner parse(const unsigned char* signature, size_t size) {
    // /Contents is padded with zeros after the DER; d2i reads the one structure and stops.
    const unsigned char* at = signature;
    // d2i moves the pointer it is given past what it has read, hence the copy in `at`.
    CmsOwner cms(d2i_CMS_ContentInfo(nullptr, &at, long(size)));
    ERR_clear_error();
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        throw Error("i dati della firma non sono una firma CMS");
    return cms;
}

// The result is borrowed from `cms` and lives as long as it does. A missing list counts as -1, so
// it is refused like an empty one.
CMS_SignerInfo* only_signer(CMS_ContentInfo* cms) {
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    if (sk_CMS_SignerInfo_num(signers) != 1)
        throw Error("la firma non ha esattamente un firmatario");
    return sk_CMS_SignerInfo_value(signers, 0);
}

// The signer's certificate among those the signature carries.
X509* signer_certificate(CMS_ContentInfo* cms, CMS_SignerInfo* signer, CertificatesOwner& carried) {
    // `carried` holds the references, so the returned certificate is valid only while the caller
    // keeps it. With no certificates the count is not positive, the loop is skipped and the error
    // below is thrown.
    carried.reset(CMS_get1_certs(cms));
    for (int i = 0; i < sk_X509_num(carried.get()); ++i) {
        X509* cert = sk_X509_value(carried.get(), i);
        // Compares the identifier in the signer's entry with the certificate; 0 means a match.
        if (CMS_SignerInfo_cert_cmp(signer, cert) == 0)
            return cert;
    }
    throw Error("la firma non contiene il certificato del firmatario");
}

std::string algorithm_name(X509_ALGOR* algorithm) {
    const ASN1_OBJECT* object = nullptr;
    X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    const int nid = OBJ_obj2nid(object);
    switch (nid) {
    case NID_sha1:
        return "SHA-1";
    case NID_sha256:
        return "SHA-256";
    case NID_sha384:
        return "SHA-384";
    case NID_sha512:
        return "SHA-512";
    default:
        break;
    }
    char name[80];
    // With 0 as last argument OpenSSL writes the name it knows, or the dotted number for an
    // identifier it does not.
    OBJ_obj2txt(name, sizeof name, object, 0);
    return name;
}

std::string key_name(X509* cert) {
    EVP_PKEY* key = X509_get0_pubkey(cert);
    if (!key)
        return "sconosciuto";
    if (EVP_PKEY_is_a(key, "EC"))
        return "ECDSA " + std::to_string(EVP_PKEY_get_bits(key)) + " bit";
    // Both RSA key types are shown alike: a 2048-bit key of either gives "RSA 2048 bit".
    if (EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_is_a(key, "RSA-PSS"))
        return "RSA " + std::to_string(EVP_PKEY_get_bits(key)) + " bit";
    return EVP_PKEY_get0_type_name(key) ? EVP_PKEY_get0_type_name(key) : "sconosciuto";
}

pdf_signature_error digest_verdict(fz_context* ctx, CmsFindings& findings, fz_stream* in,
                                   const unsigned char* signature, size_t size) {
    const CmsOwner cms = parse(signature, size);
    CMS_SignerInfo* signer = only_signer(cms.get());
    CertificatesOwner carried;
    X509* cert = signer_certificate(cms.get(), signer, carried);
    // Recorded before anything is compared, so the signer and algorithms can be shown even when
    // the verdict is a failure.
    findings.signer = facts_of(cert);
    findings.algorithm = key_name(cert);
    X509_ALGOR* digest_algorithm = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &digest_algorithm, nullptr);
    findings.digest = algorithm_name(digest_algorithm);
    // The search returns a position, or a negative number when absent. Only the attribute's
    // presence is noted, not its time.
    findings.signing_time_attribute = CMS_signed_get_attr_by_NID(signer, NID_pkcs9_signingTime, -1) >= 0;
    const ASN1_OBJECT* digest_object = nullptr;
    X509_ALGOR_get0(&digest_object, nullptr, nullptr, digest_algorithm);
    const EVP_MD* md = EVP_get_digestbyobj(digest_object);
    if (!md)
        throw Error("la firma usa un'impronta che il programma non conosce");

    // The signed bytes, read once: digested, and kept only when the signature has no signed
    // attributes and so is made over them directly.
    const bool attributes = CMS_signed_get_attr_count(signer) > 0;
    std::unique_ptr<EVP_MD_CTX, FreeDigest> content(EVP_MD_CTX_new());
    if (!content || !EVP_DigestInit_ex(content.get(), md, nullptr))
        throw Error(openssl_failure("impronta non calcolabile"));
    std::vector<unsigned char> buffer(256 * 1024);
    QByteArray whole;
    for (;;) {
        size_t got = 0;
        // A read error leaves guarded() as an engine::Error, which check_digest reports. `got`
        // lives outside the callable because nothing with a destructor may live inside it.
        guarded(ctx, [&] { got = fz_read(ctx, in, buffer.data(), buffer.size()); });
        if (got == 0)
            break;
        // A long file is read for its digest; the reader of a document no longer shown stops.
        if (WorkScope::current().cancelled()) {
            // `problem` stays empty here: the flag tells the caller that there is no verdict,
            // rather than a bad one.
            findings.cancelled = true;
            return PDF_SIGNATURE_ERROR_UNKNOWN;
        }
        EVP_DigestUpdate(content.get(), buffer.data(), got);
        if (!attributes)
            whole.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(got));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    EVP_DigestFinal_ex(content.get(), digest, &digest_size);

    // Must precede CMS_SignerInfo_verify, which takes the public key from the certificate set
    // here.
    CMS_SignerInfo_set1_signer_cert(signer, cert);
    if (attributes) {
        // With attributes the proof has two steps: the digest of the bytes must equal the
        // messageDigest attribute, then the signature must match the attributes. The -3 accepts
        // that attribute only if it occurs once with a single value.
        const ASN1_OCTET_STRING* claimed = static_cast<const ASN1_OCTET_STRING*>(CMS_signed_get0_data_by_OBJ(
            signer, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
        // Lengths are compared first, so memcmp stays inside both buffers: a 20-byte claim against
        // a 32-byte SHA-256 digest fails here.
        if (!claimed || size_t(ASN1_STRING_length(claimed)) != digest_size ||
            std::memcmp(ASN1_STRING_get0_data(claimed), digest, digest_size) != 0) {
            findings.problem = "il documento è stato modificato dopo la firma";
            return PDF_SIGNATURE_ERROR_DIGEST_FAILURE;
        }
        ERR_clear_error();
        if (CMS_SignerInfo_verify(signer) != 1) {
            ERR_clear_error();
            findings.problem = "la firma non corrisponde al certificato del firmatario";
            return PDF_SIGNATURE_ERROR_DIGEST_FAILURE;
        }
        return PDF_SIGNATURE_ERROR_OKAY;
    }
    // The BIO reads `whole` in place without copying, so the array must outlive it.
    const std::unique_ptr<BIO, FreeBio> data(BIO_new_mem_buf(whole.constData(), int(whole.size())));
    ERR_clear_error();
    // The chain is left to certificate_verdict, so a valid signature by an unknown authority
    // passes here. CMS_BINARY keeps OpenSSL from translating line endings, which would change the
    // signed bytes.
    if (!data || CMS_verify(cms.get(), nullptr, nullptr, data.get(), nullptr,
                            CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) != 1) {
        ERR_clear_error();
        findings.problem = "il documento è stato modificato dopo la firma";
        return PDF_SIGNATURE_ERROR_DIGEST_FAILURE;
    }
    return PDF_SIGNATURE_ERROR_OKAY;
}

std::string trust_problem(int error) {
    switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return "certificato autofirmato";
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return "la catena porta a un'autorità non riconosciuta";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        return "l'autorità che lo ha emesso non è tra quelle riconosciute dal sistema";
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "il certificato è scaduto";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "il certificato non è ancora valido";
    case X509_V_ERR_CERT_REVOKED:
        return "il certificato è stato revocato";
    case X509_V_ERR_INVALID_PURPOSE:
        return "il certificato non è destinato alla firma";
    default:
        return std::string("la catena del certificato non si verifica (") +
               X509_verify_cert_error_string(error) + ")";
    }
}

pdf_signature_error certificate_verdict(CmsFindings& findings, const unsigned char* signature, size_t size) {
    const CmsOwner cms = parse(signature, size);
    CMS_SignerInfo* signer = only_signer(cms.get());
    CertificatesOwner carried;
    X509* cert = signer_certificate(cms.get(), signer, carried);
    findings.signer = facts_of(cert);
    const std::unique_ptr<X509_STORE, FreeStore> store(X509_STORE_new());
    const std::unique_ptr<X509_STORE_CTX, FreeStoreContext> context(X509_STORE_CTX_new());
    // The carried certificates only help to build the chain; trust comes from the store, filled
    // from OpenSSL's default locations.
    if (!store || !context || X509_STORE_set_default_paths(store.get()) != 1 ||
        X509_STORE_CTX_init(context.get(), store.get(), cert, carried.get()) != 1)
        throw Error(openssl_failure("archivio dei certificati attendibili non disponibile"));
    ERR_clear_error();
    if (X509_verify_cert(context.get()) == 1)
        return PDF_SIGNATURE_ERROR_OKAY;
    ERR_clear_error();
    // The reason is kept in the context, not in the error queue, so clearing the queue does not
    // lose it.
    const int error = X509_STORE_CTX_get_error(context.get());
    findings.problem = trust_problem(error);
    // Only the two self-signed cases have a code of their own. An expired certificate, for
    // example, returns NOT_TRUSTED and is told apart by `problem`.
    if (error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT)
        return PDF_SIGNATURE_ERROR_SELF_SIGNED;
    if (error == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN)
        return PDF_SIGNATURE_ERROR_SELF_SIGNED_IN_CHAIN;
    return PDF_SIGNATURE_ERROR_NOT_TRUSTED;
}

void drop_verifier(fz_context*, pdf_pkcs7_verifier* verifier) {
    // The findings are borrowed and are not freed here.
    delete reinterpret_cast<CmsVerifier*>(verifier);
}

pdf_signature_error check_digest(fz_context* ctx, pdf_pkcs7_verifier* verifier, fz_stream* in,
                                 unsigned char* signature, size_t size) {
    CmsFindings& findings = findings_of(verifier);
    // Clears the text of an earlier check, so that success leaves none behind.
    findings.problem.clear();
    try {
        return digest_verdict(ctx, findings, in, signature, size);
    } catch (const std::exception& e) {
        // The caller is MuPDF's C code, which no exception may cross. This code means that the
        // check could not be made, unlike DIGEST_FAILURE, which means that it was made and failed.
        findings.problem = e.what();
        return PDF_SIGNATURE_ERROR_NO_SIGNATURES;
    }
}

pdf_signature_error check_certificate(fz_context*, pdf_pkcs7_verifier* verifier, unsigned char* signature,
                                      size_t size) {
    CmsFindings& findings = findings_of(verifier);
    findings.problem.clear();
    try {
        return certificate_verdict(findings, signature, size);
    } catch (const std::exception& e) {
        findings.problem = e.what();
        return PDF_SIGNATURE_ERROR_NO_CERTIFICATE;
    }
}

pdf_pkcs7_distinguished_name* signatory(fz_context* ctx, pdf_pkcs7_verifier*, unsigned char* signature,
                                        size_t size) {
    NameFields fields{};
    try {
        const CmsOwner cms = parse(signature, size);
        CMS_SignerInfo* signer = only_signer(cms.get());
        CertificatesOwner carried;
        name_fields(signer_certificate(cms.get(), signer, carried), fields);
    } catch (const std::exception&) {
        // Null stands for an unreadable signature; this callback leaves the findings untouched.
        return nullptr;
    }
    // The OpenSSL owners are already gone, so the name is built from `fields` alone.
    return new_distinguished_name(ctx, fields);
}

} // namespace

// `findings` is kept by address and must outlive the verifier, which is released through its
// `drop` callback. Running out of memory is raised as a MuPDF error, so call this where one can be
// caught.
pdf_pkcs7_verifier* new_cms_verifier(fz_context* ctx, CmsFindings& findings) {
    auto* verifier = new (std::nothrow) CmsVerifier;
    if (!verifier)
        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
    verifier->findings = &findings;
    verifier->base.drop = drop_verifier;
    verifier->base.check_certificate = check_certificate;
    verifier->base.check_digest = check_digest;
    verifier->base.get_signatory = signatory;
    return &verifier->base;
}

} // namespace engine::detail
