/*
 * Answers each prompt with a modal Qt dialog and turns its result into the form the interface
 * promises: an empty text or list for a cancelled file dialog, no value for a cancelled input, a
 * bool or an enum for a message box. Boxes that need their own button labels are built by hand,
 * the others come from Qt's static helpers. Progress works differently: it returns an object at
 * once, which the caller updates, polls for cancellation and finally drops.
 */
#include "prompt/widget_prompt.h"

#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

QString WidgetPrompt::open_file(QWidget* parent, const QString& caption, const QString& filter,
                                const QString& folder) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList WidgetPrompt::open_files(QWidget* parent, const QString& caption, const QString& filter,
                                     const QString& folder) {
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString WidgetPrompt::save_file(QWidget* parent, const QString& caption, const QString& suggested,
                                const QString& filter, const QString& folder) {
    // The dialog takes its starting folder and the proposed name as one path.
    return QFileDialog::getSaveFileName(parent, caption, QDir(folder).filePath(suggested), filter);
}

QString WidgetPrompt::existing_folder(QWidget* parent, const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

std::optional<QString> WidgetPrompt::text(QWidget* parent, const QString& title, const QString& label,
                                          bool secret, const QString& initial) {
    bool ok = false;
    // The flag is what tells a cancelled dialog from an empty answer: OK on an empty line gives an
    // optional holding "", Cancel gives no value.
    QString answer = QInputDialog::getText(parent, title, label,
                                           secret ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

std::optional<int> WidgetPrompt::integer(QWidget* parent, const QString& title, const QString& label,
                                         int value, int minimum, int maximum) {
    bool ok = false;
    // The 1 is the step of the spin box. The number alone cannot show a cancellation, since any
    // value in the range is a valid answer.
    const int answer = QInputDialog::getInt(parent, title, label, value, minimum, maximum, 1, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

std::optional<QColor> WidgetPrompt::color(QWidget* parent, const QString& title, const QColor& initial) {
    // Qt reports a cancelled colour dialog as an invalid colour, so no separate flag is needed.
    const QColor chosen = QColorDialog::getColor(initial, parent, title);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QString> WidgetPrompt::item(QWidget* parent, const QString& title, const QString& label,
                                          const QStringList& items, int current) {
    bool ok = false;
    // The false makes the list non-editable, so an accepted answer is one of the items.
    QString answer = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

void WidgetPrompt::message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(parent, title, text);
        break;
    case MessageKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case MessageKind::Critical:
        QMessageBox::critical(parent, title, text);
        break;
    }
}

bool WidgetPrompt::question(QWidget* parent, const QString& title, const QString& text) {
    // No is the default button, so Enter pressed at once declines; whatever is not Yes counts as
    // no.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

bool WidgetPrompt::replace_files(QWidget* parent, const QString& title, int count) {
    QMessageBox box(QMessageBox::Question, title, replace_files_text(count),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // No translation of the toolkit is installed, so the answers are worded here.
    box.button(QMessageBox::Yes)->setText("Sì");
    // button() finds these because the constructor was given the same standard buttons; for one
    // not in the box it returns null.
    box.button(QMessageBox::No)->setText("No");
    // Replacing what is there is never the answer a stray key press gives.
    box.setDefaultButton(QMessageBox::No);
    // Escape and the window's close button count as a click on No.
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    // If exec() ends without a click, standardButton gives NoButton, which also leaves the files
    // alone.
    return box.standardButton(box.clickedButton()) == QMessageBox::Yes;
}

SaveChoice WidgetPrompt::save_changes(QWidget* parent, const QString& title, const QString& text,
                                      const QString& detail) {
    QMessageBox box(QMessageBox::Warning, title, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setInformativeText(detail);
    // No translation of the toolkit is installed, so the three answers are worded here.
    box.button(QMessageBox::Save)->setText("Salva");
    box.button(QMessageBox::Discard)->setText("Non salvare");
    box.button(QMessageBox::Cancel)->setText("Annulla");
    // Enter pressed at once saves, and Escape cancels, so neither key drops the changes.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // A box left without an answer (a signal ending the program meanwhile) keeps everything.
    const QMessageBox::StandardButton answer = box.standardButton(box.clickedButton());
    if (answer == QMessageBox::Save)
        return SaveChoice::Save;
    if (answer == QMessageBox::Discard)
        return SaveChoice::Discard;
    return SaveChoice::Cancel;
}

int WidgetPrompt::run(QDialog& dialog) {
    return dialog.exec();
}

namespace {

// The toolkit's progress dialog, window-modal over the main window, shown only when the work
// lasts longer than half a second.
class DialogProgress : public ProgressView {
public:
    DialogProgress(QWidget* parent, const QString& title) : dialog_(parent) {
        dialog_.setWindowTitle(title);
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setCancelButtonText("Annulla");
        // With Qt's defaults the dialog would reset and hide on reaching its maximum, as after
        // update(text, 5, 5), although the work may go on with another step and another total.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setMinimumDuration(500);
        dialog_.setMinimumWidth(360);
        // An empty range shows a moving bar until an update brings a total.
        dialog_.setRange(0, 0);
        dialog_.setValue(0);
    }
    // The dialog is modal, so setValue may process pending events: other slots can run before this
    // returns, and that is also how a click on "Annulla" gets noticed.
    void update(const QString& text, int done, int total) override {
        if (dialog_.labelText() != text)
            dialog_.setLabelText(text);
        // With done 3 and total 10 the range becomes 0 to 10 and the value 3; with total 0 the
        // range is 0 to 0 and the value is held at 0.
        if (dialog_.maximum() != total)
            dialog_.setRange(0, total);
        // Shows the dialog once the minimum duration has passed.
        dialog_.setValue(total > 0 ? done : 0);
    }
    bool cancelled() const override { return dialog_.wasCanceled(); }

private:
    // Held by value, so dropping the view closes the dialog. It is also a Qt child of the parent
    // widget, so the view must go before that parent does, or the parent would delete a member.
    QProgressDialog dialog_;
};

} // namespace

std::unique_ptr<ProgressView> WidgetPrompt::progress(QWidget* parent, const QString& title) {
    return std::make_unique<DialogProgress>(parent, title);
}
