#include "app/main_window.h"

#include "app/constants.h"
#include "app/dialog_folders.h"
#include "app/shared_routines.h"
#include "app/status_text.h"
#include "app/tool_panel_scroll.h"
#include "app/wheel_zoom.h"
#include "prompt/widget_prompt.h"
#include "view/find_bar.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The zoom buttons' step; Ctrl+wheel and the zoom shortcuts take the same.
constexpr double ZOOM_STEP = 0.15;

// The platform's keys for `key`, or `fallback` where it has none.
QList<QKeySequence> keys_for(QKeySequence::StandardKey key, const QKeySequence& fallback = {}) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty() && !fallback.isEmpty())
        keys << fallback;
    return keys;
}

} // namespace

MainWindow::MainWindow(std::unique_ptr<Prompt> prompt)
    : folders_(std::make_unique<DialogFolders>([this] { return user_document(); })),
      prompt_(prompt ? std::move(prompt) : std::make_unique<WidgetPrompt>()) {
    prompt_->dialog_folders = folders_.get();
    setWindowTitle(APP_NAME);
    if (QFileInfo::exists(ICON_PATH()))
        setWindowIcon(QIcon(ICON_PATH()));
    resize(1380, 900);
    _build_ui();
    _build_menu();
    _build_edit_menu();
    _build_find_bar();
    _build_ocr_entry();
    // After the widgets, whose sizes bound the window's.
    restore_window_place();
    setAcceptDrops(true);
}

MainWindow::~MainWindow() {
    // The page view may hold a work file open; close it before the temporary folder goes, since
    // some systems refuse to remove an open file.
    viewer->close_document();
    // So does the find bar's search, with its own copy.
    find_bar->cancel();
}

