#pragma once
// What the document work of an operation needs to open the current document on a thread of its
// own: the path and a copy of the password kept for it, so no object of the window crosses threads.

#include "engine/document.h"

#include <QString>

class DocumentSource {
public:
    // Takes the password; a Secret of its own, wiped when the source goes.
    DocumentSource(const QString& path, engine::Secret password);
    DocumentSource(const DocumentSource&) = delete;
    DocumentSource& operator=(const DocumentSource&) = delete;

    const QString& path() const { return path_; }
    const engine::Secret& password() const { return password_; }

    // Opens the document, unlocked with the password when it is protected. Throws engine::Error
    // naming the document (PasswordRequired when the password no longer opens it).
    engine::Document open() const;

private:
    QString path_;
    engine::Secret password_;
};
