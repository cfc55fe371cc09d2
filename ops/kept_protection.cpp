#include "ops/kept_protection.h"

#include "engine/file_facts.h"

engine::SaveOptions keeping_protection(const engine::Document& source, const QString& password,
                                       engine::SaveOptions base) {
    if (engine::is_encrypted(source))
        base.encryption = engine::Encryption{password, password, engine::permission_flags(source)};
    return base;
}
