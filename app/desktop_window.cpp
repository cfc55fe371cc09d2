// What makes the main window behave as a desktop program's: a title that names the document,
// the recent files, files dropped on the window, the zoom in the status bar, and the window's
// size and place kept between runs.

#include "app/app_settings.h"
#include "app/constants.h"
#include "app/dropped_files.h"
#include "app/main_window.h"
#include "app/recent_files.h"
#include "prompt/prompt.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <cmath>

namespace {

const QString GEOMETRY_KEY = QStringLiteral("window/geometry");

// Hands `files` to the next file dialog of `operation` and takes back whatever it left, so no
// later dialog answers with them.
template <typename Operation>
void with_preselection(Prompt& prompt, const QStringList& files, Operation operation) {
    prompt.preselect(files);
    operation();
    prompt.clear_preselection();
}

// A menu entry's text shows an ampersand only doubled; a single one would mark a mnemonic.
QString menu_text(QString text) {
    return text.replace('&', "&&");
}

} // namespace

QString MainWindow::user_document() const {
    return dirty ? original_pdf : current_pdf;
}

void MainWindow::publish_state() {
    const QString document = user_document();
    if (document.isEmpty()) {
        setWindowTitle(APP_NAME);
        setWindowModified(false);
        return;
    }
    // "[*]" is where the toolkit shows its modified mark; one in the file name stays as it is.
    const QString name = QFileInfo(document).fileName().replace("[*]", "[*][*]");
    setWindowTitle(QString("%1[*] — %2").arg(name, APP_NAME));
    setWindowModified(dirty);
    if (!dirty) {
        add_recent_file(current_pdf);
        fill_recent_menu();
    }
}

void MainWindow::fill_recent_menu() {
    if (!recent_menu)
        return;
    recent_menu->clear();
    const QStringList files = recent_files();
    int number = 0;
    for (const QString& path : files) {
        ++number;
        // Each entry's number is its mnemonic: 1 to 9, then the 0 of 10.
        const QString mnemonic = number < 10 ? QString("&%1").arg(number) : QString("1&0");
        const QString label = mnemonic + " " + menu_text(QDir::toNativeSeparators(path));
        QAction* action = recent_menu->addAction(label);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { open_recent(path); });
    }
    if (files.isEmpty())
        recent_menu->addAction("Nessun file recente")->setEnabled(false);
    recent_menu->addSeparator();
    QAction* clear = recent_menu->addAction("&Cancella elenco");
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        clear_recent_files();
        fill_recent_menu();
    });
}

void MainWindow::open_recent(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        remove_recent_file(path);
        fill_recent_menu();
        prompt().message(this, MessageKind::Warning, "File recenti",
                         QString("Il file non esiste più ed è stato tolto dall'elenco:\n%1")
                             .arg(QDir::toNativeSeparators(path)));
        return;
    }
    with_preselection(prompt(), {path}, [this] { open_pdf(); });
}

void MainWindow::open_dropped(const QStringList& files) {
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    const Dropped dropped = dropped_files(urls);
    switch (dropped.action) {
    case DropAction::Open:
        with_preselection(prompt(), dropped.files, [this] { open_pdf(); });
        break;
    case DropAction::Merge:
        with_preselection(prompt(), dropped.files, [this] { merge_pdf(); });
        break;
    case DropAction::Images:
        with_preselection(prompt(), dropped.files, [this] { images_to_pdf(); });
        break;
    case DropAction::None:
        break;
    }
}

namespace {

void accept_if_taken(QDropEvent* event) {
    if (event->mimeData()->hasUrls() && dropped_files(event->mimeData()->urls()).action != DropAction::None)
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    accept_if_taken(event);
}

// Over every part of the window alike: none of its widgets takes files of its own.
void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    accept_if_taken(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
    const Dropped dropped = dropped_files(event->mimeData()->urls());
    if (dropped.action == DropAction::None) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The program that dragged the files waits for the drop to end: the operation, with its
    // questions, runs after it from the event loop.
    QTimer::singleShot(0, this, [this, files = dropped.files] { open_dropped(files); });
}

void MainWindow::show_zoom() {
    zoom_label->setText(QString("Zoom: %1%").arg(std::lround(viewer->zoom() * 100)));
}

void MainWindow::restore_window_place() {
    const QByteArray geometry = AppSettings().value(GEOMETRY_KEY).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

void MainWindow::keep_window_place() {
    AppSettings().setValue(GEOMETRY_KEY, saveGeometry());
}
