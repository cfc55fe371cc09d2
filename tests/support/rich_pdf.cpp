/*
 * Assembles a fixed three-page PDF from hand-written object bodies and lets pdf_from_objects
 * number them and work out the offsets. The parts refer to one another across pages, through
 * links, a named destination and bookmarks, so dropping or reordering pages shows whether such
 * references are carried along. stream() and page() wrap what several bodies have in common.
 */
#include "tests/support/rich_pdf.h"

#include "tests/support/raw_pdf.h"

namespace {

// Takes /Length from the data itself, so a change of content needs no recount. The line break
// before "endstream" is not part of that length.
QByteArray stream(const QByteArray& dict, const QByteArray& data) {
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// The parent is fixed as object 2, which has to stay the root of the page tree.
QByteArray page(int width, const QByteArray& extra) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + " 300] " + extra +
           " >>";
}

} // namespace

QByteArray rich_pdf() {
    // Its title differs from the one in the document information, so a test can tell which of the
    // two it is reading.
    const QByteArray xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                           "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                           "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                           "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Titolo XMP</rdf:li></rdf:Alt>"
                           "</dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    // A body's place in the list is its object number, counted from 1, and the references are
    // typed in by hand. New objects belong at the end: one put in the middle shifts the later
    // numbers and breaks the references to them. Objects 8, 9 and 17 name their page in /P, while
    // the links 6, 7 and 18 do not.
    const QList<QByteArray> objects = {
        // 1: the catalog
        "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /Metadata 15 0 R"
        " /AcroForm << /Fields [8 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 14 0 R >> >>"
        " /NeedAppearances true >>"
        " /Names << /Dests << /Names [(due) [4 0 R /Fit]] >> >> >>",
        // 2
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        // 3, 4, 5: the pages
        page(201, "/Contents 16 0 R /Annots [6 0 R 7 0 R 8 0 R 9 0 R 17 0 R] /Tabs /S"
                  " /Group << /S /Transparency /CS /DeviceRGB >>"),
        page(202, "/Annots [18 0 R]"),
        page(203, ""),
        // 6: a link to page 3
        "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 0] /Dest [5 0 R /Fit] >>",
        // 7: a link to page 2, by name
        "<< /Type /Annot /Subtype /Link /Rect [10 40 60 60] /Border [0 0 0] /A << /S /GoTo /D (due) >> >>",
        // 8: the text field, filled
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (nome) /V (Maria Rossi) /F 4 /P 3 0 R"
        " /Rect [10 100 190 120] /DA (/Helv 10 Tf 0 g) /AP << /N 11 0 R >> >>",
        // 9: a note with its popup
        "<< /Type /Annot /Subtype /Text /Rect [150 250 170 270] /Contents (Una nota) /P 3 0 R /Popup 17 0 R "
        ">>",
        // 10: the outline
        "<< /Type /Outlines /First 12 0 R /Last 13 0 R /Count 3 >>",
        // 11: the field's appearance
        stream("/Type /XObject /Subtype /Form /BBox [0 0 180 20] /Resources << /Font << /Helv 14 0 R >> >>",
               "/Tx BMC BT /Helv 10 Tf 0 g 2 6 Td (Maria Rossi) Tj ET EMC"),
        // 12, 13: the bookmarks, 19 below 13
        "<< /Title (Inizio) /Parent 10 0 R /Next 13 0 R /Dest [3 0 R /XYZ 0 300 0] >>",
        "<< /Title (Fine) /Parent 10 0 R /Prev 12 0 R /First 19 0 R /Last 19 0 R /Count 1"
        " /A << /S /GoTo /D [5 0 R /Fit] >> >>",
        // 14
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        // 15
        stream("/Type /Metadata /Subtype /XML", xmp),
        // 16
        stream("", "0 0 1 rg 20 150 50 50 re f"),
        // 17: the note's popup
        "<< /Type /Annot /Subtype /Popup /Rect [150 150 250 250] /Parent 9 0 R /P 3 0 R >>",
        // 18: a web link on page 2
        "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 0]"
        " /A << /S /URI /URI (https://example.org/) >> >>",
        // 19
        "<< /Title (Seconda) /Parent 13 0 R /Dest (due) >>",
        // 20: the document information
        "<< /Title (Relazione) /Author (Maria Rossi) >>",
    };
    // Object 20 is reached from the trailer alone, so this number must follow it if it moves.
    return pdf_from_objects(objects, "/Info 20 0 R");
}
