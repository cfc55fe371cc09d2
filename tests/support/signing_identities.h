#pragma once
// Certificates for the digital-signature tests, made at run time with the openssl command in a
// folder of their own: an authority, an intermediate authority and the signers it issues, as
// PKCS#12 files, and a SoftHSM2 token holding a signer's key. Nothing secret is kept anywhere else.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

struct SigningIdentities {
    QTemporaryDir dir;
    QString authority;   // the root's certificate (PEM): what a trust store holds
    QString empty_store; // a trust store holding no authority
    QString p12;         // RSA 2048 signer "Mario Rossi", with the chain, password P12_PASSWORD
    QString ec_p12;      // EC P-384 signer "Anna Bianchi", same password
    QString expired_p12; // a signer whose certificate has expired
    QString keyless_p12; // the certificate alone, without its private key
    QString corrupt_p12; // a p12 cut in half

    static constexpr const char* P12_PASSWORD = "segreto di prova";

    // Makes every file; fails the calling test when a step does not run.
    bool make();
    QString file(const QString& name) const { return dir.filePath(name); }
};

// A SoftHSM2 token in a folder of its own, initialised with a PIN and holding the signer's key and
// certificate under the label "firma"; SOFTHSM2_CONF points at it while it lives.
struct SoftToken {
    QTemporaryDir dir;
    QString module; // SoftHSM2's PKCS#11 module
    static constexpr const char* PIN = "123456";
    static constexpr const char* LABEL = "firma";

    // False (with the reason in `problem`) when SoftHSM2 or pkcs11-tool is missing or fails.
    bool make(const SigningIdentities& identities, QString& problem);
    // The same module with no token initialised: a reader with no card in it.
    bool make_empty(QString& problem);
};

// The CMS signature (DER) of the last signature of the PDF `bytes` and the bytes it signs, from
// its last /ByteRange; empty when there is none.
struct SignedParts {
    QByteArray cms;
    QByteArray content;
};
SignedParts last_signature(const QByteArray& bytes);
