#pragma once
// A page's rotation: the degrees clockwise it is turned when shown (the page's /Rotate).

namespace engine {

class Document;

// The rotation page `index` is shown with, in 0, 90, 180 or 270: a value inherited from the page
// tree counts, and a stored value outside 0 to 359 or off the quarter turns is read as MuPDF shows
// it (-90 as 270, 450 as 90, 100 as 90). Throws engine::Error.
int page_rotation(const Document& doc, int index);

// Stores `degrees` (taken modulo 360, then to the nearest quarter turn) on the page itself, so it
// overrides whatever the page tree above it says. Throws engine::Error.
void set_page_rotation(Document& doc, int index, int degrees);

// `degrees` as one of 0, 90, 180, 270, the way MuPDF rounds a stored rotation.
int normalized_rotation(long long degrees);

} // namespace engine
