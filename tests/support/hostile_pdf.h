#pragma once
// Small PDF files made to cost a reader without bound: pages that would draw for ever or unpack
// into gigabytes, each one page of 200 × 200 points.

#include <QByteArray>

// Form XObjects each drawing the next `fan_out` times, `depth` levels deep, the last one a square:
// fan_out^depth squares from a file of a few kilobytes. `honest_pages` plain pages follow it.
QByteArray forms_drawing_forms_pdf(int depth = 8, int fan_out = 16, int honest_pages = 0);
// A page whose Flate-compressed content stream inflates to about `inflated` bytes of drawing
// operators.
QByteArray content_bomb_pdf(qsizetype inflated = 256 << 20);
// A page showing an image that declares `width` × `height` RGB pixels over a few bytes of data.
QByteArray huge_declared_image_pdf(int width = 60000, int height = 60000);
// Pages showing a picture of a few hundred bytes that declares `width` × `height` pixels in its own
// header, and in its dictionary unless `dictionary_too` is false (which then says 100 × 100): a
// JPEG 2000 codestream (one component) and a JBIG2 stream (a page information segment).
QByteArray jpx_bomb_pdf(int width = 30000, int height = 30000, bool dictionary_too = true);
QByteArray jbig2_bomb_pdf(int width = 60000, int height = 60000, bool dictionary_too = true);
// A page whose second content stream is JBIG2 data declaring a page of `width` × `height` pixels,
// which decoding it as a content stream would allocate.
QByteArray jbig2_content_bomb_pdf(int width = 100000, int height = 100000);
// A page whose contents are reached through a chain of `length` indirect objects, each naming
// the next.
QByteArray deep_reference_chain_pdf(int length = 20000);
// One page `width` × `height` points holding a drawn frame and a line of text.
QByteArray single_page_pdf(double width, double height, const QByteArray& text = "Pagina grande");
