// The main window's controls: the top bar, the tool panel in order, the menus, the look, and the
// page list and zoom controls wired to the page view.

#include "tests/support/fixtures.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/page_label.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

// The tool panel's layout as text: a button's label, "gap" for an extra spacing, "stretch" at the end.
QStringList panel_items(QFrame* tools) {
    // The layout is walked rather than the frame's children, because only the layout holds the
    // spacings and the order the user sees.
    QStringList items;
    QLayout* layout = tools->layout();
    for (int i = 0; i < layout->count(); ++i) {
        // The layout keeps ownership of the item, so nothing is deleted here.
        QLayoutItem* item = layout->itemAt(i);
        // A spacer item has no widget: the cast of null gives null and the branch below looks at
        // the spacer instead. A widget that is not a push button adds nothing to the list.
        if (auto* button = qobject_cast<QPushButton*>(item->widget()))
            items << button->text();
        else if (QSpacerItem* spacer = item->spacerItem())
            items << (spacer->expandingDirections() & Qt::Vertical ? "stretch" : "gap");
    }
    return items;
}

} // namespace

// The window w(), the fixture f and the folder dir come from WindowTest. Tests rely on a window in
// its starting state: the zoom rows, for example, count from 1.15 whatever the row before them
// did.
class MainWindowTest : public WindowTest {
    Q_OBJECT

private slots:
    void window_and_top_bar() {
        QCOMPARE(w().windowTitle(), QString("Zelkora PDF Manager 2.0"));
        // This is the size without the user's own resizing; wider_window_widens_only_the_view()
        // counts its 300 extra pixels from this width of 1380.
        QCOMPARE(w().size(), QSize(1380, 900));
        QVERIFY(!w().isMaximized());
        auto* topbar = w().findChild<QFrame*>("topbar");
        QVERIFY(topbar);
        QStringList texts;
        // children() lists objects in the order they were given to the bar, and includes its
        // layout, which the cast to QWidget passes over. A control added in another place
        // therefore fails the comparison even if its text is right.
        for (QObject* child : topbar->children())
            if (auto* widget = qobject_cast<QWidget*>(child)) {
                if (auto* label = qobject_cast<QLabel*>(widget))
                    texts << label->text();
                else if (auto* b = qobject_cast<QPushButton*>(widget))
                    texts << b->text();
            }
        // Beside the test program there is no assets folder: the logo stays empty.
        QCOMPARE(texts,
                 (QStringList{"",
                              "<b>Zelkora PDF Manager 2.0</b><br><span style='font-size:12px'>Gestisci, "
                              "modifica e proteggi i tuoi PDF</span>",
                              "− Zoom", "+ Zoom", "Adatta larghezza", "Nessun PDF aperto"}));
        QCOMPARE(w().status->styleSheet(), QString("color:#e5e7eb; background:transparent;"));
    }

    void tool_panel() {
        // The whole panel is compared at once, so a button that is moved, renamed or added, or a
        // lost gap, fails here and the list must change with it.
        QCOMPARE(panel_items(w().tools),
                 (QStringList{"📂 Apri PDF", "gap", "💾 Salva", "📝 Salva con nome", "↩ Reset originale",
                              "✏️ Modifica PDF", "gap", "➕ Unisci PDF", "✂ Dividi / Estrai",
                              "🗜 Comprimi", "🖼 Immagini → PDF", "📷 PDF → Immagini", "🔄 Ruota pagine",
                              "💧 Filigrana", "✍ Firma grafica", "🔒 Proteggi password", "🔍 Cerca testo",
                              "🖨 Stampa", "stretch"}));
        // This checks the literal, not the button: the pencil is one UTF-16 unit and the invisible
        // variation selector U+FE0F must follow at index 1. If an editor dropped it from this
        // source, the list above would no longer stand for the intended label.
        QCOMPARE(QString("✏️ Modifica PDF").at(1), QChar(0xFE0F));
        // A button takes a shortcut from an "&" in its text, so an empty shortcut also shows that
        // no label has a mnemonic.
        for (auto* b : w().tools->findChildren<QPushButton*>()) {
            QCOMPARE(b->minimumHeight(), 38);
            QVERIFY(b->shortcut().isEmpty() && b->toolTip().isEmpty() && b->icon().isNull());
        }
        // A lower bound, because the style sheet's min-width of 210px covers the content only and
        // the border comes on top of it.
        QVERIFY(w().tools->width() >= 210);
        QCOMPARE(w().thumbs->width(), 150);
    }

