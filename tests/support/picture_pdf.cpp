/*
 * Builds a PDF in memory as a list of object bodies, where a body's place in the list, counted
 * from 1, is its object number. The constructor lays down the catalog, an empty slot for the page
 * tree and the font. Pictures and pages are then appended, a picture first, since a page names it
 * by the number it was given. bytes() fills in the page tree and leaves the layout of the file to
 * pdf_from_objects.
 */
#include "tests/support/picture_pdf.h"

#include "tests/support/raw_pdf.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

QByteArray photo_samples(int width, int height, int components, int bytes_per_component) {
    QByteArray samples;
    samples.reserve(qsizetype(width) * height * components * bytes_per_component);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                // Unsigned arithmetic wraps, and the seed is fixed, so the noise repeats from run
                // to run.
                noise = noise * 1664525u + 1013904223u;
                const double wave = std::sin(x / (23.0 + 7 * c) + c) * std::cos(y / (31.0 + 5 * c));
                // The top five bits give 0 to 31, so the noise is -16 to 15 and the value stays
                // between 22 and 233; the clamp is only a guard.
                const double value = 128 + 90 * wave + double(int(noise >> 27) - 16);
                const int level = std::clamp(int(value), 0, 255);
                samples.append(char(level));
                // The high byte comes first, as PDF wants 16-bit samples; the low byte is pure
                // noise.
                if (bytes_per_component == 2)
                    samples.append(char(noise >> 8));
            }
    return samples;
}

PicturePdf::PicturePdf() {
    // The empty second body holds number 2 for the page tree, which the catalog and the pages
    // already refer to.
    objects_ << "<< /Type /Catalog /Pages 2 0 R >>" << QByteArray()
             << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
}

int PicturePdf::picture(const QByteArray& keys, const QByteArray& stream) {
    objects_ << "<< /Type /XObject /Subtype /Image " + keys + " /Length " +
                    QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream";
    // The size after appending is the new object's number: 4 for the first one added.
    return int(objects_.size());
}

int PicturePdf::deflated_picture(int width, int height, const QByteArray& colour_space, int bits,
                                 const QByteArray& samples, const QByteArray& extra_keys) {
    // qCompress puts the length in four bytes before the zlib stream.
    const QByteArray deflated = qCompress(samples, 9).mid(4);
    return picture("/Width " + QByteArray::number(width) + " /Height " + QByteArray::number(height) +
                       " /ColorSpace " + colour_space + " /BitsPerComponent " + QByteArray::number(bits) +
                       " /Filter /FlateDecode " + extra_keys,
                   deflated);
}

void PicturePdf::page(const QByteArray& drawing, const QList<int>& pictures, double width, double height) {
    const QByteArray content = "BT /F1 12 Tf 20 " + QByteArray::number(height - 20) + " Td (Pagina " +
                               QByteArray::number(pages_.size() + 1) + ") Tj ET\n" + drawing;
    objects_ << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                    "\nendstream";
    // Taken before the page itself is appended: on a fresh document the contents are object 4 and
    // the page 5.
    const int contents = int(objects_.size());
    QByteArray names;
    for (int i = 0; i < pictures.size(); ++i)
        names += "/Im" + QByteArray::number(i) + " " + QByteArray::number(pictures[i]) + " 0 R ";
    objects_ << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + " " +
                    QByteArray::number(height) + "] /Resources << /Font << /F1 3 0 R >> /XObject << " +
                    names + ">> >> /Contents " + QByteArray::number(contents) + " 0 R >>";
    pages_ << int(objects_.size());
}

QByteArray PicturePdf::bytes() const {
    // Works on a copy, so more pages can be added after a call and bytes() called again.
    QList<QByteArray> objects = objects_;
    QByteArray kids;
    for (int page : pages_)
        kids += QByteArray::number(page) + " 0 R ";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages_.size()) + " >>";
    return pdf_from_objects(objects);
}
