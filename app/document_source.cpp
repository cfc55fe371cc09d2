#include "app/document_source.h"

#include "app/shared_routines.h"
#include "engine/error.h"
#include "engine/error_details.h"

DocumentSource::DocumentSource(const QString& path, const QString& password)
    : path_(path), password_(password) {
    // A deep copy, so wiping it cannot reach the window's own.
    password_.detach();
}

DocumentSource::DocumentSource(const DocumentSource& other) : DocumentSource(other.path_, other.password_) {}

DocumentSource::~DocumentSource() {
    wipe_password(password_);
}

engine::Document DocumentSource::open() const {
    try {
        engine::Document doc = engine::Document::open(path_);
        if (doc.needs_password() && !doc.authenticate(password_))
            throw engine::PasswordRequired("il PDF è protetto e la sua password non lo apre più");
        return doc;
    } catch (engine::Error& failure) {
        name_document(failure, path_);
        throw;
    }
}