void MainWindow::_build_ui() {
    auto* central = new QWidget;
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* topbar = new QFrame;
    topbar->setObjectName("topbar");
    auto* top = new QHBoxLayout(topbar);
    top->setContentsMargins(18, 10, 18, 10);

    auto* logo = new QLabel;
    if (QFileInfo::exists(PNG_ICON_PATH()))
        logo->setPixmap(
            QPixmap(PNG_ICON_PATH()).scaled(42, 42, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    top->addWidget(logo);

    auto* title =
        new QLabel(QString("<b>%1</b><br><span style='font-size:12px'>Gestisci, modifica e proteggi "
                           "i tuoi PDF</span>")
                       .arg(APP_NAME));
    // Every style here sets a colour with its background, or neither, so a dark desktop palette
    // never pairs its own light text with a light background of the window's.
    title->setStyleSheet("color:white; background:transparent; font-size:18px;");
    top->addWidget(title);
    top->addStretch();

    auto* zoom_out = new QPushButton("− Zoom");
    connect(zoom_out, &QPushButton::clicked, this, [this] { zoom(-ZOOM_STEP); });
    top->addWidget(zoom_out);
    auto* zoom_in = new QPushButton("+ Zoom");
    connect(zoom_in, &QPushButton::clicked, this, [this] { zoom(+ZOOM_STEP); });
    top->addWidget(zoom_in);
    auto* fit = new QPushButton("Adatta larghezza");
    connect(fit, &QPushButton::clicked, this, &MainWindow::fit_width);
    top->addWidget(fit);

    status = new QLabel(NO_DOCUMENT_STATUS);
    status->setStyleSheet("color:#e5e7eb; background:transparent;");
    top->addWidget(status);
    root->addWidget(topbar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    tools = new QFrame;
    tools->setObjectName("tools");
    auto* panel = new QVBoxLayout(tools);
    panel->setContentsMargins(12, 14, 12, 14);
    panel->setSpacing(8);

    using Operation = void (MainWindow::*)();
    auto btn = [&](const QString& label, Operation operation) {
        auto* button = new QPushButton(label);
        button->setMinimumHeight(38);
        connect(button, &QPushButton::clicked, this, operation);
        panel->addWidget(button);
    };
    btn("📂 Apri PDF", &MainWindow::open_pdf);
    panel->addSpacing(8);
    btn("💾 Salva", &MainWindow::save_pdf);
    btn("📝 Salva con nome", &MainWindow::save_as_pdf);
    btn("↩ Reset originale", &MainWindow::reset_original);
    btn("✏️ Modifica PDF", &MainWindow::simple_edit_pdf);
    panel->addSpacing(8);
    btn("➕ Unisci PDF", &MainWindow::merge_pdf);
    btn("✂ Dividi / Estrai", &MainWindow::split_pdf);
    btn("🗜 Comprimi", &MainWindow::compress_pdf);
    btn("🖼 Immagini → PDF", &MainWindow::images_to_pdf);
    btn("📷 PDF → Immagini", &MainWindow::pdf_to_images);
    btn("🔄 Ruota pagine", &MainWindow::rotate_pages);
    btn("💧 Filigrana", &MainWindow::watermark_pdf);
    btn("✍ Firma grafica", &MainWindow::sign_pdf);
    btn("🔒 Proteggi password", &MainWindow::protect_pdf);
    btn("🔍 Cerca testo", &MainWindow::search_text);
    btn("🖨 Stampa", &MainWindow::print_pdf);
    panel->addStretch();
    // A window shorter than the panel scrolls it; its buttons keep their size.
    body->addWidget(new ToolPanelScroll(tools), 0);

    thumbs = new PageList;
    thumbs->setObjectName("thumbs");
    thumbs->setFixedWidth(150);
    // A style sheet that sets only the right border leaves the list its own frame on every side;
    // without that frame the rule's right border is all there is.
    thumbs->setFrameShape(QFrame::NoFrame);
    connect(thumbs, &PageList::currentRowChanged, this, &MainWindow::goto_thumb);

    viewer = new PDFViewer;
    body->addWidget(_build_side_tabs());
    body->addWidget(_build_signature_column(), 1);
    // A long document is measured after its first page shows; a damaged one may then turn out
    // to have fewer pages than it claimed.
    connect(viewer, &PDFViewer::page_count_changed, this, [this] {
        build_thumbs();
        status->setText(status_text(current_pdf, viewer->page_count(), dirty));
    });
    root->addLayout(body, 1);
    new WheelZoom(viewer->viewport(), [this](int steps) { zoom(steps * ZOOM_STEP); });

    setCentralWidget(central);
    page_label = new QLabel;
    statusBar()->addPermanentWidget(page_label);
    zoom_label = new QLabel;
    statusBar()->addPermanentWidget(zoom_label);
    show_zoom();
    // Labels take both colours from the palette (the status bar's, a dialog's); the window's own
    // light surfaces set their text dark themselves.
    setStyleSheet(
        "#topbar { background:#111827; color:white; }"
        "#tools { background:#f9fafb; color:#111827; border-right:1px solid #d1d5db; min-width:210px; }"
        "#thumbs { background:#f3f4f6; color:#111827; border-right:1px solid #d1d5db; }"
        "QPushButton { text-align:left; padding:8px 10px; border:1px solid #d1d5db; "
        "border-radius:8px; background:white; color:#111827; }"
        "QPushButton:hover { background:#eef2ff; color:#111827; border-color:#9ca3af; }");
}

void MainWindow::_build_menu() {
    // Each entry is an action owned by the window itself, whatever menu shows it; the menu shows
    // its first key.
    auto entry = [this](QMenu* menu, const QString& label, auto operation,
                        const QList<QKeySequence>& keys = {}) {
        auto* action = new QAction(label, this);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, operation);
        menu->addAction(action);
        return action;
    };
    QMenu* file = menuBar()->addMenu("&File");
    entry(file, "&Apri PDF", &MainWindow::open_pdf, keys_for(QKeySequence::Open));
    recent_menu = file->addMenu("File &recenti");
    fill_recent_menu();
    file->addSeparator();
    entry(file, "&Salva", &MainWindow::save_pdf, keys_for(QKeySequence::Save));
    entry(file, "Salva con &nome", &MainWindow::save_as_pdf,
          keys_for(QKeySequence::SaveAs, QKeySequence("Ctrl+Shift+S")));
    file->addSeparator();
    _build_property_entries(file);
    entry(file, "Firma &digitale…", &MainWindow::digital_sign_pdf);
    entry(file, "Firma digitale con smart &card…", &MainWindow::digital_sign_with_card);
    file->addSeparator();
    entry(file, "S&tampa", &MainWindow::print_pdf, keys_for(QKeySequence::Print));
    file->addSeparator();
    entry(file, "R&iduci dimensione…", &MainWindow::shrink_pdf);
    file->addSeparator();
    entry(file, "&Esci", &MainWindow::close, keys_for(QKeySequence::Quit, QKeySequence("Ctrl+Q")));

    _build_page_menu();
    _build_annotation_menu();

    QMenu* view = menuBar()->addMenu("&Visualizza");
    // Ctrl+= too: the plus sign needs Shift on most keyboards.
    entry(
        view, "Zoom &avanti", [this] { zoom(+ZOOM_STEP); },
        keys_for(QKeySequence::ZoomIn) << QKeySequence("Ctrl+="));
    entry(
        view, "Zoom &indietro", [this] { zoom(-ZOOM_STEP); }, keys_for(QKeySequence::ZoomOut));
    entry(view, "Adatta &larghezza", &MainWindow::fit_width, {QKeySequence("Ctrl+0")});
    view->addSeparator();
    // Ctrl+F, the standard find, opens the find bar (app/find_commands.cpp); the panel's search
    // that lists pages takes Ctrl+Maiusc+F.
    entry(view, "&Cerca testo", &MainWindow::search_text, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
    _build_reading_actions(view);

    QMenu* help = menuBar()->addMenu("&Aiuto");
    entry(help, "&Note di rilascio", [this] { show_text_file("Note di rilascio", RELEASE_NOTES_PATH()); });
    entry(help, "&Licenza d'uso", [this] { show_text_file("Licenza d'uso", LICENSE_PATH()); });
    help->addSeparator();
    entry(help, "&Informazioni su Zelkora PDF Manager", &MainWindow::show_about, {QKeySequence(Qt::Key_F1)});
}
