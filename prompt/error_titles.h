/*
 * Holds Italian error titles as shared QString constants, with no logic. Being inline, each is one
 * object for the whole program however many sources include it, and QStringLiteral lays its UTF-16
 * text out at compile time, so no conversion from UTF-8 runs. show_error uses a title both on the
 * box and as the first line of its message, so the words have to read well alone, before a blank
 * line and the details.
 */
#pragma once
// The title of every operation's error box, in one place: the window's commands and the dialogs
// that report their own failures (the text box's pages) show a failure under the same words.
// Beside show_error (prompt/error_box.h), which every layer that reports a failure reaches.

#include <QString>

inline const QString OPEN_ERROR_TITLE = QStringLiteral("Errore apertura PDF");
inline const QString SAVE_ERROR_TITLE = QStringLiteral("Errore salvataggio");
inline const QString UNDO_ERROR_TITLE = QStringLiteral("Errore annullamento");
inline const QString REDO_ERROR_TITLE = QStringLiteral("Errore ripetizione");
inline const QString EDIT_ERROR_TITLE = QStringLiteral("Errore modifica PDF");
// These words are also the start of DIGITAL_SIGN_ERROR_TITLE, "Errore firma digitale", so a
// comparison by prefix would take one title for the other.
inline const QString SIGN_ERROR_TITLE = QStringLiteral("Errore firma");
inline const QString ROTATE_ERROR_TITLE = QStringLiteral("Errore rotazione");
inline const QString WATERMARK_ERROR_TITLE = QStringLiteral("Errore filigrana");
inline const QString OCR_ERROR_TITLE = QStringLiteral("Errore riconoscimento testo");
inline const QString ORGANISE_ERROR_TITLE = QStringLiteral("Errore organizzazione pagine");
inline const QString CROP_ERROR_TITLE = QStringLiteral("Errore ritaglio pagine");
inline const QString LAYOUT_ERROR_TITLE = QStringLiteral("Errore impaginazione");
inline const QString NUMBERS_ERROR_TITLE = QStringLiteral("Errore numeri di pagina");
inline const QString INSERT_ERROR_TITLE = QStringLiteral("Errore inserimento pagine");
inline const QString MERGE_ERROR_TITLE = QStringLiteral("Errore unione PDF");
// Splitting and extracting, the selected pages' too, share one title.
inline const QString SPLIT_ERROR_TITLE = QStringLiteral("Errore divisione PDF");
inline const QString COMPRESS_ERROR_TITLE = QStringLiteral("Errore compressione");
inline const QString SHRINK_ERROR_TITLE = QStringLiteral("Errore riduzione dimensione");
inline const QString PROTECT_ERROR_TITLE = QStringLiteral("Errore protezione");
inline const QString IMAGES_ERROR_TITLE = QStringLiteral("Errore conversione immagini");
// This title states its direction, from PDF to images, while the one above speaks only of
// converting images; the constants' names alone make the two easy to swap.
inline const QString PAGES_ERROR_TITLE = QStringLiteral("Errore conversione PDF in immagini");
inline const QString SEARCH_ERROR_TITLE = QStringLiteral("Errore ricerca");
inline const QString PRINT_ERROR_TITLE = QStringLiteral("Errore stampa");
// The only title with a letter outside ASCII: it comes out right only if the compiler reads the
// source in the encoding it is saved in.
inline const QString PROPERTIES_ERROR_TITLE = QStringLiteral("Errore proprietà documento");
inline const QString BOOKMARK_ERROR_TITLE = QStringLiteral("Errore segnalibri");
inline const QString DECRYPT_ERROR_TITLE = QStringLiteral("Errore rimozione password");
inline const QString PERMISSIONS_ERROR_TITLE = QStringLiteral("Errore permessi");
inline const QString SANITIZE_ERROR_TITLE = QStringLiteral("Errore rimozione contenuti attivi");
inline const QString DIGITAL_SIGN_ERROR_TITLE = QStringLiteral("Errore firma digitale");
inline const QString ANNOTATE_ERROR_TITLE = QStringLiteral("Errore annotazione");
inline const QString FORM_ERROR_TITLE = QStringLiteral("Errore compilazione modulo");
inline const QString REDACT_ERROR_TITLE = QStringLiteral("Errore oscuramento");
