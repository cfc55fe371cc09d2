#pragma once

#include "app/background_work.h"
#include "app/document_source.h"
#include "app/edit_history.h"
#include "app/file_identity.h"
#include "engine/document.h"
#include "engine/run_folder.h"
#include "prompt/prompt.h"

#include <QColor>
#include <QDir>
#include <QMainWindow>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DialogFolders;
class PDFViewer;
class Prompt;
class FindBar;
class QAction;
class QActionGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QLabel;
class PageList;
class QMenu;
class QTabWidget;
namespace engine {
struct LinkTarget;
}
class QToolBar;
namespace view {
class AnnotationLayer;
class OutlinePanel;
class SignatureBar;
} // namespace view
namespace engine {
struct NewAnnotation;
}

// The one main window: top bar, tool panel, page list and page view, and the state of the document
// on show. Every control calls one operation of this class.
class MainWindow : public QMainWindow {
    Q_OBJECT
    // Captures and puts back the document state, the kept password included.
    friend class DocumentStateChange;

public:
    // `prompt` answers every modal question; the toolkit's own dialogs when none is given.
    explicit MainWindow(std::unique_ptr<Prompt> prompt = nullptr);
    ~MainWindow() override;

    // Document state. Paths are kept as the dialog or the command line gave them and compared as
    // text; empty means no value. `dirty` is set exactly while `current_pdf` names a work file.
    QString current_pdf;
    QString original_pdf;
    RunFolder temp_dir;
    bool dirty = false;
    // The file `current_pdf` named when it became current (taken before it was shown, under that
    // name); none when it could not be read then.
    std::optional<FileIdentity> current_identity;

    QLabel* status = nullptr;
    QFrame* tools = nullptr;
    PageList* thumbs = nullptr;
    PDFViewer* viewer = nullptr;
    // The zoom in percent, at the right end of the status bar.
    QLabel* zoom_label = nullptr;
    // "File recenti" in the File menu: the last ten documents shown, most recent first.
    QMenu* recent_menu = nullptr;

    Prompt& prompt() { return *prompt_; }

    // The document the user knows as the one on show: the base document while a work file is
    // current, otherwise the current one; empty when there is none. The title names it, and
    // file dialogs start in its folder.
    QString user_document() const;

    // Shared routines of the operations.
    bool require_pdf();
    // The path of the work file of `kind` ("edited", "rotate", "watermark", "signed"; the page
    // list's "delete", "move", "duplicate", "insert") in the run's
    // temporary folder. Throws std::runtime_error when that folder could not be created.
    QString temp_pdf(const QString& kind) const;
    // A work file becomes current, modified, and is shown. Like new_base, it is first opened again
    // with the kept password (engine::verify_written); a file that fails, or cannot be shown, throws
    // engine::Error and leaves the state and the document on show as they were.
    // `step`, when given, is the copy of the work file for undo that keep_step already made.
    void set_modified(const QString& path, QString step = {});
    // Copies the completed work file at `path` to a step file of the undo history and gives its
    // path, on any thread (the history's folder is fixed while the window lives). Throws as
    // EditHistory::keep does.
    QString keep_step(const QString& path) const;
    // The new-base step: a file an operation produced on request becomes current and base, not
    // modified, and is shown. `password` unlocks it when it is protected; it is kept, in memory
    // only, while that document family is current. Throws engine::Error when it does not open
    // again or cannot be shown; the state, password included, is then as it was.
    void new_base(const QString& path, const engine::Secret& password = {});
    // Reloads the page view and the page list from `current_pdf` and sets the status line.
    // Throws engine::Error when the document cannot be shown; nothing on show changes then.
    void refresh();

    // True when the file at `current_pdf` is no longer the one that became current (another
    // program replaced or rewrote it). Reads only the file system and the state.
    bool current_file_replaced() const;
    // On the user-interface thread, before an operation works on the current file: when it was
    // replaced by another PDF, says so and offers to reload it (a Sì/No question), then throws
    // OperationStopped, which the operation's error handler passes over in silence. Otherwise
    // (unchanged, gone, or no longer a PDF: opening it reports that) does nothing.
    void confirm_current_file();

    // Asked before an operation drops the edits on show: when a work file is current, whether to
    // save it first ("Salva" runs save as), naming the base document. True when the operation may
    // go on: nothing was unsaved, the user let the edits go, or save as wrote them; false when the
    // user cancelled or the save did not happen, and then nothing has changed
    // (app/unsaved_changes.cpp).
    bool confirm_discard();
    // Asked before an edit: when the document holds a digital signature the edit would break, whether
    // to go on. Asked once for a base document and the files made from it; true to go on
    // (app/signed_document.cpp).
    bool confirm_signed_edit();

