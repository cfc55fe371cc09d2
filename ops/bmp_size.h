#pragma once
// What a BMP file's headers promise about its pixel data, checked against the bytes it really holds,
// before any decoding: the toolkit's reader fills what is missing with black and calls the picture
// read.

#include <QByteArray>
#include <QString>

namespace ops {

// Empty when `bytes` (a whole BMP file) holds all the pixel data its headers declare, or when the
// headers are too odd to say (the reader then judges); otherwise the Italian reason it is refused.
QString bmp_shortfall(const QByteArray& bytes);

} // namespace ops
