// The page-layout tools of the "Pagine" menu. "Ritaglia pagine…": the dialog shows the page with
// the crop over it and offers the page list's selection; the crop is an edit of the document on
// show with its undo step; margins that leave nothing are reported under the operation's title and
// change nothing. "Più pagine per foglio…" and "Libretto…": the sheets become the document on
// show, one undo step; a booklet of one page is refused. "Numeri di pagina…": its defaults, and
// the numbers read back by pdftotext. "Dividi per segnalibri o dimensione…": parts in a folder,
// the document on show as it was, a page larger than the size named in the report.

#include "app/main_window.h"
#include "ops/dialogs/crop_dialog.h"
#include "ops/dialogs/nup_dialog.h"
#include "ops/dialogs/page_number_dialog.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/qpdf_structure.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"

#include "view/page_list.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

namespace {

QAction* page_action(MainWindow& window, const QString& label) {
    for (QAction* menu : window.menuBar()->actions())
        if (visible_text(menu) == "Pagine")
            for (QAction* action : menu->menu()->actions())
                if (visible_text(action) == label)
                    return action;
    return nullptr;
}

QAction* crop_action(MainWindow& window) {
    return page_action(window, "Ritaglia pagine…");
}

void select_rows(QListView& list, const QList<int>& rows) {
    list.clearSelection();
    for (int row : rows)
        list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select);
}

constexpr double MM = 72.0 / 25.4;

} // namespace

class PageLayoutWindowTest : public WindowTest {
    Q_OBJECT

    // Opens three pages 300, 301 and 302 points wide, 300 high.
    QString open_pages() {
        const QString path = dir.filePath("pagine.pdf");
        write_pdf(path, pages_from_width(3, 300));
        open_through_window(*f, path);
        f->prompt->shown.clear();
        return path;
    }

private slots:
    void crops_the_selection_as_one_step();
    void crops_every_page_to_its_content();
    void refuses_margins_that_leave_nothing();
    void puts_pages_on_sheets_as_one_step();
    void refuses_a_booklet_of_one_page();
    void numbers_the_pages_as_one_step();
    void splits_into_parts_of_a_size();
};

void PageLayoutWindowTest::crops_the_selection_as_one_step() {
    const QString base = open_pages();
    select_rows(*w().thumbs, {1, 2});
    QRectF kept;
    QStringList choices;
    prompt().dialogs << [&](QDialog& shown) {
        auto& dialog = dynamic_cast<CropDialog&>(shown);
        for (int i = 0; i < dialog.pages->count(); ++i)
            choices << dialog.pages->itemText(i);
        CropOptions options;
        options.left = 25.4;
        options.bottom = 12.7;
        options.pages = "2-3";
        dialog.set_options(options);
        kept = dialog.preview->kept_area();
        return int(QDialog::Accepted);
    };
    crop_action(w())->trigger();
    QCOMPARE(prompt().boxes(), QList<Shown>());
    QCOMPARE(choices, (QStringList{"Tutte le pagine", "Pagine selezionate (2-3)"}));
    // The preview is of the selection's first page, 301 points wide: an inch off its left, half an
    // inch off its bottom.
    QVERIFY2(
        std::abs(kept.left() - 72) < 0.01 && std::abs(kept.right() - 301) < 0.01 &&
            std::abs(kept.top()) < 0.01 && std::abs(kept.bottom() - (300 - 12.7 * MM)) < 0.01,
        qPrintable(
            QString("%1 %2 %3 %4").arg(kept.left()).arg(kept.top()).arg(kept.right()).arg(kept.bottom())));
    QCOMPARE(w().current_pdf, w().temp_pdf("crop"));
    QVERIFY(w().dirty);
    QCOMPARE(poppler_widths(w().current_pdf), (QList<int>{300, 229, 230}));
    // One step of the history.
    w().undo_edit();
    QCOMPARE(w().current_pdf, base);
    QCOMPARE(poppler_widths(w().current_pdf), (QList<int>{300, 301, 302}));
    w().redo_edit();
    QCOMPARE(poppler_widths(w().current_pdf), (QList<int>{300, 229, 230}));
}

void PageLayoutWindowTest::crops_every_page_to_its_content() {
    const QString path = dir.filePath("quadrato.pdf");
    // The page builder's drawing: a line of text and some vector graphics, well inside the page.
    write_pdf(path, pages_of(2, 612, 792));
    open_through_window(*f, path);
    prompt().shown.clear();
    w().thumbs->clearSelection();
    QStringList choices;
    prompt().dialogs << [&](QDialog& shown) {
        auto& dialog = dynamic_cast<CropDialog&>(shown);
        for (int i = 0; i < dialog.pages->count(); ++i)
            choices << dialog.pages->itemText(i);
        dialog.to_content->setChecked(true);
        return int(QDialog::Accepted);
    };
    crop_action(w())->trigger();
    QCOMPARE(prompt().boxes(), QList<Shown>());
    QCOMPARE(choices, QStringList{"Tutte le pagine"});
    const QList<int> widths = poppler_widths(w().current_pdf);
    QCOMPARE(widths.size(), 2);
    QVERIFY(widths[0] > 0 && widths[0] < 612);
    QCOMPARE(widths[1], widths[0]);
}