    // The current document as the work of an operation opens it on its own thread.
    // Asks first, through confirm_current_file, when another program replaced the file.
    DocumentSource current_source();

    // The document work of every operation runs here (app/background_work.h): on a thread of its
    // own, with the progress display titled `title`; returns once it has ended. False when the
    // user cancelled it: nothing changed, nothing is to be reported. Throws what `work` threw.
    // `work` opens its documents itself (current_source()) and closes them before it returns, so
    // no file it read is still open when its result is shown.
    bool run_work(const QString& title, WorkCount count,
                  const std::function<void(const engine::WorkProgress&)>& work);

    // The two routines every operation that changes the document state goes through. Each runs its
    // work in run_work under the progress title `name` (the operation's name), reports a failure
    // under `error_title` (an "Annulla" and an OperationStopped silently) and gives true once the
    // result is current and shown; otherwise the state and the document on show are as they were.
    //
    // An edit of the current document into the work file of `kind` (temp_pdf): `work` gets its
    // own open copy of the current document (current_source) and the work file's path, and the
    // work file becomes current through set_modified.
    using EditWork = std::function<void(engine::Document& doc, const QString& target,
                                        const engine::WorkProgress& progress)>;
    bool edit_document(const QString& kind, const QString& name, const QString& error_title,
                       const EditWork& work);
    // An operation that makes a new document at `target`, which `password` opens (empty for none):
    // `work` writes it, opening what it reads itself, and it becomes the new base through new_base.
    using NewDocumentWork = std::function<void(const engine::WorkProgress& progress)>;
    bool make_document(const QString& target, const engine::Secret& password, const QString& name,
                       const QString& error_title, const NewDocumentWork& work,
                       WorkCount count = WorkCount::Pages);
    // The same for a new document made from the current one: `work` opens it through `current`,
    // taken first on this thread (current_source, which asks about a file another program replaced).
    using CurrentDocumentWork =
        std::function<void(const DocumentSource& current, const engine::WorkProgress& progress)>;
    bool make_document_from_current(const QString& target, const engine::Secret& password,
                                    const QString& name, const QString& error_title,
                                    const CurrentDocumentWork& work);

    // The document named on the command line becomes current and base; it is shown 200 ms later.
    void open_at_start(const QString& path);

    // Operations of the controls.
    void open_pdf();
    void save_pdf();
    void save_as_pdf();
    void reset_original();
    void zoom(double delta);
    void fit_width();
    void goto_thumb(int row);
    void build_thumbs();

    // Overlay editing (app/edit_commands.cpp).
    void simple_edit_pdf();
    void sign_pdf();
    // Digital signatures (app/digital_signature_commands.cpp): a certificate file or a smart card,
    // the options, the placement of a visible one, and the signed copy as the new base. The bar
    // over the page view reports the signatures of every document shown.
    void digital_sign_pdf();
    void digital_sign_with_card();
    view::SignatureBar* signature_bar = nullptr;
    // The PKCS#11 module of the smart card, from the settings (PKCS11_MODULE_SETTING).
    QString pkcs11_module() const;
    // Page operations (app/page_commands.cpp).
    void rotate_pages();
    void watermark_pdf();
    // "Riconosci testo (OCR)…": an invisible text layer over the scanned pages (app/ocr_commands.cpp).
    void recognise_text_pdf();
    // Its entry, last in the "Modifica" menu (the File menu has a mnemonic for each of its letters).
    void _build_ocr_entry();
    // Organising the pages selected in the page list: the "Pagine" menu, also the list's context
    // menu, and dragging entries in the list (app/page_organiser_commands.cpp).
    void delete_selected_pages();
    void duplicate_selected_pages();
    void turn_selected_pages(int degrees);
    void move_selected_pages(int before);
    void move_selected_pages_to_start();
    void move_selected_pages_to_end();
    void insert_pages_from_pdf();
    void extract_selected_pages_pdf();
    // Page layout (app/page_layout_commands.cpp): "Ritaglia pagine…", "Più pagine per foglio…",
    // "Libretto…", "Numeri di pagina…".
    void crop_pages_pdf();
    void nup_pages_pdf();
    void booklet_pdf();
    void number_pages_pdf();
    // "Dividi per segnalibri o dimensione…" (app/split_parts_commands.cpp).
    void split_parts_pdf();
    // Whole-file operations (app/file_commands.cpp).
    void merge_pdf();
    // The merge, each file's pages under a bookmark named after it when `bookmark_per_file`.
    void merge_files(bool bookmark_per_file);
    void split_pdf();
    void compress_pdf();
    void shrink_pdf();
    void protect_pdf();
    // Image conversions (app/image_commands.cpp).
    void images_to_pdf();
    void pdf_to_images();
    // Search, printing and help (app/read_commands.cpp).
    void search_text();
    // The document's own properties (app/property_commands.cpp).
    void document_properties();
    void remove_password();
    void set_permissions();
    void remove_active_content();
    void add_bookmark();
    void rename_bookmark();
    void delete_bookmark();
    void move_bookmark(int entry, int parent, int position);
    QAction* remove_password_action = nullptr;
    QAction* add_bookmark_action = nullptr;
    QAction* rename_bookmark_action = nullptr;
    QAction* delete_bookmark_action = nullptr;
    void print_pdf();
    void show_text_file(const QString& title, const QString& path);
    void show_about();

