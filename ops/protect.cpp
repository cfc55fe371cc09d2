#include "ops/protect.h"

#include "engine/save.h"

namespace ops {

void protect_document(engine::Document& doc, const engine::Secret& password, const QString& target) {
    // Level 2: every object is read through the engine's own sweep, which keeps one that no
    // reader can parse (arrays nested thousands deep) as null, where MuPDF writing every object
    // as it stands fails on it; what nothing refers to is dropped, the rest renumbered, as a new
    // encryption allows. Streams are written as they are stored.
    engine::SaveOptions options{
        2, false, false, engine::Encryption(password.copy(), password.copy(), engine::PERMIT_ACCESSIBILITY)};
    engine::save_document(doc, target, options);
}

} // namespace ops
