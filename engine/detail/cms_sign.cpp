/*
 * Builds detached CMS signatures with OpenSSL and offers them to MuPDF as a signer. new_cms_signer
 * fills a table of callbacks; create_digest goes through sign_stream to cades_signature, which
 * pulls the content through a reader, hashes it, and puts the hash among the signed attributes.
 * The signature is made over those attributes, so they must all be in place before
 * signed_attributes encodes them. The signer borrows its SigningParts, which must outlive every
 * reference to it. The remaining functions read names, dates and key strengths from certificates
 * and keys, partly for this signer and partly for other callers.
 */
#include "engine/detail/cms_parts.h"

#include "engine/error.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace engine::detail {

namespace {

struct FreeDigest {
    void operator()(EVP_MD_CTX* md) const noexcept { EVP_MD_CTX_free(md); }
};
using DigestOwner = std::unique_ptr<EVP_MD_CTX, FreeDigest>;

// The conversion accepts the various ASN.1 string types and allocates its output, which is freed
// once copied. A string that cannot be converted gives an empty result.
QString text_of(const ASN1_STRING* text) {
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, text);
    if (length < 0)
        return {};
    const QString result = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return result;
}

QString one_line(const X509_NAME* name) {
    BIO* out = BIO_new(BIO_s_mem());
    if (!out)
        return {};
    // Without ASN1_STRFLGS_ESC_MSB, bytes above 127 are written as they are. With it, an accented
    // letter such as è would appear as \C3\A8.
    X509_NAME_print_ex(out, name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long length = BIO_get_mem_data(out, &data);
    // The memory still belongs to the BIO, so the text is copied before the BIO is freed.
    const QString result = QString::fromUtf8(data, int(length));
    BIO_free(out);
    return result;
}

// The first common name is used; a certificate without one is shown by its whole name instead.
QString common_name(const X509_NAME* name) {
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (at < 0)
        return one_line(name);
    return text_of(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
}

// A tm counts years from 1900 and months from 0, so tm_year 100 with tm_mon 0 is January 2000. A
// missing or unreadable time gives a null QDateTime.
QDateTime time_of(const ASN1_TIME* time) {
    struct tm parts {};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

// The signed attributes as the SignerInfo's DER holds them under [0], but tagged as the SET OF
// over which the signature is made: each attribute's encoding, in DER's ascending order.
std::vector<unsigned char> signed_attributes(CMS_SignerInfo* signer) {
    // std::string compares its characters as unsigned bytes, with a shorter prefix first, which is
    // the ascending order the sort needs. A vector of plain char could put bytes above 127 first.
    std::vector<std::string> encodings;
    size_t total = 0;
    for (int i = 0; i < CMS_signed_get_attr_count(signer); ++i) {
        unsigned char* der = nullptr;
        const int length = i2d_X509_ATTRIBUTE(CMS_signed_get_attr(signer, i), &der);
        if (length <= 0)
            throw Error(openssl_failure("attributi della firma non codificabili"));
        encodings.emplace_back(reinterpret_cast<const char*>(der), size_t(length));
        OPENSSL_free(der);
        total += size_t(length);
    }
    std::sort(encodings.begin(), encodings.end());
    // 0x31 is the DER tag of a SET. Its length follows: one byte below 128, otherwise a byte with
    // the top bit set that counts the length bytes, then those bytes from the highest. A total of
    // 300 (0x012C) is written 82 01 2C.
    std::vector<unsigned char> set{0x31};
    if (total < 0x80) {
        set.push_back(static_cast<unsigned char>(total));
    } else {
        std::vector<unsigned char> digits;
        for (size_t n = total; n > 0; n >>= 8)
            digits.insert(digits.begin(), static_cast<unsigned char>(n & 0xff));
        set.push_back(static_cast<unsigned char>(0x80 | digits.size()));
        set.insert(set.end(), digits.begin(), digits.end());
    }
    for (const std::string& encoding : encodings)
        set.insert(set.end(), encoding.begin(), encoding.end());
    return set;
}

// MuPDF's signer: a counted reference to the borrowed parts.
struct CmsSigner {
    // `base` must stay the first member: MuPDF holds a pointer to it, and the callbacks cast that
    // pointer back to CmsSigner.
    pdf_pkcs7_signer base;
    // The count starts at 1 for the reference new_cms_signer hands to its caller.
    std::atomic<int> references{1};
    const SigningParts* parts;
};

pdf_pkcs7_signer* keep_signer(fz_context*, pdf_pkcs7_signer* signer) {
    if (signer)
        ++reinterpret_cast<CmsSigner*>(signer)->references;
    return signer;
}

// The last reference deletes the signer itself but not the parts, which are borrowed.
void drop_signer(fz_context*, pdf_pkcs7_signer* signer) {
    auto* own = reinterpret_cast<CmsSigner*>(signer);
    if (own && --own->references == 0)
        delete own;
}

pdf_pkcs7_distinguished_name* signing_name(fz_context* ctx, pdf_pkcs7_signer* signer) {
    NameFields fields{};
    name_fields(reinterpret_cast<CmsSigner*>(signer)->parts->certificate.get(), fields);
    return new_distinguished_name(ctx, fields);
}

size_t max_digest_size(fz_context*, pdf_pkcs7_signer* signer) {
    return cades_room(*reinterpret_cast<CmsSigner*>(signer)->parts);
}

// The signature over what `in` holds, copied into `digest`; its size, or 0 with `failure` set.
size_t sign_stream(fz_context* ctx, const SigningParts& parts, fz_stream* in, unsigned char* digest,
                   size_t room, std::string& failure) {
    // Exceptions become a message and a zero size here, because the call comes from MuPDF's C
    // code, which a C++ exception must not cross.
    try {
        const QByteArray signature = cades_signature(parts, [&](unsigned char* buffer, size_t size) {
            size_t got = 0;
            // A read error in MuPDF becomes a C++ exception, so that the OpenSSL objects held in
            // cades_signature are freed as it unwinds.
            guarded(ctx, [&] { got = fz_read(ctx, in, buffer, size); });
            return got;
        });
        // The size is checked before the copy because `digest` has just `room` bytes.
        if (size_t(signature.size()) > room) {
            failure = "la firma non sta nello spazio riservato";
            return 0;
        }
        std::memcpy(digest, signature.constData(), size_t(signature.size()));
        return size_t(signature.size());
    } catch (const std::exception& e) {
        failure = e.what();
        return 0;
    }
}

int create_digest(fz_context* ctx, pdf_pkcs7_signer* signer, fz_stream* in, unsigned char* digest,
                  size_t digest_len) {
    std::string failure;
    const size_t size =
        sign_stream(ctx, *reinterpret_cast<CmsSigner*>(signer)->parts, in, digest, digest_len, failure);
    // Zero can stand for failure because cades_signature throws rather than return an empty
    // signature.
    if (size == 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "%s", failure.c_str());
    return int(size);
}

} // namespace

void name_fields(X509* cert, NameFields& fields) {
    X509_NAME* name = X509_get_subject_name(cert);
    // The order must match `entries` in new_distinguished_name, since the two are tied together by
    // index alone.
    const int nids[5] = {NID_commonName, NID_organizationName, NID_organizationalUnitName,
                         NID_pkcs9_emailAddress, NID_countryName};
    for (int i = 0; i < 5; ++i) {
        fields[i][0] = 0;
        const int at = X509_NAME_get_index_by_NID(name, nids[i], -1);
        if (at >= 0) {
            const QByteArray text = text_of(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at))).toUtf8();
            // `fields` is a reference to the arrays, so sizeof gives 256: at most 255 bytes are
            // copied and the last one is kept for the terminator. A field the certificate lacks
            // stays an empty string.
            std::strncpy(fields[i], text.constData(), sizeof fields[i] - 1);
            fields[i][sizeof fields[i] - 1] = 0;
        }
    }
}