    void wider_window_widens_only_the_view() {
        // Both widths are taken before the resize, as the expected values are relative to them.
        const int tools = w().tools->width(), viewer = w().viewer->width();
        w().resize(1680, 900);
        // The layout may follow the resize only when events run, so this waits for it. 1680 - 1380
        // = 300 pixels must all go to the view; the panel and the page list are compared
        // afterwards, once the new widths are in place.
        QTRY_COMPARE(w().viewer->width(), viewer + 300);
        QCOMPARE(w().tools->width(), tools);
        QCOMPARE(w().thumbs->width(), 150);
    }

    // The menus' entries, each with the key the menu shows for it; every entry is an action owned
    // by the window itself.
    void menus() {
        QStringList entries;
        // The bar's actions are the menus' titles; menu() on each gives the menu that opens under
        // it. Submenus are not entered, so one shows up only as its title.
        for (QAction* menu : w().menuBar()->actions()) {
            entries << visible_text(menu) + ":";
            for (QAction* action : menu->menu()->actions()) {
                // Separators go into the list as a dash, so that the grouping of the entries is
                // compared too.
                if (action->isSeparator()) {
                    entries << "—";
                    continue;
                }
                // PortableText spells keys the same way on every platform and in every language,
                // for example "Ctrl+Shift+S"; the native form would make the expected list depend
                // on the machine.
                const QString key = action->shortcut().toString(QKeySequence::PortableText);
                entries << visible_text(action) + (key.isEmpty() ? QString() : " [" + key + "]");
                // An entry that opens a submenu is that QMenu's own action, with the submenu as
                // its parent, so the ownership check leaves it out.
                if (!action->menu())
                    QCOMPARE(action->parent(), &w());
            }
        }
        QCOMPARE(entries, (QStringList{"File:",
                                       "Apri PDF [Ctrl+O]",
                                       "File recenti",
                                       "—",
                                       "Salva [Ctrl+S]",
                                       "Salva con nome [Ctrl+Shift+S]",
                                       "—",
                                       "Proprietà documento…",
                                       "Rimuovi password…",
                                       "Permessi…",
                                       "Rimuovi contenuti attivi…",
                                       "Unisci PDF con un segnalibro per file…",
                                       "Segnalibri",
                                       "Firma digitale…",
                                       "Firma digitale con smart card…",
                                       "—",
                                       "Stampa [Ctrl+P]",
                                       "—",
                                       "Riduci dimensione…",
                                       "—",
                                       "Esci [Ctrl+Q]",
                                       "Modifica:",
                                       "Annulla [Ctrl+Z]",
                                       "Ripeti [Ctrl+Shift+Z]",
                                       "—",
                                       "Copia [Ctrl+C]",
                                       "Seleziona tutto [Ctrl+A]",
                                       "—",
                                       "Trova… [Ctrl+F]",
                                       "Trova successivo [F3]",
                                       "Trova precedente [Shift+F3]",
                                       "—",
                                       "Riconosci testo (OCR)…",
                                       "Pagine:",
                                       "Elimina pagine [Del]",
                                       "Duplica pagine",
                                       "—",
                                       "Ruota a sinistra",
                                       "Ruota a destra",
                                       "—",
                                       "Sposta all'inizio",
                                       "Sposta alla fine",
                                       "—",
                                       "Inserisci pagine da PDF…",
                                       "Estrai pagine selezionate…",
                                       "—",
                                       "Ritaglia pagine…",
                                       "Più pagine per foglio…",
                                       "Libretto…",
                                       "Numeri di pagina…",
                                       "Dividi per segnalibri o dimensione…",
                                       "Annotazioni:",
                                       "Evidenzia",
                                       "Sottolinea",
                                       "Barra",
                                       "Nota",
                                       "Testo libero",
                                       "Disegno a mano libera",
                                       "Rettangolo",
                                       "Ellisse",
                                       "Freccia",
                                       "—",
                                       "Elimina annotazione",
                                       "Colore…",
                                       "—",
                                       "Oscura",
                                       "—",
                                       "Appiattisci modulo",
                                       "—",
                                       "Mostra barra degli strumenti",
                                       "Visualizza:",
                                       "Zoom avanti [Ctrl++]",
                                       "Zoom indietro [Ctrl+-]",
                                       "Adatta larghezza [Ctrl+0]",
                                       "—",
                                       "Cerca testo [Ctrl+Shift+F]",
                                       "—",
                                       "Vai alla pagina… [Ctrl+G]",
                                       "Schermo intero [F11]",
                                       "Aiuto:",
                                       "Note di rilascio",
                                       "Licenza d'uso",
                                       "—",
                                       "Informazioni su Zelkora PDF Manager [F1]"}));
    }

