/*
 * Puts an Error into Italian at two lengths. kind_text holds the bare words for a kind, and
 * engine_sentence builds a sentence around the file's name, using kind_text for the file system's
 * kinds. describe and brief both let through a message that is already a sentence; otherwise
 * describe joins engine_sentence with the raw message, while brief gives kind_text alone.
 */
#include "engine/error_text.h"

namespace engine {

// file_failure_text and error_details compare these words with system_reason's to avoid saying a
// thing twice, so rewording one here without the other brings the repetition back.
QString kind_text(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Described:
        return {};
    case ErrorKind::NotPdf:
        return "non è un file PDF";
    case ErrorKind::Damaged:
        return "file danneggiato";
    case ErrorKind::PageNotDrawable:
        return "pagina non disegnabile";
    case ErrorKind::WrongPassword:
        return "password errata";
    case ErrorKind::OutOfMemory:
        return "memoria insufficiente";
    case ErrorKind::Unsupported:
        return "funzione PDF non supportata";
    case ErrorKind::EngineFailure:
        return "errore del motore PDF";
    case ErrorKind::FileNotFound:
        return "file non trovato";
    case ErrorKind::FolderNotFound:
        return "la cartella non esiste";
    case ErrorKind::PermissionDenied:
        return "permesso negato";
    case ErrorKind::DiskFull:
        return "disco pieno";
    case ErrorKind::IsFolder:
        return "è una cartella";
    case ErrorKind::NotAFolder:
        return "una parte del percorso non è una cartella";
    case ErrorKind::ReadOnlyDisk:
        return "disco di sola lettura";
    case ErrorKind::NameTooLong:
        return "nome troppo lungo";
    case ErrorKind::FileInUse:
        return "file in uso da un altro programma";
    case ErrorKind::FileSystemFailure:
        return "errore del file system";
    }
    // Reached only by a value outside the enumerators; with no default label, a compiler can warn
    // when a new kind lacks its case.
    return "errore sconosciuto";
}

namespace {

// A sentence for a MuPDF failure, with and without the file it concerns.
QString engine_sentence(ErrorKind kind, const QString& file) {
    const bool named = !file.isEmpty();
    switch (kind) {
    case ErrorKind::NotPdf:
        return named ? QString("%1 non è un file PDF").arg(file) : QString("il file non è un file PDF");
    case ErrorKind::Damaged:
        return named ? QString("impossibile leggere %1: file danneggiato").arg(file)
                     : QString("il file PDF è danneggiato");
    case ErrorKind::PageNotDrawable:
        return named ? QString("una pagina di %1 non è disegnabile").arg(file)
                     : QString("la pagina non è disegnabile");
    case ErrorKind::WrongPassword:
        return named ? QString("password errata per %1").arg(file) : QString("password errata");
    case ErrorKind::OutOfMemory:
        return named ? QString("memoria insufficiente per elaborare %1").arg(file)
                     : QString("memoria insufficiente");
    case ErrorKind::Unsupported:
        return named ? QString("%1 usa una funzione PDF non supportata").arg(file)
                     : QString("il PDF usa una funzione non supportata");
    case ErrorKind::EngineFailure:
        return named ? QString("impossibile elaborare %1").arg(file)
                     : QString("il motore PDF non ha potuto completare l'operazione");
    default:
        // The file system's failures as MuPDF met them, reading or writing.
        return named ? QString("impossibile accedere a %1: %2").arg(file, kind_text(kind))
                     : QString("impossibile accedere al file: %1").arg(kind_text(kind));
    }
}

} // namespace

QString describe(const Error& error) {
    const QString message = QString::fromUtf8(error.what());
    // A FileError carries a kind such as DiskFull as well as a finished sentence, so testing the
    // kind alone would wrap that sentence in a second one.
    if (error.kind() == ErrorKind::Described || dynamic_cast<const FileError*>(&error))
        return message;
    // WrongPassword with file "a.pdf" and message "x" gives "password errata per a.pdf (x)". One
    // arg call fills both places, so a "%2" inside a file name stays as it is.
    return QString("%1 (%2)").arg(engine_sentence(error.kind(), QString::fromStdString(error.file())),
                                  message);
}

QString brief(const Error& error) {
    if (error.kind() == ErrorKind::Described || dynamic_cast<const FileError*>(&error))
        return QString::fromUtf8(error.what());
    return kind_text(error.kind());
}

} // namespace engine