pdf_pkcs7_distinguished_name* new_distinguished_name(fz_context* ctx, const NameFields& fields) {
    auto* dn =
        static_cast<pdf_pkcs7_distinguished_name*>(fz_calloc(ctx, 1, sizeof(pdf_pkcs7_distinguished_name)));
    char** entries[5] = {&dn->cn, &dn->o, &dn->ou, &dn->email, &dn->c};
    // An empty field becomes a null pointer, which marks it as absent.
    for (int i = 0; i < 5; ++i)
        *entries[i] = fields[i][0] ? fz_strdup(ctx, fields[i]) : nullptr;
    return dn;
}

std::string openssl_failure(const char* what) {
    // ERR_get_error takes the oldest entry in the queue. The rest are cleared so that they are not
    // blamed on a later call, and with an empty queue `what` is returned alone.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return what;
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    return std::string(what) + " (" + reason + ")";
}

CertificateFacts facts_of(X509* cert) {
    CertificateFacts facts;
    facts.name = common_name(X509_get_subject_name(cert));
    facts.subject = one_line(X509_get_subject_name(cert));
    facts.issuer = one_line(X509_get_issuer_name(cert));
    facts.not_before = time_of(X509_get0_notBefore(cert));
    facts.not_after = time_of(X509_get0_notAfter(cert));
    return facts;
}

