#pragma once
// What the document work of an operation needs to open the current document on a thread of its
// own: the path and the password kept for it, copied, so no object of the window crosses threads.

#include "engine/document.h"

#include <QString>

class DocumentSource {
public:
    DocumentSource(const QString& path, const QString& password);
    DocumentSource(const DocumentSource& other);
    DocumentSource& operator=(const DocumentSource&) = delete;
    // Wipes its copy of the password.
    ~DocumentSource();

    const QString& path() const { return path_; }
    const QString& password() const { return password_; }

    // Opens the document, unlocked with the password when it is protected. Throws engine::Error
    // naming the document (PasswordRequired when the password no longer opens it).
    engine::Document open() const;

private:
    QString path_;
    QString password_;
};
