#pragma once
// The choices of "Firma grafica" as values, with the ranges and words its dialogs offer.

#include <QString>

struct SignatureOptions {
    bool written = false; // a written text, else an image file
    QString file;         // the image's path as typed or picked, untrimmed
    QString text = QStringLiteral("Firma");
    int page = 1;       // 1-based
    int width = 180;    // points
    int font_size = 34; // points
    int x = 80;         // the starting place on the page's preview, in pixels
    int y = 80;
    bool operator==(const SignatureOptions&) const = default;

    // The two kinds, as the dialog names them.
    static constexpr const char* IMAGE_KIND = "Firma da immagine";
    static constexpr const char* WRITTEN_KIND = "Firma scritta";
    // The values the dialogs accept, both ends included; the highest page is the document's last.
    static constexpr int PAGE_LOW = 1;
    static constexpr int WIDTH_LOW = 40, WIDTH_HIGH = 700; // also the placement's slider
    static constexpr int FONT_SIZE_LOW = 10, FONT_SIZE_HIGH = 96;
    static constexpr int PLACE_LOW = 0, PLACE_HIGH = 2000; // x and y
};
