#pragma once
// PDF files of pictures of every kind, written object by object, for the tests of pictures made
// smaller: each picture's dictionary and bytes are exactly those a test asks for.

#include <QByteArray>
#include <QList>
#include <QPair>

// Samples that look like a photograph to a compressor: smooth waves of colour with fine noise
// (which deflate cannot pack), `components` bytes a sample per pixel, `bytes_per_component` 1 or
// 2, the same for the same arguments.
QByteArray photo_samples(int width, int height, int components, int bytes_per_component = 1);

class PicturePdf {
public:
    PicturePdf();

    // A picture XObject whose dictionary holds `keys` (besides /Type, /Subtype and /Length) and
    // whose stream is `stream` as given; its object number.
    int picture(const QByteArray& keys, const QByteArray& stream);
    // The same with `samples` deflated: /Width, /Height, /ColorSpace and /BitsPerComponent set,
    // `extra_keys` added.
    int deflated_picture(int width, int height, const QByteArray& colour_space, int bits,
                         const QByteArray& samples, const QByteArray& extra_keys = {});
    // A page of `width` × `height` points with the line "Pagina N" in Helvetica near its top, then
    // `drawing` (content operators), with picture objects `pictures` named /Im0, /Im1, ….
    void page(const QByteArray& drawing, const QList<int>& pictures, double width = 400, double height = 300);

    QByteArray bytes() const;

private:
    QList<QByteArray> objects_;
    QList<int> pages_;
};
