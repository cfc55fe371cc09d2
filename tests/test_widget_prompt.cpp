// The real prompt's question before files of the same names are replaced: its words, its two
// answers in Italian, and "No" for a box closed without an answer.

#include "prompt/widget_prompt.h"
#include "tests/support/windows_left.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class WidgetPromptTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }

    void replace_files_asks_si_or_no_data() {
        QTest::addColumn<QString>("press"); // a button's text, or "" to close the box
        QTest::addColumn<bool>("answer");
        QTest::newRow("Sì") << "Sì" << true;
        QTest::newRow("No") << "No" << false;
        QTest::newRow("closed") << "" << false;
    }
    void replace_files_asks_si_or_no() {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        WidgetPrompt prompt;
        QString title;
        QString text;
        QStringList buttons;
        QString default_button;
        // Answers the box once it shows, as the user would.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            buttons.sort();
            default_button = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (press.isEmpty()) {
                box->reject();
                return;
            }
            for (QAbstractButton* button : box->buttons())
                if (button->text() == press)
                    button->click();
        });
        poll.start(10);
        QCOMPARE(prompt.replace_files(nullptr, "Dividi / Estrai", 2000), answer);
        QCOMPARE(title, QString("Dividi / Estrai"));
        QCOMPARE(text, QString("La cartella contiene già 2000 file con gli stessi nomi. Sostituirli?"));
        QCOMPARE(buttons, (QStringList{"No", "Sì"}));
        QCOMPARE(default_button, QString("No"));
    }
};

QTEST_MAIN(WidgetPromptTest)
#include "test_widget_prompt.moc"