    // Desktop conveniences (app/desktop_window.cpp).
    // Files dropped on the window, as the operation that takes such files would have them from its
    // dialog: one PDF is opened as "📂 Apri PDF" does, several PDFs are merged as "➕ Unisci PDF"
    // does, pictures become a PDF as "🖼 Immagini → PDF" does. Anything else is refused.
    void open_dropped(const QStringList& files);
    // A document from "File recenti", opened as "📂 Apri PDF" does; one that is gone is taken off
    // the list, and the user is told.
    void open_recent(const QString& path);

    // Undo and redo of the edits since the base document (app/edit_menu.cpp): the previous or the
    // next state of the history becomes current and is shown, the page in view kept. A state that
    // can no longer be shown is reported under "Errore annullamento" / "Errore ripetizione" and
    // nothing changes.
    void undo_edit();
    void redo_edit();
    const EditHistory& history() const { return history_; }
    QAction* undo_action = nullptr;
    QAction* redo_action = nullptr;

    // The find bar under the top bar, opened by "Trova…" (Ctrl+F) in the "Modifica" menu
    // (app/find_commands.cpp).
    FindBar* find_bar = nullptr;
    QAction* find_action = nullptr;
    // "Copia" (disabled when the document's protection refuses copying) and "Seleziona tutto".
    QAction* copy_action = nullptr;
    QAction* select_all_action = nullptr;

    // Reading (app/reader_navigation.cpp). Beside the page view, the tabs "Pagine" (the page
    // list) and "Segnalibri" (the outline, forward when the document asks for it); in the status
    // bar, "Pagina N di M" for the page in view.
    QTabWidget* side_tabs = nullptr;
    view::OutlinePanel* outline = nullptr;
    QLabel* page_label = nullptr;
    QAction* full_screen_action = nullptr;
    // Goes where a link or a bookmark leads: a page of the document at once; a web or mail address
    // after "Sì" to "Aprire il collegamento esterno?"; a file or a program never, and a box says so.
    void follow_link(const engine::LinkTarget& target);
    // "Vai alla pagina…" (Ctrl+G): asks a page number, 1 to the page count, and shows that page.
    void goto_page_number();
    // "Schermo intero" (F11): the window full screen and back; Esc leaves it too.
    void toggle_full_screen();

