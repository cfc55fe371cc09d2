#pragma once
// A new PDF made of pictures, one page each, built in memory and written whole at the end.
// Each picture is stored compressed as it is added, so the decoded pixels of one picture can be
// dropped before the next is read: memory holds the compressed pages, not every decoded image.

#include "engine/jpeg_facts.h"

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSizeF>
#include <QString>

#include <memory>

namespace engine {

class ImagePdf {
public:
    ImagePdf();
    ~ImagePdf();
    ImagePdf(const ImagePdf&) = delete;
    ImagePdf& operator=(const ImagePdf&) = delete;

    // Appends a page of `page_size` points (the picture's upright size) showing the JPEG file
    // `jpeg` by its own bytes, unchanged (DCTDecode). `stored` is the turn or flip the picture's
    // orientation mark asks for; the page's placement of the picture does it, so no pixel is
    // re-encoded. Inverted CMYK gets the decode array that shows it with its true colours.
    void add_jpeg_page(const QByteArray& jpeg, const JpegFacts& facts,
                       QImageIOHandler::Transformations stored, const QSizeF& page_size);

    // Appends a page of `page_size` points showing `image` losslessly (Flate), already upright.
    // `image` is opaque, in one of Format_Grayscale8, Format_Grayscale16, Format_RGB888 or
    // Format_RGBX64; 16-bit formats stay 16 bits per component. Throws engine::Error otherwise.
    void add_raster_page(const QImage& image, const QSizeF& page_size);

    // Writes the document to `target` through a ReplacementFile. Throws engine::Error; the target
    // is then untouched.
    void save(const QString& target) const;

private:
    struct Owners;
    std::unique_ptr<Owners> owners_;
};

} // namespace engine
