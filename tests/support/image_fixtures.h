#pragma once
// Pictures for the image conversion tests, and readings of written PDFs by poppler's tools, which
// share no code with the engine that wrote them.

#include "tests/support/tool_run.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// A picture of four coloured quarters: red top left, green top right, blue bottom left, yellow
// bottom right, so any turn or flip shows.
QImage quarters(QSize size, QImage::Format format = QImage::Format_RGB32);
inline const QList<QColor> QUARTER_COLOURS = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// `image` encoded by the toolkit in `format` ("png", "jpeg", "bmp", "tiff").
QByteArray encoded(const QImage& image, const char* format, int quality = 95);

// `jpeg` with an Exif block carrying orientation `orientation` (1 to 8) right after its start.
QByteArray with_exif_orientation(const QByteArray& jpeg, int orientation);

// The pictures of `pdf` as poppler's `pdfimages -all` extracts them into `folder`, in page order:
// a JPEG by its stored bytes, other pictures as PNG.
QStringList extracted_images(const QString& pdf, const QString& folder);

// Page `page` (1-based) of `pdf` drawn by poppler's `pdftoppm` at `dpi`.
QImage poppler_page(const QString& pdf, int page, int dpi, const QString& folder);

// Page sizes in points as poppler's `pdfinfo` reads them, first page first.
QList<QSizeF> poppler_page_sizes(const QString& pdf);

// True when `actual` is within `tolerance` of `expected` on each channel.
bool near(QColor actual, QColor expected, int tolerance = 40);

// `png` without its chunks of type `type` (e.g. "pHYs", which the toolkit always writes).
QByteArray without_png_chunk(const QByteArray& png, const QByteArray& type);

// A PNG whose header claims `size` pixels but whose data holds a few rows only: what a file
// built to exhaust memory looks like to a reader before it decodes.
QByteArray png_claiming(QSize size);

// The decoded samples of the first picture of `pdf`, as qpdf reads its stream. (poppler's
// pdfimages cannot write 16-bit pictures back out.)
QByteArray picture_samples(const QString& pdf);
