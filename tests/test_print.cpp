// "🖨 Stampa": the fit of a page image into the printable area, and whole jobs printed to a PDF
// file through the print dialog's seam, read back with poppler's tools page by page.

#include "tests/support/fixtures.h"
#include "tests/support/tool_run.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"
#include "view/print_job.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QPageLayout>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <functional>

// What the print dialog's user chooses on the printer.
using PrinterChoice = std::function<void(QPrinter&)>;
Q_DECLARE_METATYPE(PrinterChoice)

namespace {

// What a test learns of the printer when the dialog is accepted.
struct PrinterSeen {
    QString doc_name;
    int resolution = 0;
    QRectF paint_rect_points; // the printable area on the sheet
    QSize device_size;        // the painter's viewport: the printable area in device pixels
};

QString tool_text(const QString& program, const QStringList& arguments) {
    return QString::fromUtf8(tool_output(program, arguments));
}

// A field of pdfinfo's report, e.g. "Pages" or "Title".
QString pdfinfo_field(const QString& pdf, const QString& field) {
    for (const QString& line : tool_text("pdfinfo", {pdf}).split('\n'))
        if (line.startsWith(field + ":"))
            return line.mid(field.size() + 1).trimmed();
    return QString();
}

struct ImageListed {
    int page, width, height;
};

// The images pdfimages finds, in page order.
QList<ImageListed> pdf_images(const QString& pdf) {
    QList<ImageListed> images;
    const QStringList lines = tool_text("pdfimages", {"-list", pdf}).split('\n');
    for (const QString& line : lines.mid(2)) {
        const QStringList cells = line.simplified().split(' ');
        if (cells.size() > 4)
            images.append({cells[0].toInt(), cells[3].toInt(), cells[4].toInt()});
    }
    return images;
}

// Page `page` of `pdf` drawn by poppler at 72 pixels per inch, so that a pixel is a point.
QImage poppler_page(const QString& pdf, int page, const QString& folder) {
    const QString prefix = folder + "/poppler";
    tool_text("pdftoppm", {"-r", "72", "-png", "-f", QString::number(page), "-l", QString::number(page),
                           "-singlefile", pdf, prefix});
    return QImage(prefix + ".png");
}

// The bounding box of the blue bar every fixture page has near its bottom edge: the rows with a
// long run of its colour (the page's line of text is drawn in the same colour, but short).
QRect blue_bar(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 160 && c.blue() - c.red() > 80 && qAbs(c.green() - 102) < 40) {
                first = first < 0 ? x : first;
                last = x;
                ++count;
            }
        }
        if (count > image.width() / 3)
            box = box.united(QRect(first, y, last - first + 1, 1));
    }
    return box;
}

} // namespace

class PrintTest : public WindowTest {
    Q_OBJECT

    void open(const QString& name, const QByteArray& bytes) { open_written(*f, dir.path(), name, bytes); }

    // Clicks "🖨 Stampa" with the dialog answered: the printer writes a PDF to `output`, `adjust`
    // may change it further, and the dialog ends with `result`.
    PrinterSeen print(const QString& output, int result = QDialog::Accepted,
                      const std::function<void(QPrinter&)>& adjust = {}) {
        PrinterSeen seen;
        prompt().dialogs << [&, output, result](QDialog& dialog) {
            auto* print_dialog = qobject_cast<QPrintDialog*>(&dialog);
            if (!print_dialog)
                return int(QDialog::Rejected);
            QPrinter& printer = *print_dialog->printer();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
            if (adjust)
                adjust(printer);
            seen.doc_name = printer.docName();
            seen.resolution = printer.resolution();
            seen.paint_rect_points = printer.pageLayout().paintRect(QPageLayout::Point);
            seen.device_size = QSize(printer.width(), printer.height());
            return result;
        };
        click_print();
        return seen;
    }

    void click_print() { click_tool(w(), "🖨 Stampa"); }