const EVP_MD* digest_for(EVP_PKEY* key) {
    const int bits = EVP_PKEY_get_bits(key);
    // An elliptic-curve key is matched by curve size: 256 bits takes SHA-256, 384 takes SHA-384
    // and 521 takes SHA-512.
    if (EVP_PKEY_is_a(key, "EC")) {
        if (bits > 384)
            return EVP_sha512();
        if (bits > 256)
            return EVP_sha384();
        return EVP_sha256();
    }
    // RSA and the rest: the digest whose strength matches the key's (NIST SP 800-57).
    if (bits >= 15360)
        return EVP_sha512();
    // These thresholds are high for RSA, so a 4096-bit key still gets SHA-256.
    if (bits >= 7680)
        return EVP_sha384();
    return EVP_sha256();
}

size_t cades_room(const SigningParts& parts) {
    // With a null output i2d_X509 just returns the encoded size. For a certificate of 1500 bytes,
    // one chain link of 1200 and a 256-byte RSA signature the room is 2700 + 256 + 4096 = 7052. A
    // null chain has a count of -1, so the loop does not run.
    size_t room = size_t(i2d_X509(parts.certificate.get(), nullptr));
    for (int i = 0; i < sk_X509_num(parts.chain.get()); ++i)
        room += size_t(i2d_X509(sk_X509_value(parts.chain.get(), i), nullptr));
    // The signature itself, the signed attributes, the names and the structure around them, and
    // room for a timestamp a later tool may add.
    return room + size_t(EVP_PKEY_get_size(parts.key.get())) + 4096;
}