    // Alt and a letter reach every menu, and a letter every entry of an open menu: each has one
    // mnemonic, none shared within its menu.
    void mnemonics() {
        // mnemonic() turns the letter after "&" into Alt and its capital, so "&a" and "&A" count
        // as the same one. Without such a letter the sequence is empty.
        auto mnemonic = [](const QAction* action) { return QKeySequence::mnemonic(action->text()); };
        QList<QKeySequence> titles;
        for (QAction* menu : w().menuBar()->actions()) {
            // The failure message prints the text with its "&", which shows the letter at fault.
            QVERIFY2(!mnemonic(menu).isEmpty(), qPrintable(menu->text()));
            QVERIFY2(!titles.contains(mnemonic(menu)), qPrintable(menu->text()));
            titles << mnemonic(menu);
            // The list starts empty for each menu: two menus may use the same letter, as a letter
            // is only looked up in the open one.
            QList<QKeySequence> entries;
            for (QAction* action : menu->menu()->actions()) {
                // Separators have no text and would fail the check for a mnemonic.
                if (action->isSeparator())
                    continue;
                QVERIFY2(!mnemonic(action).isEmpty(), qPrintable(action->text()));
                QVERIFY2(!entries.contains(mnemonic(action)), qPrintable(action->text()));
                entries << mnemonic(action);
            }
        }
    }

    void style_sheet() {
        // The comparison is exact, spaces included: the adjacent literals join into one string, so
        // a space at the end of a piece is part of the expected value.
        QCOMPARE(w().styleSheet(),
                 QString("#topbar { background:#111827; color:white; }"
                         "#tools { background:#f9fafb; color:#111827; border-right:1px solid #d1d5db; "
                         "min-width:210px; }"
                         "#thumbs { background:#f3f4f6; color:#111827; border-right:1px solid #d1d5db; }"
                         "QPushButton { text-align:left; padding:8px 10px; border:1px solid #d1d5db; "
                         "border-radius:8px; background:white; color:#111827; }"
                         "QPushButton:hover { background:#eef2ff; color:#111827; border-color:#9ca3af; }"));
        // The view carries a sheet of its own, so a change to the window's sheet does not cover
        // this one.
        QCOMPARE(w().viewer->styleSheet(),
                 QString("QScrollArea { background:#e5e7eb; color:#111827; border:0; }"));
    }

    void controls_call_their_operations() {
        // Open from the tool panel and from the File menu both ask with the same dialog.
        button_labelled(w().tools, "📂 Apri PDF")->click();
        // Found by position: first menu, first entry, which is "Apri PDF" in the order menus()
        // checks. Putting another entry before it would trigger the wrong action.
        w().menuBar()->actions()[0]->menu()->actions()[0]->trigger();
        button_labelled(w().tools, "💾 Salva")->click();
        button_labelled(w().tools, "📝 Salva con nome")->click();
        // No path was queued for the dialogs, so neither opening loads a document, and both ways
        // of saving must then warn instead of asking for a file name.
        const QList<Shown> expected{{"open_file", "Apri PDF", "PDF (*.pdf)"},
                                    {"open_file", "Apri PDF", "PDF (*.pdf)"},
                                    {"warning", "PDF richiesto", "Apri prima un PDF."},
                                    {"warning", "PDF richiesto", "Apri prima un PDF."}};
        QCOMPARE(f->prompt->shown, expected);
        // The file questions went without a path on purpose, so what is noted as unanswered is
        // dropped before the test ends.
        f->prompt->unanswered.clear();
    }

    void page_list() {
        const QString path = dir.filePath("list.pdf");
        write_pdf(path, pages_of(5));
        // The path must be queued before open_pdf(), whose file dialog is answered from this list.
        f->prompt->paths << path;
        w().open_pdf();
        QCOMPARE(w().thumbs->count(), 5);
        for (int r = 0; r < 5; ++r) {
            // Rows count from 0 and labels from 1: row 0 reads "Pagina 1".
            const QModelIndex entry = w().thumbs->model()->index(r, 0);
            QCOMPARE(entry.data().toString(), QString("Pagina %1").arg(r + 1));
            QCOMPARE(entry.data(Qt::SizeHintRole).toSize(), QSize(120, 34));
        }
        // Choosing an entry scrolls the view to that page's top.
        w().thumbs->setCurrentRow(2);
        // Row 2 is the third page, and page_top() takes the same zero-based index. The equality
        // also needs enough pages below it: a scroll bar stops at its maximum, so with too short a
        // document the page's top could not be reached.
        QCOMPARE(w().viewer->verticalScrollBar()->value(), w().viewer->page_top(2));
        // A new document rebuilds the list; the lost current row scrolls nothing.
        const int scrolled = w().viewer->verticalScrollBar()->value();
        // Called directly, with the view still at the third page, so a rebuild that selected the
        // first row and scrolled to it would show up as a changed value.
        w().build_thumbs();
        QCOMPARE(w().thumbs->currentRow(), -1);
        QCOMPARE(w().viewer->verticalScrollBar()->value(), scrolled);
    }

