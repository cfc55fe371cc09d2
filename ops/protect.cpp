#include "ops/protect.h"

#include "engine/save.h"

void protect_document(engine::Document& doc, const engine::Secret& password, const QString& target) {
    engine::SaveOptions options{
        0, false, false, engine::Encryption(password.copy(), password.copy(), engine::PERMIT_ACCESSIBILITY)};
    engine::save_document(doc, target, options);
}
