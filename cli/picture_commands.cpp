/*
 * Implements the subcommands that place a picture on a page, make a PDF from pictures and make
 * pictures from a PDF. Each handler parses its words, checks the values it can, and then leaves
 * the work to one call in overlay or ops that also writes the output. The two conversions lend
 * that call a ProgressLine, which must stay alive until it returns. picture_subcommands() ties the
 * handlers to their names, summaries and help texts, and is the way in from outside.
 */
#include "cli/picture_commands.h"

#include "cli/arguments.h"
#include "cli/command_parts.h"
#include "cli/helper_programs.h"
#include "cli/passwords.h"
#include "cli/progress_line.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_image.h"
#include "ops/images_to_pdf.h"
#include "ops/page_images.h"
#include "overlay/stamping.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace {

// Options and picture are checked before the PDF is opened, so a missing -o or an unreadable
// picture is reported before a password is asked for on the terminal.
int stamp(const QStringList& words) {
    const Arguments args = parse_arguments(words, with_password({{"-o", true},
                                                                 {"--image", true},
                                                                 {"--page", true},
                                                                 {"--x", true},
                                                                 {"--y", true},
                                                                 {"--width", true}}));
    expect_positional(args, 1, "il PDF da firmare");
    const QString target = args.required("-o");
    const QString image = args.required("--image");
    const double x = args.real("--x"), y = args.real("--y"), width = args.real("--width");
    if (width <= 0)
        usage("--width vuole una larghezza maggiore di zero");
    QImageReader reader(image);
    reader.setAutoTransform(true);
    // QImageReader::size() gives the size as stored, whatever setAutoTransform says, so the turn
    // recorded in the picture has to be applied by hand below. The 90° flag is also part of the
    // 270° value, so one test covers both quarter turns: a photo stored as 4000×3000 with either
    // becomes 3000×4000.
    QSize size = reader.size();
    if (!size.isValid())
        throw engine::Error(
            QString("impossibile leggere l'immagine %1: %2").arg(image, reader.errorString()).toStdString());
    // The picture keeps its proportions, turned upright as it is shown.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    // The upper bound is kept at 1 or more so that the range stays valid for a document without
    // pages. There the default 1 passes this call, and the comparison with the real count below
    // refuses it.
    const int page = args.number("--page", 1, 1, std::max(1, doc.page_count()));
    if (page > doc.page_count())
        usage(QString("--page: il documento ha %1 pagine").arg(doc.page_count()));
    // The page goes over as an index from 0. The height follows from the width: a 400×200 picture
    // at --width 100 gets 100 × 200 / 400 = 50 points. `width` is a double and comes first, so
    // nothing is cut to whole numbers on the way.
    overlay::apply_signature(doc, page - 1, QRectF(x, y, width, width * size.height() / size.width()), image,
                             target);
    return 0;
}

// Takes no password option, as its inputs are pictures. They are handed on in the order typed,
// which is the order of the pages.
int images_to_pdf(const QStringList& words) {
    const Arguments args = parse_arguments(words, {{"-o", true}});
    const QString target = args.required("-o");
    if (args.positional.isEmpty())
        usage("manca almeno un'immagine");
    ProgressLine line("Immagine");
    ops::write_images_pdf(args.positional, target, line.work());
    return 0;
}

int pdf_to_images(const QStringList& words) {
    const Arguments args = parse_arguments(
        words, with_password({{"-d", true}, {"--format", true}, {"--dpi", true}, {"--overwrite", false}}));
    expect_positional(args, 1, "il PDF da convertire");
    const QString folder = args.required("-d");
    const QString format = args.value("--format", "png");
    if (format != "png" && format != "jpg")
        usage(QString("--format vuole png o jpg, non «%1»").arg(format));
    const int dpi = args.number("--dpi", 144, 10, 1200);
    // The folder has to exist already; it is not created here.
    if (!QFileInfo(folder).isDir())
        throw engine::Error(QString("la cartella %1 non esiste").arg(folder).toStdString());
    // Opened before the look for existing pictures, because the names to look for depend on the
    // number of pages.
    const engine::Document doc = open_unlocked(args.positional[0], document_password(args));
    const engine::PageImageFormat kind =
        format == "png" ? engine::PageImageFormat::Png : engine::PageImageFormat::Jpeg;
    // A picture there is complete when it reads whole.
    refuse_replacing(folder, ops::page_image_names(doc.page_count(), kind), args,
                     [](const QString& path) { return !QImageReader(path).read().isNull(); });
    // The window's writer: a failure part-way removes the pictures this run made.
    ProgressLine line("Pagina");
    // PDF lengths are in points, 72 to the inch, so the scale is dpi / 72: the default 144 gives
    // 2.0, twice as many pixels as points along each side.
    ops::write_page_images(doc, folder, kind, dpi / 72.0, line.work());
    return 0;
}

} // namespace

// A name here is also the key given to helper_summary(), so the two have to change together.
std::vector<Subcommand> picture_subcommands() {
    return {
        {"stamp", helper_summary("stamp"),
         [] {
             return help_text(
                 "stamp IN.pdf --image FIRMA.png --page N --x X --y Y --width W -o OUT.pdf",
                 "Disegna l'immagine sulla pagina N; X, Y e W sono in punti, dall'angolo in alto a sinistra "
                 "della pagina come si vede. L'altezza segue le proporzioni dell'immagine.",
                 "  --image FILE          l'immagine PNG o JPEG\n  --page N              la pagina "
                 "(predefinito "
                 "1)\n"
                 "  --x X, --y Y          la posizione in punti\n  --width W             la larghezza in "
                 "punti\n"
                 "  -o OUT.pdf            il file da scrivere\n",
                 true);
         },
         stamp},
        {"images-to-pdf", helper_summary("images-to-pdf"),
         [] {
             return help_text("images-to-pdf IMG... -o OUT.pdf",
                              "Una pagina per immagine (PNG, JPEG, BMP, TIFF), nell'ordine dato.",
                              "  -o OUT.pdf            il file da scrivere\n", false);
         },
         images_to_pdf},
        {"pdf-to-images", helper_summary("pdf-to-images"),
         [] {
             return help_text(
                 "pdf-to-images IN.pdf -d CARTELLA [--format png|jpg] [--dpi 144] [--overwrite]",
                 "Scrive ogni pagina come pagina_001.png, pagina_002.png, …",
                 "  -d CARTELLA           dove scrivere le immagini\n  --format png|jpg      il formato "
                 "(predefinito png)\n"
                 "  --dpi PUNTI           la risoluzione, da 10 a 1200 (predefinito 144)\n"
                 "  --overwrite           sostituisce le immagini degli stessi nomi già nella cartella\n"
                 "                        (senza, il comando non scrive nulla se ce n'è qualcuna)\n",
                 true);
         },
         pdf_to_images},
    };
}