    void zoom_steps_data() {
        QTest::addColumn<double>("delta");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("zoom");
        // Each row starts from the zoom of 1.15, so one step gives 1.15 + 0.15 = 1.30.
        QTest::newRow("+1") << 0.15 << 1 << 1.30;
        QTest::newRow("+2") << 0.15 << 2 << 1.45;
        QTest::newRow("+12 reaches 2.95") << 0.15 << 12 << 2.95;
        // Twelve steps give 1.15 + 12 × 0.15 = 2.95, still inside the range; the thirteenth would
        // give 3.10 and is held at 3.0.
        QTest::newRow("+13 stops at 3.0") << 0.15 << 13 << 3.0;
        QTest::newRow("+20 stays at 3.0") << 0.15 << 20 << 3.0;
        QTest::newRow("-1") << -0.15 << 1 << 1.00;
        QTest::newRow("-5 reaches 0.40") << -0.15 << 5 << 0.40;
        // Five steps down give 1.15 - 0.75 = 0.40; the sixth would give 0.25 and is held at 0.35.
        QTest::newRow("-6 stops at 0.35") << -0.15 << 6 << 0.35;
        QTest::newRow("-9 stays at 0.35") << -0.15 << 9 << 0.35;
    }
    void zoom_steps() {
        QFETCH(double, delta);
        QFETCH(int, steps);
        QFETCH(double, zoom);
        // The steps are taken one at a time, as by repeated clicks, so the limit is met on the way
        // and further steps must leave the zoom there.
        for (int i = 0; i < steps; ++i)
            w().zoom(delta);
        // 0.15 has no exact binary form and the error adds up over the steps, hence the tolerance.
        // On failure 17 digits show the value in full.
        QVERIFY2(qAbs(w().viewer->zoom() - zoom) < 1e-9,
                 qPrintable(QString::number(w().viewer->zoom(), 'g', 17)));
    }

    void fit_width_data() {
        QTest::addColumn<double>("page_width");
        QTest::addColumn<int>("view_width");
        QTest::newRow("letter in a wide view") << 612.0 << 1000;
        // 320 - 60 leaves at most 260 pixels, so 300 is used instead: 300 / 612 is about 0.49.
        QTest::newRow("narrow view: at least 300 pixels") << 612.0 << 320;
        // With about 940 usable pixels the ratio is 4.7, above the upper limit.
        QTest::newRow("small page: limited to 3.0") << 200.0 << 1000;
        // 940 / 4000 is about 0.235, below the lower limit.
        QTest::newRow("poster: limited to 0.35") << 4000.0 << 1000;
    }
    void fit_width() {
        QFETCH(double, page_width);
        QFETCH(int, view_width);
        const QString path = dir.filePath("fit.pdf");
        // Only the first page counts.
        write_pdf(path, {PageSpec{page_width, 500}, PageSpec{100, 100}});
        f->prompt->paths << path;
        w().open_pdf();
        // Set after opening, and waited for below, so that the viewport is measured at its final
        // width.
        w().viewer->setFixedWidth(view_width);
        QTRY_COMPARE(w().viewer->width(), view_width);
        // Read before fit_width(), because a new zoom can show or hide a scroll bar and so change
        // the viewport's width.
        const int viewport = w().viewer->viewport()->width();
        w().fit_width();
        // The 60 pixels are a margin kept beside the page. The minimum of 300 is applied before
        // the division and the zoom limits after it, so a very wide page still ends at 0.35.
        const double expected = std::clamp(std::max(300, viewport - 60) / page_width, 0.35, 3.0);
        QCOMPARE(w().viewer->zoom(), expected);
        // Makes sure that the plain case really is plain: if neither the minimum nor a limit
        // applies, the expected value is the bare ratio, about 1.5 here. Otherwise this row could
        // pass on a limit alone.
        if (view_width == 1000 && page_width == 612.0)
            QVERIFY(qAbs(expected - (viewport - 60) / 612.0) < 1e-12);
    }

    void fit_width_without_a_document() {
        // With no page to measure, the zoom must stay at its starting value and nothing may divide
        // by a missing width.
        w().fit_width();
        QCOMPARE(w().viewer->zoom(), 1.15);
    }
};

// The test class has Q_OBJECT and is defined in a .cpp, so its moc output has to be included here,
// after the class.
ZELKORA_WINDOW_TEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
