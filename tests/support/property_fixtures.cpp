/*
 * Writes small PDFs whose object numbers are typed by hand into the references, so a body's place
 * in its list must match them: inserting one in the middle shifts those after it. Bodies go
 * through pdf_from_objects, which numbers them from 1, and stream() works out the lengths of the
 * embedded streams.
 */
#include "tests/support/property_fixtures.h"

#include "tests/support/raw_pdf.h"

namespace {

// /Length counts the data alone, not the line break put before endstream.
QByteArray stream(const QByteArray& dict, const QByteArray& data) {
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

} // namespace

// The title is an element with a language alternative and the keywords are an attribute, two forms
// in which XMP may hold a property. The three bytes in `begin` are the UTF-8 byte order mark.
QByteArray sample_xmp() {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Keywords=\"vecchie\">"
           "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Vecchio</rdf:li></rdf:Alt></dc:title>"
           "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// `title` goes in unescaped, so it must bring its own parentheses or angle brackets.
QByteArray info_pdf(const QByteArray& title, const QByteArray& xmp) {
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R" + QByteArray(xmp.isEmpty() ? "" : " /Metadata 6 0 R") + " >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", blank_page(200), blank_page(300),
        "<< /Title " + title +
            " /Author (Anna) /Producer (Prova) /CreationDate (D:20260315093000+01'00') >>"};
    // Appended last, so the packet becomes object 6, which the catalog names, and the information
    // stays object 5 with or without it.
    if (!xmp.isEmpty())
        objects << stream("/Type /Metadata /Subtype /XML", xmp);
    return pdf_from_objects(objects, "/Info 5 0 R");
}

// Objects 6 to 9 are the root, Uno, Due and Tre. Following them goes 7, 8, down to 9 and back to
// 7, so a reader that does not remember where it has been goes round for ever. Due's /Count of 7
// is false too: it has one child.
QByteArray looping_outline_pdf() {
    return pdf_from_objects({"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", blank_page(200),
                             blank_page(300), blank_page(400),
                             "<< /Type /Outlines /First 7 0 R /Last 8 0 R /Count 40 >>",
                             "<< /Title (Uno) /Parent 6 0 R /Next 8 0 R /Dest [3 0 R /Fit] >>",
                             "<< /Title (Due) /Parent 6 0 R /Prev 7 0 R /First 9 0 R /Last 9 0 R /Count 7 "
                             "/Dest [4 0 R /Fit] >>",
                             "<< /Title (Tre) /Parent 8 0 R /Next 7 0 R /Dest [5 0 R /Fit] >>"});
}

// Objects 9, 10, 12 and 14 are the first page's annotations; 14, a plain link to the second page,
// is the one that carries neither an action nor a file. The file specification, object 8, is
// reached both from the catalog's names and from annotation 12, and leads to the data in object
// 13.
QByteArray active_content_pdf() {
    return pdf_from_objects(
        {"<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /AcroForm << /Fields [15 0 R] >> "
         "/Names << /JavaScript << /Names [(uno) 7 0 R] >> /EmbeddedFiles << /Names [(nota.txt) 8 0 R] >> >> "
         "/OpenAction << /S /JavaScript /JS (app.alert\\(1\\)) >> /AA << /WC << /S /JavaScript /JS (x) >> >> "
         "/Metadata 11 0 R >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [9 0 R 10 0 R 12 0 R 14 0 R] "
         "/AA << /O << /S /JavaScript /JS (y) >> >> >>",
         blank_page(300), "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>",
         "<< /Title (Capitolo) /Parent 5 0 R /A << /S /JavaScript /JS (z) >> >>",
         "<< /S /JavaScript /JS (app.alert\\(2\\)) >>",
         "<< /Type /Filespec /F (nota.txt) /EF << /F 13 0 R >> >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /A << /S /Launch /F (calc.exe) >> >>",
         "<< /Type /Annot /Subtype /Link /Rect [50 0 90 50] /A << /S /JavaScript /JS (w) >> >>",
         stream("/Type /Metadata /Subtype /XML", sample_xmp()),
         "<< /Type /Annot /Subtype /FileAttachment /Rect [100 0 120 20] /FS 8 0 R >>",
         stream("/Type /EmbeddedFile", "ciao"),
         "<< /Type /Annot /Subtype /Link /Rect [130 0 160 50] /Dest [4 0 R /Fit] >>",
         "<< /FT /Tx /T (campo) /AA << /K << /S /JavaScript /JS (k) >> /F << /S /ResetForm >> >> "
         "/Kids [16 0 R] >>",
         "<< /Type /Annot /Subtype /Widget /Parent 15 0 R /Rect [0 60 100 80] /P 4 0 R >>"},
        "/Info << /Title (Segreto) >>");
}