void PageLayoutWindowTest::refuses_margins_that_leave_nothing() {
    const QString base = open_pages();
    w().thumbs->clearSelection();
    prompt().dialogs << [](QDialog& shown) {
        auto& dialog = dynamic_cast<CropDialog&>(shown);
        dialog.top->setValue(60);
        dialog.bottom->setValue(60); // of pages 106 mm high
        // The preview shows that nothing is left.
        if (!dialog.preview->kept_area().isEmpty())
            return int(QDialog::Rejected);
        return int(QDialog::Accepted);
    };
    crop_action(w())->trigger();
    const QList<Shown> boxes = prompt().boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].kind, QString("critical"));
    QCOMPARE(boxes[0].title, QString("Errore ritaglio pagine"));
    QVERIFY2(boxes[0].text.contains("I margini non lasciano nulla della pagina 1 (106 × 106 mm)."),
             qPrintable(boxes[0].text));
    QCOMPARE(w().current_pdf, base);
    QVERIFY(!w().dirty);
    QVERIFY(!QFile::exists(w().temp_pdf("crop")));
}

void PageLayoutWindowTest::puts_pages_on_sheets_as_one_step() {
    const QString base = open_pages();
    prompt().dialogs << [](QDialog& shown) {
        auto& dialog = dynamic_cast<NupDialog&>(shown);
        NupOptions options;
        options.per_sheet = 2;
        options.sheet = "A3";
        dialog.set_options(options);
        return int(QDialog::Accepted);
    };
    page_action(w(), "Più pagine per foglio…")->trigger();
    QCOMPARE(prompt().boxes(), QList<Shown>());
    QCOMPARE(w().current_pdf, w().temp_pdf("nup"));
    // Three pages two a sheet: two landscape A3 sheets.
    QCOMPARE(poppler_widths(w().current_pdf), (QList<int>{1191, 1191}));
    QCOMPARE(w().thumbs->count(), 2);
    w().undo_edit();
    QCOMPARE(w().current_pdf, base);
    QCOMPARE(w().thumbs->count(), 3);

    prompt().items << QString("A4");
    page_action(w(), "Libretto…")->trigger();
    QCOMPARE(prompt().boxes(), QList<Shown>());
    QCOMPARE(w().current_pdf, w().temp_pdf("booklet"));
    // Three pages and a blank one: two sides of one sheet.
    QCOMPARE(poppler_widths(w().current_pdf), (QList<int>{842, 842}));
    w().undo_edit();
    QCOMPARE(w().current_pdf, base);
}

void PageLayoutWindowTest::refuses_a_booklet_of_one_page() {
    const QString path = dir.filePath("una.pdf");
    write_pdf(path, pages_of(1));
    open_through_window(*f, path);
    prompt().shown.clear();
    prompt().items << QString("A4");
    page_action(w(), "Libretto…")->trigger();
    const QList<Shown> boxes = prompt().boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QString("Errore impaginazione"));
    QVERIFY2(boxes[0].text.contains("un libretto vuole almeno 2 pagine; il documento ne ha 1"),
             qPrintable(boxes[0].text));
    QCOMPARE(w().current_pdf, path);
    QVERIFY(!w().dirty);
}

void PageLayoutWindowTest::numbers_the_pages_as_one_step() {
    const QString base = open_pages();
    PageNumberOptions defaults;
    prompt().dialogs << [&](QDialog& shown) {
        auto& dialog = dynamic_cast<PageNumberDialog&>(shown);
        defaults = dialog.options();
        PageNumberOptions options;
        options.format = "{n} di {N}";
        options.pages = "2-3";
        dialog.set_options(options);
        return int(QDialog::Accepted);
    };
    page_action(w(), "Numeri di pagina…")->trigger();
    QCOMPARE(prompt().boxes(), QList<Shown>());
    // The dialog starts at "{n}", at the bottom centre, 10 points, every page.
    QCOMPARE(defaults.format, QString("{n}"));
    QCOMPARE(defaults.start, 1);
    QCOMPARE(defaults.position, NumberPosition::BottomCentre);
    QCOMPARE(defaults.size, 10);
    QCOMPARE(defaults.pages, QString("tutte"));
    QCOMPARE(w().current_pdf, w().temp_pdf("numbers"));
    const QStringList pages = poppler_text(w().current_pdf).split('\f');
    QVERIFY(!pages.value(0).contains(" di "));
    QVERIFY2(pages.value(1).contains("1 di 2") && pages.value(2).contains("2 di 2"),
             qPrintable(pages.join('|')));
    w().undo_edit();
    QCOMPARE(w().current_pdf, base);
}

void PageLayoutWindowTest::splits_into_parts_of_a_size() {
    const QString base = open_pages();
    const QString folder = dir.filePath("parti");
    QVERIFY(QDir().mkpath(folder));
    // A size no page fits in: each page alone, and the report says so.
    prompt().items << QString("Parti di dimensione massima");
    prompt().texts << QString("100");
    prompt().paths << folder;
    page_action(w(), "Dividi per segnalibri o dimensione…")->trigger();
    const QList<Shown> boxes = prompt().boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QString("Completato"));
    QVERIFY2(boxes[0].text.contains("parte_003.pdf: la pagina 3 da sola supera 100."),
             qPrintable(boxes[0].text));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"parte_001.pdf", "parte_002.pdf", "parte_003.pdf"}));
    QCOMPARE(w().current_pdf, base);
    QVERIFY(!w().dirty);
    // A size that is none is refused before anything is asked more.
    prompt().shown.clear();
    prompt().items << QString("Parti di dimensione massima");
    prompt().texts << QString("tanto");
    page_action(w(), "Dividi per segnalibri o dimensione…")->trigger();
    QCOMPARE(prompt().boxes(),
             (QList<Shown>{{"warning", "Dividi per segnalibri o dimensione",
                            "«tanto» non è una dimensione: scrivi per esempio 10MB o 500KB."}}));
}

ZELKORA_WINDOW_TEST_MAIN(PageLayoutWindowTest)
#include "test_page_layout_window.moc"
