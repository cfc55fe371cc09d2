#include "ops/kept_protection.h"

#include "engine/file_facts.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

bool is_protected(const engine::Document& source) {
    return engine::is_encrypted(source);
}

QString random_owner_password() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof words);
    const QString password = QString::fromLatin1(bytes.toHex());
    bytes.fill('\0');
    words.fill(0);
    return password;
}

engine::Encryption kept_encryption(const engine::Document& source, const QString& password) {
    return engine::Encryption{password, random_owner_password(), engine::permission_flags(source)};
}

engine::SaveOptions keeping_protection(const engine::Document& source, const QString& password,
                                       engine::SaveOptions base) {
    if (is_protected(source))
        base.encryption = kept_encryption(source, password);
    return base;
}
