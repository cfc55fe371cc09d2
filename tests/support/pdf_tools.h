#pragma once
// Reading written PDFs back, with the engine and with independent tools (qpdf, poppler-utils).

#include "tests/support/pdf_builder.h"
#include "tests/support/tool_run.h"

#include <QList>
#include <QString>
#include <QStringList>

// The width in points of every page of the file at `path`, opened with the engine (unlocked with
// `password` when given). Pages of distinct widths tell where each page came from.
QList<int> page_widths(const QString& path, const QString& password = {});

// `count` pages whose widths are `first_width`, `first_width` + 1, …
QList<PageSpec> pages_from_width(int count, int first_width);

// Encrypts `source` into `target` with qpdf: `method` is "rc4-40", "rc4-128", "aes-128" or
// "aes-256". Gives qpdf's run.
ToolRun qpdf_encrypt(const QString& source, const QString& target, const QString& user, const QString& owner,
                     const QString& method);

// True when qpdf says the file needs a password to be opened.
bool requires_password(const QString& path);

// pdfimages' list of the file's pictures, one line a picture: "page type width height color bpc
// enc" (unlocked with `password` when given).
QStringList picture_list(const QString& path, const QString& password = {});

// Each page's size as pdfinfo prints it, "WxH" in whole points, for the first `last` pages.
QStringList page_sizes(const QString& path, int last = 1000);
