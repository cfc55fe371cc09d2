// The colours the style sheets name, as they reach the screen: the page view's background around
// the pages, and the page list's one line on its right.

#include "tests/support/pdf_builder.h"
#include "tests/support/window_test.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QImage>
#include <QtTest>

class WindowColoursTest : public WindowTest {
    Q_OBJECT

    static QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

private slots:
    void page_view_background() {
        const QString path = dir.filePath("a.pdf");
        write_pdf(path, pages_of(2, 300, 200));
        prompt().paths << path;
        w().open_pdf();
        QCOMPARE(w().viewer->page_count(), 2);
        QCoreApplication::processEvents();

        const QImage view = w().viewer->grab().toImage();
        const QColor grey(0xe5, 0xe7, 0xeb);
        // Left of the pages, right of them, and below the last one.
        QCOMPARE(at(view, 3, view.height() / 4), grey);
        QCOMPARE(at(view, view.width() - 30, view.height() / 4), grey);
        QCOMPARE(at(view, view.width() / 2, view.height() - 3), grey);
    }

    void page_list_frame() {
        QCoreApplication::processEvents();
        const QImage list = w().thumbs->grab().toImage();
        QCOMPARE(list.width(), 150);
        const QColor line(0xd1, 0xd5, 0xdb), fill(0xf3, 0xf4, 0xf6);
        const int middle = list.height() / 2;
        QCOMPARE(at(list, list.width() - 1, middle), line);
        QCOMPARE(at(list, list.width() - 1, 0), line);
        QCOMPARE(at(list, list.width() - 1, list.height() - 1), line);
        // No frame on the other three sides.
        QCOMPARE(at(list, 0, middle), fill);
        QCOMPARE(at(list, list.width() / 2, 0), fill);
        QCOMPARE(at(list, list.width() / 2, list.height() - 1), fill);
        QCOMPARE(at(list, list.width() - 2, middle), fill);
    }
};

ZELKORA_WINDOW_TEST_MAIN(WindowColoursTest)
#include "test_window_colours.moc"
