// The window under a dark desktop palette: every style sheet gives a widget both of its colours
// or neither, and every button, label, caption and box stays readable, the pages white.

#include "tests/support/pdf_builder.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/find_bar.h"
#include "view/page_list.h"
#include "view/page_thumbnails.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

#include <map>

namespace {

// The rules of a style sheet: each selector's declarations; a sheet without braces is one rule
// for the widget that holds it.
struct Rule {
    QString selector;
    QStringList properties;
};

QList<Rule> rules_of(const QString& sheet) {
    QList<Rule> rules;
    auto properties = [](const QString& declarations) {
        QStringList names;
        for (const QString& declaration : declarations.split(';', Qt::SkipEmptyParts)) {
            const QString name = declaration.section(':', 0, 0).trimmed().toLower();
            if (!name.isEmpty())
                names << name;
        }
        return names;
    };
    if (!sheet.contains('{')) {
        if (!sheet.trimmed().isEmpty())
            rules.append(Rule{"*", properties(sheet)});
        return rules;
    }
    static const QRegularExpression block(R"(([^{}]+)\{([^{}]*)\})");
    for (auto it = block.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rules.append(Rule{m.captured(1).trimmed(), properties(m.captured(2))});
    }
    return rules;
}

// Whether a rule sets the foreground, and the background.
bool sets_colour(const Rule& rule) {
    return rule.properties.contains("color");
}
bool sets_background(const Rule& rule) {
    return rule.properties.contains("background") || rule.properties.contains("background-color");
}

int luminance(QRgb c) {
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// How far the text of `area` stands from its background: the background is the commonest colour,
// the text the grey (antialiased text is grey between its colour and the background; emoji and
// pictures are coloured) that differs most from it in luminance.
int text_contrast(const QImage& area) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            ++counts[area.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            background = colour;
        }
    int farthest = 0;
    for (const auto& [colour, n] : counts) {
        const int chroma = std::max({qRed(colour), qGreen(colour), qBlue(colour)}) -
                           std::min({qRed(colour), qGreen(colour), qBlue(colour)});
        if (chroma < 48)
            farthest = std::max(farthest, std::abs(luminance(colour) - luminance(background)));
    }
    return farthest;
}

QPalette dark_palette() {
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), text(0xf0, 0xf0, 0xf0), base(0x1e, 0x1e, 0x1e);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// The clearly readable: a difference of luminance of at least this much, out of 255.
constexpr int READABLE = 100;

} // namespace

class DarkPaletteTest : public WindowTest {
    Q_OBJECT
    QPalette light_;

private slots:
    void initTestCase() {
        // Fusion draws with the palette, as desktop styles do.
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        light_ = QApplication::palette();
        QApplication::setPalette(dark_palette());
    }
    void cleanupTestCase() { QApplication::setPalette(light_); }

    // Every style sheet of the window and its widgets, the page view and the find bar included.
    void every_rule_sets_both_colours_or_neither() {
        QList<QWidget*> widgets = w().findChildren<QWidget*>();
        widgets.prepend(&w());
        int rules = 0;
        for (QWidget* widget : widgets)
            for (const Rule& rule : rules_of(widget->styleSheet())) {
                ++rules;
                QVERIFY2(sets_colour(rule) == sets_background(rule),
                         qPrintable(QString("%1 %2: %3")
                                        .arg(widget->metaObject()->className(), rule.selector,
                                             rule.properties.join(", "))));
            }
        // The window's sheet, the title's, the status line's, the page view's, the find bar's.
        QVERIFY2(rules >= 10, qPrintable(QString::number(rules)));
    }

    void controls_readable() {
        const QString path = dir.filePath("a.pdf");
        write_pdf(path, pages_of(3, 300, 200));
        prompt().paths << path;
        w().open_pdf();
        QCOMPARE(w().viewer->page_count(), 3);
        w().find_bar->open_bar();
        w().find_bar->field->setText("Pagina");
        QTRY_VERIFY_WITH_TIMEOUT(!w().find_bar->searching() && !w().find_bar->hits().empty(), WORK_WAIT_MS);
        auto* thumbnails = dynamic_cast<PageThumbnails*>(w().thumbs->itemDelegate());
        QVERIFY(thumbnails);
        QTRY_VERIFY_WITH_TIMEOUT(thumbnails->has_image(0), WORK_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(w().viewer->page_drawn(0), WORK_WAIT_MS);
        QCoreApplication::processEvents();
        const QImage window = w().grab().toImage().convertToFormat(QImage::Format_RGB32);

        auto area_of = [&](QWidget* widget, QRect part = {}) {
            if (part.isNull())
                part = widget->rect();
            return window.copy(QRect(widget->mapTo(&w(), part.topLeft()), part.size()));
        };
        auto readable = [&](const QString& what, const QImage& area) {
            const int contrast = text_contrast(area);
            QVERIFY2(contrast >= READABLE, qPrintable(QString("%1: %2").arg(what).arg(contrast)));
        };

        // The tool panel's buttons and the top bar's, right of the symbol each panel button begins with.
        const QList<QPushButton*> buttons = w().findChildren<QPushButton*>();
        QVERIFY(buttons.size() >= 18);
        for (QPushButton* b : buttons) {
            if (!b->isVisible())
                continue;
            const bool symbol = w().tools->isAncestorOf(b);
            const QRect text = b->rect().adjusted(symbol ? 44 : 8, b->height() / 4, -12, -b->height() / 4);
            readable(b->text(), area_of(b, text));
        }
        // The labels: the title, the status line, the zoom in the status bar, the find bar's count.
        for (QLabel* label : w().findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                readable(label->text(), area_of(label));
        // The find bar's field and its buttons, on the bar's light grey.
        readable("field", area_of(w().find_bar->field, w().find_bar->field->rect().adjusted(4, 4, -30, -4)));
        for (QToolButton* b : w().find_bar->findChildren<QToolButton*>())
            if (b->isVisible())
                readable(b->text(), area_of(b));
        // The page list's captions "Pagina n", below each thumbnail.
        const QRect entry = w().thumbs->visualRect(w().thumbs->model()->index(0, 0));
        readable("Pagina 1",
                 window.copy(QRect(w().thumbs->viewport()->mapTo(&w(), entry.topLeft()), entry.size())
                                 .adjusted(0, entry.height() - 24, 0, 0)));

        // The pages stay white on the page area's grey.
        PDFViewer* viewer = w().viewer;
        const QPoint corner = viewer->viewport()->mapTo(
            &w(), QPoint(viewer->page_left(0) + 14 + 3,
                         int(viewer->page_top(0) - viewer->scroll_position()) + 14 + 3));
        QCOMPARE(window.pixelColor(corner), QColor(Qt::white));
        QCOMPARE(
            window.pixelColor(viewer->viewport()->mapTo(&w(), QPoint(3, viewer->viewport()->height() / 4))),
            QColor(0xe5, 0xe7, 0xeb));
    }
};

ZELKORA_WINDOW_TEST_MAIN(DarkPaletteTest)
#include "test_dark_palette.moc"
