/*
 * Turns a failed read or write into a FileError whose message is a finished Italian sentence. The
 * kind comes from the system's code through file_failure_kind or, when there is no code, from a
 * look at the path in probe_file_failure. file_failure_text then joins action, path and kind with
 * a reason, which is system_reason's text for a code and the caller's own text otherwise. The two
 * throw_file_failure overloads run these steps and store the same kind in the exception.
 */
#include "engine/file_failure.h"

#include "engine/error_text.h"

#include <QFileInfo>

#include <cerrno>

namespace engine {

ErrorKind file_failure_kind(FileAction action, const std::error_code& code) {
    using std::errc;
    if (code == errc::no_such_file_or_directory)
        return action == FileAction::Write ? ErrorKind::FolderNotFound : ErrorKind::FileNotFound;
    if (code == errc::permission_denied || code == errc::operation_not_permitted)
        return ErrorKind::PermissionDenied;
    // A file past the size limit shares the kind of a full disk; the reason in parentheses still
    // tells them apart, as in "disco pieno (file troppo grande)".
    if (code == errc::no_space_on_device || code == errc::file_too_large)
        return ErrorKind::DiskFull;
#ifdef EDQUOT
    if (code == std::error_code(EDQUOT, std::generic_category()))
        return ErrorKind::DiskFull;
#endif
    if (code == errc::is_a_directory)
        return ErrorKind::IsFolder;
    if (code == errc::not_a_directory)
        return ErrorKind::NotAFolder;
    if (code == errc::read_only_file_system)
        return ErrorKind::ReadOnlyDisk;
    if (code == errc::filename_too_long)
        return ErrorKind::NameTooLong;
    if (code == errc::device_or_resource_busy || code == errc::text_file_busy)
        return ErrorKind::FileInUse;
    return ErrorKind::FileSystemFailure;
}

ErrorKind probe_file_failure(FileAction action, const QString& path) {
    const QFileInfo info(path);
    // Tested before the parent folder because a folder at the path itself explains the failure for
    // reading and writing alike.
    if (info.isDir())
        return ErrorKind::IsFolder;
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return ErrorKind::FolderNotFound;
    // Reached for a path such as "a.pdf/b.pdf" where "a.pdf" is an ordinary file: the parent
    // exists but cannot hold anything.
    if (!folder.isDir())
        return ErrorKind::NotAFolder;
    // A missing file explains only a failed read, since a write may be meant to create it.
    if (action == FileAction::Read && !info.exists())
        return ErrorKind::FileNotFound;
    // Permissions and free space are not probed, so failures of those sorts end here too.
    return ErrorKind::FileSystemFailure;
}

// The texts for EACCES and EISDIR match kind_text's words exactly, which lets file_failure_text
// leave them out. Case values must differ on the platform: EWOULDBLOCK, for one, equals EAGAIN on
// Linux and could not be added beside it.
QString system_reason(int saved_errno) {
    switch (saved_errno) {
    case ENOSPC:
        return "spazio esaurito sul dispositivo";
    case EFBIG:
        return "file troppo grande";
#ifdef EDQUOT
    case EDQUOT:
        return "quota del disco superata";
#endif
    case EACCES:
        return "permesso negato";
    case EPERM:
        return "operazione non permessa";
    case ENOENT:
        return "file o cartella inesistente";
    case EISDIR:
        return "è una cartella";
    case ENOTDIR:
        return "non è una cartella";
    case EROFS:
        return "file system di sola lettura";
    case ENAMETOOLONG:
        return "nome del file troppo lungo";
    case EBUSY:
        return "dispositivo o risorsa occupata";
    case ETXTBSY:
        return "file di testo occupato";
    case EIO:
        return "errore di input/output";
    case EEXIST:
        return "il file esiste già";
    case ELOOP:
        return "troppi livelli di collegamenti simbolici";
    case EMFILE:
        return "troppi file aperti";
    case ENFILE:
        return "troppi file aperti nel sistema";
    case EXDEV:
        return "collegamento tra dispositivi diversi non valido";
    case EINVAL:
        return "argomento non valido";
    case ENOMEM:
        return "memoria insufficiente";
    case EAGAIN:
        return "risorsa temporaneamente non disponibile";
    case EINTR:
        return "chiamata di sistema interrotta";
    case ESTALE:
        return "riferimento al file non più valido";
    case ENXIO:
        return "dispositivo o indirizzo inesistente";
    case ENODEV:
        return "dispositivo inesistente";
    case EBADF:
        return "descrittore di file non valido";
    case ENOTEMPTY:
        return "cartella non vuota";
    case EMLINK:
        return "troppi collegamenti";
    }
    // Keeps the number, so that a code without words here can still be looked up.
    return QString("errore di sistema %1").arg(saved_errno);
}

QString file_failure_text(FileAction action, const QString& path, ErrorKind kind,
                          const QString& system_text) {
    // Writing "x.pdf" with ENOSPC gives "impossibile scrivere x.pdf: disco pieno (spazio esaurito
    // sul dispositivo)"; with EACCES the sentence stops at "permesso negato". Path and kind go
    // into one arg call, so a "%2" in the path is not replaced.
    QString text =
        QString(action == FileAction::Read ? "impossibile leggere %1: %2" : "impossibile scrivere %1: %2")
            .arg(path, kind_text(kind));
    // A reason that says what the sentence says already is not said twice.
    if (!system_text.isEmpty() && system_text != kind_text(kind))
        text += QString(" (%1)").arg(system_text);
    return text;
}

// The path is named in the message alone and file() stays empty; describe shows a FileError's
// message without adding the file.
void throw_file_failure(FileAction action, const QString& path, const std::error_code& code) {
    throw FileError(
        file_failure_text(action, path, file_failure_kind(action, code), system_reason(code.value()))
            .toStdString(),
        file_failure_kind(action, code));
}

void throw_file_failure(FileAction action, const QString& path, int saved_errno, const QString& system_text) {
    if (saved_errno != 0) {
        const std::error_code code(saved_errno, std::generic_category());
        throw FileError(
            file_failure_text(action, path, file_failure_kind(action, code), system_reason(saved_errno))
                .toStdString(),
            file_failure_kind(action, code));
    }
    // The probe sees the path as it is now, after the failure, so a file or folder changed in
    // between can alter the kind. It runs once, which keeps the sentence and the stored kind in
    // agreement.
    const ErrorKind kind = probe_file_failure(action, path);
    // The toolkit's text for a failure it has no reason for says nothing the sentence does not.
    const QString said = system_text == QLatin1String("Unknown error") ? QString() : system_text;
    throw FileError(file_failure_text(action, path, kind, said).toStdString(), kind);
}

} // namespace engine