    void expect_sent() {
        const QList<Shown> expected{
            {"dialog", "Stampa PDF", {}},
            {"information", "Stampa", "Documento inviato alla stampante tramite lo spool del sistema."}};
        QCOMPARE(prompt().shown, expected);
    }

    void expect_failure(const QString& details) {
        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QString("critical"));
        QCOMPARE(boxes[0].title, QString("Errore stampa"));
        if (!details.isEmpty())
            QCOMPARE(boxes[0].text, "Errore stampa\n\nDettagli: " + details);
    }

private slots:

    void fit_rule_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QRect>("viewport");
        QTest::addColumn<QRect>("target");
        QTest::newRow("portrait: full height, centred across")
            << QSize(595, 842) << QRect(0, 0, 500, 700) << QRect(3, 0, 494, 700);
        QTest::newRow("landscape: full width, centred down")
            << QSize(842, 595) << QRect(0, 0, 500, 700) << QRect(0, 173, 500, 353);
        QTest::newRow("equal ratio fills the viewport")
            << QSize(1000, 1400) << QRect(0, 0, 500, 700) << QRect(0, 0, 500, 700);
        QTest::newRow("viewport away from the origin")
            << QSize(595, 842) << QRect(40, 60, 500, 700) << QRect(43, 60, 494, 700);
        QTest::newRow("zero-size viewport") << QSize(595, 842) << QRect(0, 0, 0, 0) << QRect(0, 0, 0, 0);
        QTest::newRow("image without height")
            << QSize(595, 0) << QRect(0, 0, 500, 700) << QRect(0, 350, 500, 0);
    }
    void fit_rule() {
        QFETCH(QSize, image);
        QFETCH(QRect, viewport);
        QFETCH(QRect, target);
        QCOMPARE(view::fit_page_rect(image, viewport), target);
    }

    // Every page on a sheet of its own, in order, fitted whole into the printable area: checked
    // with poppler on the PDF the printer wrote.
    void pages_printed_data() {
        QTest::addColumn<QList<PageSpec>>("pages");
        const PageSpec a4{595, 842, 0, {}, {}}, landscape{842, 595, 0, {}, {}}, small{300, 400, 0, {}, {}},
            banner{800, 200, 0, {}, {}};
        QTest::newRow("one page, one sheet") << QList<PageSpec>{a4};
        QTest::newRow("mixed sizes") << QList<PageSpec>{a4, landscape, small, banner};
    }
    void pages_printed() {
        QFETCH(QList<PageSpec>, pages);
        open("relazione finale.pdf", build_pdf(pages));
        const QString output = dir.filePath("stampa.pdf");
        const PrinterSeen seen = print(output);
        expect_sent();
        QCOMPARE(seen.doc_name, QString("relazione finale.pdf"));
        QCOMPARE(seen.resolution, 1200);
        QCOMPARE(pdfinfo_field(output, "Pages"), QString::number(pages.size()));
        QCOMPARE(pdfinfo_field(output, "Title"), QString("relazione finale.pdf"));

        // One image per sheet, the page rendered at 144 pixels per inch.
        const QList<ImageListed> images = pdf_images(output);
        QCOMPARE(images.size(), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(images[i].page, i + 1);
            QCOMPARE(images[i].width, qRound(pages[i].width * 2));
            QCOMPARE(images[i].height, qRound(pages[i].height * 2));
        }

        // The page's blue bar lands where the fitted rectangle puts it, to within 2 points.
        const double to_points = 72.0 / seen.resolution;
        for (int i = 0; i < pages.size(); ++i) {
            const PageSpec& page = pages[i];
            const QSize image(images[i].width, images[i].height);
            const QRect target = view::fit_page_rect(image, QRect(QPoint(0, 0), seen.device_size));
            const double sx = double(target.width()) / image.width();
            const double sy = double(target.height()) / image.height();
            const QRectF bar_pixels(QPointF(72, 2 * (page.height - 60)),
                                    QPointF(2 * (page.width - 36), 2 * (page.height - 36)));
            const QRectF expected(
                seen.paint_rect_points.x() + (target.x() + bar_pixels.left() * sx) * to_points,
                seen.paint_rect_points.y() + (target.y() + bar_pixels.top() * sy) * to_points,
                bar_pixels.width() * sx * to_points, bar_pixels.height() * sy * to_points);
            const QRect found = blue_bar(poppler_page(output, i + 1, dir.path()));
            QVERIFY2(!found.isEmpty(), qPrintable(QString("page %1 shows no bar").arg(i + 1)));
            QVERIFY2(qAbs(found.left() - expected.left()) <= 2 && qAbs(found.top() - expected.top()) <= 2 &&
                         qAbs(found.right() + 1 - expected.right()) <= 2 &&
                         qAbs(found.bottom() + 1 - expected.bottom()) <= 2,
                     qPrintable(QString("page %1: bar at %2,%3 %4x%5, expected %6,%7 %8x%9")
                                    .arg(i + 1)
                                    .arg(found.x())
                                    .arg(found.y())
                                    .arg(found.width())
                                    .arg(found.height())
                                    .arg(expected.x())
                                    .arg(expected.y())
                                    .arg(expected.width())
                                    .arg(expected.height())));
        }
    }

    // The pages chosen in the print dialog, and only those, in the order and the number of copies
    // asked for: each sheet of the PDF the printer wrote is told by the size of its page image,
    // every page of the fixture being of a size of its own.
    void chosen_pages_printed_data() {
        QTest::addColumn<PrinterChoice>("choose");
        QTest::addColumn<QList<int>>("sheets"); // the page shown on each sheet, 1-based
        auto range = [](const QString& ranges) {
            return [ranges](QPrinter& printer) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setPageRanges(QPageRanges::fromString(ranges));
            };
        };
        auto copies = [](int count, bool collate) {
            return [count, collate](QPrinter& printer) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(2, 3);
                printer.setCopyCount(count);
                printer.setCollateCopies(collate);
            };
        };
        QTest::newRow("all pages") << PrinterChoice([](QPrinter&) {}) << QList<int>{1, 2, 3, 4};
        QTest::newRow("one page of a range") << PrinterChoice(range("3")) << QList<int>{3};
        QTest::newRow("a range") << PrinterChoice(range("2-3")) << QList<int>{2, 3};
        QTest::newRow("several ranges") << PrinterChoice(range("1,3-4")) << QList<int>{1, 3, 4};
        QTest::newRow("a range past the last page") << PrinterChoice(range("3-9")) << QList<int>{3, 4};
        QTest::newRow("the page in view")
            << PrinterChoice([](QPrinter& printer) { printer.setPrintRange(QPrinter::CurrentPage); })
            << QList<int>{2};
        QTest::newRow("last page first") << PrinterChoice([](QPrinter& printer) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(1, 3);
            printer.setPageOrder(QPrinter::LastPageFirst);
        }) << QList<int>{3, 2, 1};
        QTest::newRow("two collated copies") << PrinterChoice(copies(2, true)) << QList<int>{2, 3, 2, 3};
        QTest::newRow("two copies, not collated")
            << PrinterChoice(copies(2, false)) << QList<int>{2, 2, 3, 3};
    }
    void chosen_pages_printed() {
        QFETCH(PrinterChoice, choose);
        QFETCH(QList<int>, sheets);
        const QList<PageSpec> pages{
            {300, 400, 0, {}, {}}, {595, 842, 0, {}, {}}, {842, 595, 0, {}, {}}, {800, 200, 0, {}, {}}};
        open("capitoli.pdf", build_pdf(pages));
        // The second page at the top of the view: the page across its middle.
        w().viewer->goto_page(1);
        const QString output = dir.filePath("scelte.pdf");
        bool native_copies = true;
        print(output, QDialog::Accepted, [&](QPrinter& printer) {
            choose(printer);
            native_copies = printer.supportsMultipleCopies();
        });
        expect_sent();
        // A printer that makes copies itself is sent each page once; a file gets every copy.
        QVERIFY(!native_copies);
        QList<int> printed;
        for (const ImageListed& image : pdf_images(output))
            for (int page = 0; page < pages.size(); ++page)
                if (image.width == qRound(pages[page].width * 2) &&
                    image.height == qRound(pages[page].height * 2))
                    printed << page + 1;
        QCOMPARE(printed, sheets);
        QCOMPARE(pdfinfo_field(output, "Pages"), QString::number(sheets.size()));
    }

    // The dialog offers the page in view and a range within the document's pages.
    void dialog_offers_the_document_pages() {
        open("doc.pdf", build_pdf(pages_of(5)));
        int minimum = 0, maximum = 0;
        bool current_page = false;
        prompt().dialogs << [&](QDialog& dialog) {
            auto& print_dialog = dynamic_cast<QPrintDialog&>(dialog);
            minimum = print_dialog.minPage();
            maximum = print_dialog.maxPage();
            current_page = print_dialog.testOption(QAbstractPrintDialog::PrintCurrentPage);
            return int(QDialog::Rejected);
        };
        click_print();
        QCOMPARE(minimum, 1);
        QCOMPARE(maximum, 5);
        QVERIFY(current_page);
    }

    void cancelled_prints_nothing() {
        open("doc.pdf", build_pdf(pages_of(2)));
        const QString output = dir.filePath("annullata.pdf");
        print(output, QDialog::Rejected);
        QCOMPARE(prompt().shown, (QList<Shown>{{"dialog", "Stampa PDF", {}}}));
        QVERIFY(!QFile::exists(output));
    }

    void no_document_asks_nothing() {
        click_print();
        QCOMPARE(prompt().shown, (QList<Shown>{{"warning", "PDF richiesto", "Apri prima un PDF."}}));
    }

    void printer_that_cannot_begin() {
        open("doc.pdf", build_pdf(pages_of(2)));
        print(dir.filePath("cartella mancante/stampa.pdf"));
        expect_failure("Impossibile avviare lo spool di stampa del sistema.");
    }

    // A page missing from the file ends the job with the pages before it, then is reported.
    // The document damaged on disk after it was opened: the failure is reported and no job is
    // written.
    void damaged_document_is_reported() {
        const QString path = write_file(dir.path(), "rovinato.pdf", build_pdf(pages_of(3)));
        prompt().paths << path;
        w().open_pdf();
        prompt().shown.clear();
        write_file(dir.path(), "rovinato.pdf", "non più un PDF");
        const QString output = dir.filePath("parziale.pdf");
        print(output);
        expect_failure({});
        QVERIFY(!QFileInfo::exists(output));
    }

    // Content MuPDF cannot decode prints as an empty page; the job goes on.
    void undecodable_page_content() {
        QByteArray bytes = build_pdf(pages_of(2));
        bytes.insert(bytes.indexOf("<< /Length ") + 3, "/Filter /FlateDecode ");
        open("contenuto.pdf", bytes);
        const QString output = dir.filePath("contenuto stampato.pdf");
        print(output);
        expect_sent();
        QCOMPARE(pdfinfo_field(output, "Pages"), QString("2"));
        QVERIFY(blue_bar(poppler_page(output, 1, dir.path())).isEmpty());
        QVERIFY(!blue_bar(poppler_page(output, 2, dir.path())).isEmpty());
    }

    // Until a protected document is unlocked for the operation, printing it is a reported failure
    // and no job is started.
    void protected_document_is_reported() {
        w().current_pdf = protected_pdf_path();
        w().original_pdf = protected_pdf_path();
        const QString output = dir.filePath("protetto.pdf");
        print(output);
        QVERIFY(!prompt().boxes().isEmpty());
        QCOMPARE(prompt().boxes().last().title, QString("Errore stampa"));
        QVERIFY(!QFile::exists(output));
        prompt().unanswered.clear();
    }
};

ZELKORA_WINDOW_TEST_MAIN(PrintTest)
#include "test_print.moc"
