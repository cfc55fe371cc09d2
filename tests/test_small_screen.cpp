// The window on a 1366 × 768 screen: it can be made as small as the screen less its frame and a
// desktop panel, and the tool panel then scrolls, its buttons as they are in a large window.

#include "tests/support/pdf_builder.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// A 1366 × 768 screen less the window's borders and title bar and a desktop panel of 32 pixels.
const QSize FITS(1366 - 2 * 5, 768 - 5 - 32 - 32);

} // namespace

class SmallScreenTest : public WindowTest {
    Q_OBJECT

private slots:
    void minimum_fits_data() {
        QTest::addColumn<QString>("document");
        QTest::newRow("empty window") << QString();
        QTest::newRow("a document of a long name")
            << QString("Relazione annuale del consiglio di amministrazione sull'esercizio 2026, versione "
                       "definitiva approvata.pdf");
    }
    void minimum_fits() {
        QFETCH(QString, document);
        if (!document.isEmpty()) {
            const QString path = dir.filePath(document);
            write_pdf(path, pages_of(2));
            prompt().paths << path;
            w().open_pdf();
            QCOMPARE(w().viewer->page_count(), 2);
        }
        QCoreApplication::processEvents();
        const QSize least = w().minimumSizeHint().expandedTo(w().minimumSize());
        QVERIFY2(least.width() <= FITS.width() && least.height() <= FITS.height(),
                 qPrintable(QString("%1 × %2").arg(least.width()).arg(least.height())));
    }

    void panel_scrolls_with_its_buttons_unchanged() {
        w().resize(1380, 1100);
        QCoreApplication::processEvents();
        QList<QSize> sizes;
        QList<QPushButton*> buttons = w().tools->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 16);
        for (QPushButton* b : buttons)
            sizes << b->size();
        auto* scroll = qobject_cast<QScrollArea*>(w().tools->parentWidget()->parentWidget());
        QVERIFY(scroll);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());

        w().resize(FITS);
        QTRY_COMPARE(w().size(), FITS);
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QCoreApplication::processEvents();
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons[i]->size(), sizes[i]);
        // The last button is reached by scrolling the panel, not cut off.
        QPushButton* last = buttons.last();
        QCOMPARE(last->text(), QString("🖨 Stampa"));
        scroll->ensureWidgetVisible(last);
        const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
        // The page view keeps the room that is left.
        QVERIFY(w().viewer->width() > 600);
    }
};

ZELKORA_WINDOW_TEST_MAIN(SmallScreenTest)
#include "test_small_screen.moc"