    // Annotations and the form on the page (app/annotation_commands.cpp): the "Annotazioni" menu,
    // its tool bar over the page view, and the edits the page's annotation layer asks for, each
    // one undo step. New annotations take the colour chosen with "Colore…" and the author name
    // kept in the settings (the system's user name at first).
    view::AnnotationLayer* annotation_layer = nullptr;
    QToolBar* annotation_bar = nullptr;
    void add_annotation(engine::NewAnnotation annotation);
    void delete_selected_annotation();
    void delete_annotation_at(int page, int number);
    void move_annotation_at(int page, int number, QPointF offset);
    void edit_annotation_text(int page, int number, const QString& text);
    void choose_annotation_color();
    void fill_field(const QString& field, const QString& value);
    void flatten_form();
    static QString annotation_author();
    // Redaction (app/redaction_commands.cpp): the "Oscura" entries of the "Annotazioni" menu.
    void redact_text();
    void apply_redactions();

protected:
    // Closing the window asks before unsaved edits are dropped; "Annulla" keeps it open. A signal
    // ends the event loop without closing the window, so it asks nothing.
    void closeEvent(QCloseEvent* event) override;
    // Local files that make one drop action are accepted (app/desktop_window.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _build_ui();
    // The tabs around the page list, the outline panel and the page label (app/reader_navigation.cpp).
    QWidget* _build_side_tabs();
    void _build_reading_actions(QMenu* view_menu);
    // The signature bar over the page view (app/digital_signature_commands.cpp).
    QWidget* _build_signature_column();
    void digital_sign(bool smart_card);
    // The page label and the page list's current entry follow the page in view.
    void follow_view();
    bool was_maximized_ = false;
    // The page list is moving the view: the list does not follow it meanwhile.
    bool list_moves_view_ = false;
    // A new document is on show whose outline has not been read yet: the "Segnalibri" tab comes
    // forward when that document asks for it.
    bool outline_pending_ = false;
    QAction* leave_full_screen_ = nullptr;
    void _build_menu();
    void _build_property_entries(QMenu* file);
    // What follows a document on show (app/desktop_window.cpp): the title names it, marked while
    // it holds unsaved edits, and a document of the user's goes first in the recent files.
    void publish_state();
    void fill_recent_menu();
    void show_zoom();
    // The window's size and place: taken from the settings when built, kept when closed.
    void restore_window_place();
    void keep_window_place();
    // Each document's page in view and zoom (app/reading_places.cpp): kept when another document
    // is shown or the window closes, and shown again when the document opens; a document without
    // a place kept opens at its first page and the default zoom.
    void keep_document_place();
    void show_document_place();
    // The user's document whose place the view shows, empty for none.
    QString placed_document_;
    std::unique_ptr<DialogFolders> folders_;
    void _build_page_menu();
    void _build_annotation_menu();
    void _build_redaction_entries(QMenu* menu, QActionGroup* modes);
    QColor annotation_color_;
    // Gives the page list's thumbnails the document on show (app/page_organiser_commands.cpp).
    void show_thumbnails();
    // Makes the given state current and shows it. When the document cannot be shown the failure is
    // reported under "Errore apertura PDF" and the previous state comes back, still on show.
    // A protected `current` is unlocked with `known` when that opens it, and otherwise with a
    // password asked of the user; a cancelled question changes nothing and shows nothing.
    bool show_state(const QString& current, const QString& original, bool is_dirty,
                    const engine::Secret& known);
    // Save as; true when the copy was written.
    bool save_as();
    // The base document for which the user agreed to break its digital signature; empty when none.
    QString signature_consent_;
    // What set_modified and new_base share: checks the written file at `path` opens with
    // `password`, then makes it current with `original` as base and shows it; puts the state back
    // and throws when either fails. `base`, when given, is the file on show that `path` was
    // written from: an update of it is checked in what it adds (engine::verify_written_after).
    void adopt_written(const QString& path, const QString& original, bool is_dirty,
                       const engine::Secret& password, const QString& base = {});

    // Passwords (app/document_passwords.cpp).
    // Learns the password that opens `path`: `known` when that is its password, otherwise one
    // asked of the user (hidden echo) until it is right. `password` gets it, empty for a file
    // that needs none. The file is opened, and each password tried, on a thread of its own.
    // False when the user cancels. Throws engine::Error.
    bool unlock(const QString& path, const engine::Secret& known, engine::Secret& password);
    // The opening password of the document on show and of the files made from it; empty when it
    // needs none. Never shown, logged or written; a password assigned over it wipes it.
    engine::Secret password_;

    std::unique_ptr<Prompt> prompt_;

    // Undo and redo (app/edit_menu.cpp). The step files live in the run's temporary folder.
    EditHistory history_{temp_dir.isValid() ? temp_dir.path() : QString()};
    // While set, refresh shows the new file as a new version of the one on show, the page in view kept.
    bool keep_view_ = false;
    // The "Modifica" menu, placed before "Aiuto".
    void _build_edit_menu();
    // "Copia" and "Seleziona tutto" over the page view's text (app/text_copy_commands.cpp).
    void _build_copy_entries();
    QMenu* edit_menu_ = nullptr;
    // The find bar and its entries at the end of the "Modifica" menu.
    void _build_find_bar();
    // The menu's entries follow the history: enabled when there is a step, named after it.
    void update_edit_actions();
    // Shows `state` of the history, its step file copied back under a progress display titled
    // `title`; true when it is current, false after a failure (reported) or "Annulla" (nothing
    // changed).
    bool show_history_state(const EditHistory::State& state, const QString& title,
                            const QString& error_title);
};
