// Each document opens again at the page and zoom it was left at, in this run and the next; a
// document never shown opens at its first page and the default zoom, whatever the one before
// showed. The last 100 documents are remembered.

#include "app/document_places.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/page_in_view.h"
#include "view/pdf_viewer.h"

#include <QFile>
#include <QLabel>
#include <QtTest>

#include <memory>

class DocumentPlacesTest : public WindowTest {
    Q_OBJECT

    QString pdf(const QString& name, int pages) {
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path))
            write_pdf(path, pages_of(pages));
        return path;
    }
    void open(const QString& path) {
        f->prompt->paths << path;
        f->window->open_pdf();
        QCOMPARE(f->window->viewer->current_path(), path);
    }
    PDFViewer& viewer() { return *f->window->viewer; }
    // As the zoom buttons do.
    void set_zoom(double zoom) { f->window->zoom(zoom - viewer().zoom()); }
    // The page in view and the zoom, as the reader sees them.
    void expect(int page, double zoom) {
        QCOMPARE(viewer().zoom(), zoom);
        QCOMPARE(view::page_in_view(viewer()), page);
        QCOMPARE(f->window->zoom_label->text(), QString("Zoom: %1%").arg(qRound(zoom * 100)));
    }

private slots:
    void each_document_where_it_was_left() {
        const QString a = pdf("a.pdf", 12), b = pdf("b.pdf", 8);
        open(a);
        expect(0, PDFViewer::DEFAULT_ZOOM);
        set_zoom(0.5);
        viewer().goto_page(7);
        expect(7, 0.5);

        // A new document: not the zoom of the one before, and its first page.
        open(b);
        expect(0, PDFViewer::DEFAULT_ZOOM);
        set_zoom(2.0);
        viewer().goto_page(3);

        open(a);
        expect(7, 0.5);
        open(b);
        expect(3, 2.0);

        // The next run: the window closed keeps the place of the document on show too.
        viewer().goto_page(5);
        QVERIFY(f->window->close());
        start();
        open(pdf("c.pdf", 3));
        expect(0, PDFViewer::DEFAULT_ZOOM);
        open(b);
        expect(5, 2.0);
        open(a);
        expect(7, 0.5);
    }

    // The same file through another name, and a file that lost pages since.
    void same_file_and_shorter_file() {
        const QString a = pdf("long.pdf", 12);
        open(a);
        set_zoom(0.5);
        viewer().goto_page(9);
        open(pdf("other.pdf", 2));
        const QString link = dir.filePath("link.pdf");
        QFile::remove(link);
        QVERIFY(QFile::link(a, link));
        open(link);
        expect(9, 0.5);

        open(pdf("other.pdf", 2));
        QVERIFY(QFile::remove(a));
        write_pdf(a, pages_of(4));
        open(a);
        expect(3, 0.5);
    }

    // An edit keeps the page in view, and "Salva con nome" reads the copy on where it was.
    void edits_and_copies_keep_the_place() {
        const QString a = pdf("edited.pdf", 10);
        open(a);
        set_zoom(0.7);
        viewer().goto_page(6);
        const QString copy = dir.filePath("copia.pdf");
        QFile::remove(copy);
        f->prompt->paths << copy;
        f->window->save_as_pdf();
        QCOMPARE(f->window->current_pdf, copy);
        expect(6, 0.7);
        open(pdf("other.pdf", 2));
        open(copy);
        expect(6, 0.7);
    }

    void last_hundred_kept() {
        for (int i = 0; i <= DOCUMENT_PLACES_KEPT; ++i)
            remember_place(dir.filePath(QString("doc %1.pdf").arg(i)), DocumentPlace{i, 1.0 + i / 100.0});
        QVERIFY(!remembered_place(dir.filePath("doc 0.pdf")));
        for (int i : {1, 50, DOCUMENT_PLACES_KEPT}) {
            const std::optional<DocumentPlace> place =
                remembered_place(dir.filePath(QString("doc %1.pdf").arg(i)));
            QVERIFY(place);
            QCOMPARE(place->page, i);
            QCOMPARE(place->zoom, 1.0 + i / 100.0);
        }
        // One shown again goes first: the oldest of the others drops off instead.
        remember_place(dir.filePath("doc 1.pdf"), DocumentPlace{2, 2.0});
        remember_place(dir.filePath("new.pdf"), DocumentPlace{0, 1.0});
        QVERIFY(remembered_place(dir.filePath("doc 1.pdf")));
        QCOMPARE(remembered_place(dir.filePath("doc 1.pdf"))->page, 2);
        QVERIFY(!remembered_place(dir.filePath("doc 2.pdf")));
    }
};

ZELKORA_WINDOW_TEST_MAIN(DocumentPlacesTest)
#include "test_document_places.moc"
