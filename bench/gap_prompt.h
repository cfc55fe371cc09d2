#pragma once
// The prompt the interface-gap benchmark drives the main window with: it answers every
// operation's questions as a user who goes straight through would (one text box, one written
// signature, a split, a print to a PDF file…), and can press "Annulla" on the progress display
// a given time after the work has started, to measure how soon the window is back.

#include "bench/file_prompt.h"
#include "ops/dialogs/split_dialog.h"
#include "overlay/multi_text_edit_dialog.h"
#include "overlay/signature_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <optional>

class GapPrompt : public FilePrompt {
public:
    QString save_as;     // where the whole-file operations write
    QString folder;      // where a split or the page pictures go
    QStringList files;   // what "open several files" answers: a merge's files, pictures
    QString insert_from; // the PDF whose pages "Inserisci pagine da PDF…" inserts
    int middle_page = 1; // 1-based: where the text box and the signature go
    SplitOptions split;  // the split dialog's answer
    QString print_to;    // the PDF file the printer writes
    int print_from = 0;  // a range of pages to print (1-based); 0 prints every page
    int print_last = 0;
    QString picture_format = "PNG";

    // "Annulla" pressed this long after the progress display appears; none: never pressed.
    std::optional<int> cancel_after_ms;
    QElapsedTimer pressed;    // started as "Annulla" is pressed
    bool press_armed = false; // the timer started, on the first display since arming
    bool was_pressed = false;
    int page_at_press = 0; // the last step shown when it was pressed
    double shown_ms = 0;   // how long the last progress display lived: the work's own time

    // The open dialog of "Inserisci pagine da PDF…" (the only one with that caption) gets its
    // file; every other opening the benchmark's document.
    QString open_file(QWidget* parent, const QString& caption, const QString& filter,
                      const QString& start) override {
        return caption == "Inserisci pagine da PDF" ? insert_from
                                                    : FilePrompt::open_file(parent, caption, filter, start);
    }
    QString save_file(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return save_as;
    }
    QString existing_folder(QWidget*, const QString&, const QString&) override { return folder; }
    QStringList open_files(QWidget*, const QString&, const QString&, const QString&) override {
        return files;
    }
    std::optional<QString> item(QWidget*, const QString& title, const QString&, const QStringList&,
                                int) override {
        return title == "Formato immagine" ? picture_format : QString("90");
    }
    std::optional<QString> text(QWidget*, const QString& title, const QString&, bool,
                                const QString&) override {
        return title == "Pagine" ? QString("tutte") : QString("assente");
    }

    int run(QDialog& dialog) override {
        if (dialog.inherits("WatermarkDialog"))
            return QDialog::Accepted;
        if (auto* editor = dynamic_cast<MultiTextEditDialog*>(&dialog)) {
            editor->page->setValue(middle_page);
            editor->text->setPlainText("Approvato il 12/03");
            editor->add_text_box();
            return QDialog::Accepted;
        }
        if (auto* options = dynamic_cast<SignatureDialog*>(&dialog)) {
            options->mode->setCurrentText("Firma scritta");
            options->text->setText("Mario Rossi");
            options->page->setValue(middle_page);
            return QDialog::Accepted;
        }
        if (dialog.inherits("SignaturePlacementDialog")) {
            dialog.accept();
            return dialog.result();
        }
        if (auto* splitting = dynamic_cast<SplitDialog*>(&dialog)) {
            splitting->set_options(split);
            return QDialog::Accepted;
        }
        if (auto* printing = qobject_cast<QPrintDialog*>(&dialog)) {
            QPrinter& printer = *printing->printer();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(print_to);
            if (print_from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(print_from, print_last);
            } else {
                printer.setPrintRange(QPrinter::AllPages);
            }
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }
    void message(QWidget*, MessageKind kind, const QString& title, const QString& text) override {
        if (kind != MessageKind::Information)
            failure = title + ": " + text;
    }

    // Shown nowhere; "Annulla" is pressed by a timer of the user-interface thread, as a click
    // would come, between two of the window's looks at the display.
    std::unique_ptr<ProgressView> progress(QWidget*, const QString&) override {
        struct Timed : ProgressView {
            GapPrompt& prompt;
            bool cancelled_ = false;
            QTimer press;
            QElapsedTimer life;
            explicit Timed(GapPrompt& owner) : prompt(owner) {
                life.start();
                if (!prompt.cancel_after_ms || prompt.press_armed)
                    return;
                prompt.press_armed = true;
                press.setSingleShot(true);
                press.setTimerType(Qt::PreciseTimer);
                QObject::connect(&press, &QTimer::timeout, [this] {
                    cancelled_ = true;
                    prompt.was_pressed = true;
                    prompt.pressed.start();
                });
                press.start(*prompt.cancel_after_ms);
            }
            void update(const QString&, int done, int) override {
                if (!cancelled_)
                    prompt.page_at_press = done;
            }
            bool cancelled() const override { return cancelled_; }
            ~Timed() override { prompt.shown_ms = double(life.nsecsElapsed()) / 1e6; }
        };
        return std::make_unique<Timed>(*this);
    }
};
