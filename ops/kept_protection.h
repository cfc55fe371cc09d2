#pragma once
// Files made of a protected document's pages stay protected.

#include "engine/save.h"

#include <QString>

namespace engine {
class Document;
}

// Save options for a new file made of pages of `source`, which was unlocked with `password`
// (empty when it needs none): when `source` is encrypted, `base` with AES-256 under that password,
// as opening and owner password, and the source's own permissions; otherwise `base` as it is.
engine::SaveOptions keeping_protection(const engine::Document& source, const QString& password,
                                       engine::SaveOptions base = {});
