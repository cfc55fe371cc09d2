#pragma once
// A fixture PDF written under a test's own folder.

#include "tests/support/pdf_builder.h"

#include <QString>

// Writes `pages` as `name` in `folder` and gives its path; fails the calling test when it cannot.
QString write_pdf_in(const QString& folder, const QString& name, const QList<PageSpec>& pages);
