#pragma once
// Decoding text files of unknown origin as UTF-8 without failing on them.

#include <QByteArray>
#include <QString>

// `bytes` decoded as UTF-8, each maximal run of bytes that does not begin a valid sequence
// replaced by one U+FFFD, as the Unicode standard recommends (and web browsers do): a lone byte
// of a single-byte code page gives one replacement, and so does a sequence cut short.
QString decode_utf8_lossy(const QByteArray& bytes);
