/*
 * Each open() builds a new document from the stored path, so one source can serve several pieces
 * of work.
 */
#include "app/document_source.h"

#include "engine/error.h"
#include "engine/error_details.h"

DocumentSource::DocumentSource(const QString& path, engine::Secret password)
    : path_(path), password_(std::move(password)) {}

engine::Document DocumentSource::open() const {
    try {
        engine::Document doc = engine::Document::open(path_);
        if (doc.needs_password() && !doc.authenticate(password_))
            throw engine::PasswordRequired("il PDF è protetto e la sua password non lo apre più");
        return doc;
    } catch (engine::Error& failure) {
        // The bare throw keeps the exception's own type, PasswordRequired included.
        name_document(failure, path_);
        throw;
    }
}
