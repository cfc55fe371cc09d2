#pragma once
// PDF files written object by object, for page trees no well-behaved writer would make.

#include <QByteArray>
#include <QList>

// A file whose object n (from 1) has the body objects[n - 1], with a correct cross-reference table
// and the catalog as object 1; `trailer_keys` (e.g. "/Info 9 0 R") go into the trailer too.
QByteArray pdf_from_objects(const QList<QByteArray>& objects, const QByteArray& trailer_keys = {});

// The body of a page object without content, `width` points wide and 100 high, so a test can tell
// pages apart by their widths.
QByteArray blank_page(int width, int parent = 2);