QByteArray cades_signature(const SigningParts& parts,
                           const std::function<size_t(unsigned char*, size_t)>& read) {
    // Errors left over from earlier OpenSSL calls would otherwise be reported by openssl_failure
    // as the cause of a failure here.
    ERR_clear_error();
    const EVP_MD* md = digest_for(parts.key.get());
    const DigestOwner content(EVP_MD_CTX_new());
    if (!content || !EVP_DigestInit_ex(content.get(), md, nullptr))
        throw Error(openssl_failure("impronta non calcolabile"));
    std::vector<unsigned char> buffer(256 * 1024);
    // The content is hashed in pieces of up to 256 KB, so memory use does not grow with the
    // document.
    for (size_t got; (got = read(buffer.data(), buffer.size())) > 0;)
        EVP_DigestUpdate(content.get(), buffer.data(), got);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (!EVP_DigestFinal_ex(content.get(), digest, &digest_size))
        throw Error(openssl_failure("impronta non calcolabile"));

    // The structure starts with no signer and no content, and CMS_PARTIAL keeps it open for the
    // signer, certificates and attributes added below.
    const CmsOwner cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_DETACHED | CMS_PARTIAL | CMS_BINARY));
    if (!cms)
        throw Error(openssl_failure("struttura della firma non creata"));
    CMS_set_detached(cms.get(), 1);
    // CMS_CADES adds the ESS signing-certificate-v2 attribute. The signature is made below rather
    // than by OpenSSL, whose signing always adds a signing time, which PAdES leaves to /M.
    CMS_SignerInfo* signer = CMS_add1_signer(cms.get(), parts.certificate.get(), parts.key.get(), md,
                                             CMS_PARTIAL | CMS_BINARY | CMS_NOSMIMECAP | CMS_CADES);
    if (!signer)
        throw Error(openssl_failure("il certificato non può firmare con la sua chiave"));
    for (int i = 0; i < sk_X509_num(parts.chain.get()); ++i) {
        X509* link = sk_X509_value(parts.chain.get(), i);
        // The signer's own certificate went in with CMS_add1_signer, so a chain that repeats it
        // does not add it twice.
        if (X509_cmp(link, parts.certificate.get()) != 0 && !CMS_add1_cert(cms.get(), link))
            throw Error(openssl_failure("catena del certificato non aggiunta"));
    }
    // OpenSSL would add these two attributes while signing; since the signature is made by hand,
    // they are added by hand. The message digest is what ties the signature to the document's
    // bytes.
    if (CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data),
                                    -1) <= 0 ||
        CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest,
                                    int(digest_size)) <= 0)
        throw Error(openssl_failure("attributi della firma non aggiunti"));

    // Nothing may be added to the signed attributes after this point, because the signature would
    // not cover it.
    const std::vector<unsigned char> attributes = signed_attributes(signer);
    const DigestOwner signing(EVP_MD_CTX_new());
    size_t signature_size = 0;
    // The context hashes the attributes with the same digest as the content. This first
    // EVP_DigestSign, with no output buffer, just asks for the largest size a signature can have.
    if (!signing || EVP_DigestSignInit(signing.get(), nullptr, md, nullptr, parts.key.get()) != 1 ||
        EVP_DigestSign(signing.get(), nullptr, &signature_size, attributes.data(), attributes.size()) != 1)
        throw Error(openssl_failure("la chiave non firma"));
    std::vector<unsigned char> signature(signature_size);
    // This call sets `signature_size` to the real length, which can be smaller than the buffer: an
    // ECDSA signature on a 256-bit curve has room for 72 bytes but may take 70. That is why the
    // size, not the vector's length, is stored below.
    if (EVP_DigestSign(signing.get(), signature.data(), &signature_size, attributes.data(),
                       attributes.size()) != 1)
        throw Error(openssl_failure("la chiave non firma"));
    if (!ASN1_STRING_set(CMS_SignerInfo_get0_signature(signer), signature.data(), int(signature_size)))
        throw Error(openssl_failure("firma non registrata"));

    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    if (length <= 0)
        throw Error(openssl_failure("firma non codificabile"));
    QByteArray result(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return result;
}

pdf_pkcs7_signer* new_cms_signer(fz_context* ctx, const SigningParts& parts) {
    // A plain new would throw a C++ exception through MuPDF's fz_try, so a shortage of memory is
    // tested for and raised as MuPDF's own error.
    auto* signer = new (std::nothrow) CmsSigner;
    if (!signer)
        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory");
    signer->parts = &parts;
    signer->base.keep = keep_signer;
    signer->base.drop = drop_signer;
    signer->base.get_signing_name = signing_name;
    signer->base.max_digest_size = max_digest_size;
    signer->base.create_digest = create_digest;
    return &signer->base;
}

} // namespace engine::detail
