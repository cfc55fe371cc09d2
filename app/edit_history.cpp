/*
 * Keeps the document's states in a vector with an index for the current one, so undo and redo only
 * move that index. keep() copies a finished work file to a step file, add() then records it after
 * dropping whatever lay ahead, and moved_back() or moved_forward() shift the index once the window
 * has shown the state. Step files belong to their entries: the file has to go before its entry is
 * erased, because the path is read from the entry.
 */
#include "app/edit_history.h"

#include "app/file_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

EditHistory::EditHistory(QString folder) : folder_(std::move(folder)) {}

EditHistory::~EditHistory() {
    for (const State& state : states_)
        forget(state.file);
}

void EditHistory::start(const QString& document) {
    remove_files(0, states_.size());
    states_.clear();
    states_.push_back(State{{}, document, {}});
    current_ = 0;
}

QString EditHistory::keep(const QString& work) const {
    // An empty path would make QDir mean the working directory, and step files would land there.
    if (folder_.isEmpty())
        throw std::runtime_error("cartella temporanea non disponibile per la cronologia delle modifiche");
    const QDir folder(folder_);
    // A name no state holds: step files outlive the work files they were copied from.
    static quint64 serial = 0;
    // The counter is shared by all histories of the process and never goes back; the loop also
    // skips names already on disk. Four digits are a minimum width: step_0001.pdf, later
    // step_10000.pdf.
    QString file;
    do
        file = folder.filePath(QString("step_%1.pdf").arg(++serial, 4, 10, QChar('0')));
    while (QFileInfo::exists(file));
    copy_file_safely(work, file);
    return file;
}

void EditHistory::forget(const QString& file) {
    if (!file.isEmpty())
        QFile::remove(file);
}

void EditHistory::add(const QString& kind, const QString& work, const QString& file, const QString& before) {
    // Without a document before it, the edit's state is the first; there is nothing to undo to.
    if (states_.empty() && !before.isEmpty())
        start(before);
    // A new edit after an undo: the states ahead of it can no longer be reached.
    if (!states_.empty()) {
        // With states 0 to 4 and current 2, states 3 and 4 go. When the current state is the last,
        // both the range and the erase are empty.
        remove_files(current_ + 1, states_.size());
        states_.erase(states_.begin() + std::ptrdiff_t(current_ + 1), states_.end());
    }
    states_.push_back(State{kind, work, file});
    current_ = states_.size() - 1;
    // The limit counts edits, so one more state is allowed: the document and 50 edits make 51. The
    // next edit makes 52, the front entry goes and current_ drops from 51 to 50, still on the
    // newest state.
    while (states_.size() > size_t(LIMIT) + 1) {
        remove_files(0, 1);
        states_.erase(states_.begin());
        --current_;
    }
}

void EditHistory::moved_back() {
    // The index is unsigned: stepping back from 0 would wrap to a huge value.
    if (can_undo())
        --current_;
}

void EditHistory::moved_forward() {
    if (can_redo())
        ++current_;
}

QString EditHistory::undo_name() const {
    // Undo takes back the edit that produced the current state, so the name comes from that state
    // and not from previous().
    return can_undo() ? step_name(states_[current_].kind) : QString();
}

QString EditHistory::redo_name() const {
    return can_redo() ? step_name(next().kind) : QString();
}

QString EditHistory::kind_of(const QString& path) {
    // Something must stand between the prefix and the extension: work_rotate.pdf gives "rotate",
    // work_.pdf gives an empty kind.
    static const QRegularExpression work_file(QStringLiteral("^work_(.+)\\.pdf$"));
    const QRegularExpressionMatch match = work_file.match(QFileInfo(path).fileName());
    return match.hasMatch() ? match.captured(1) : QString();
}

QString EditHistory::step_name(const QString& kind) {
    if (kind == QLatin1String("rotate"))
        return QStringLiteral("rotazione");
    if (kind == QLatin1String("watermark"))
        return QStringLiteral("filigrana");
    if (kind == QLatin1String("edited"))
        return QStringLiteral("testi");
    if (kind == QLatin1String("ocr"))
        return QStringLiteral("riconoscimento testo");
    if (kind == QLatin1String("signed"))
        return QStringLiteral("firma");
    // The page list's edits.
    if (kind == QLatin1String("delete"))
        return QStringLiteral("eliminazione pagine");
    if (kind == QLatin1String("move"))
        return QStringLiteral("spostamento pagine");
    if (kind == QLatin1String("duplicate"))
        return QStringLiteral("duplicazione pagine");
    if (kind == QLatin1String("insert"))
        return QStringLiteral("inserimento pagine");
    if (kind == QLatin1String("crop"))
        return QStringLiteral("ritaglio pagine");
    if (kind == QLatin1String("nup"))
        return QStringLiteral("più pagine per foglio");
    if (kind == QLatin1String("booklet"))
        return QStringLiteral("libretto");
    if (kind == QLatin1String("numbers"))
        return QStringLiteral("numeri di pagina");
    // The annotation tools' and the form's edits.
    static const std::pair<const char*, const char*> annotations[] = {
        {"annotate-highlight", "evidenziazione"},
        {"annotate-underline", "sottolineatura"},
        {"annotate-strikeout", "barratura"},
        {"annotate-note", "nota"},
        {"annotate-freetext", "testo libero"},
        {"annotate-ink", "disegno"},
        {"annotate-square", "rettangolo"},
        {"annotate-circle", "ellisse"},
        {"annotate-arrow", "freccia"},
        {"annotate-delete", "eliminazione annotazione"},
        {"annotate-move", "spostamento annotazione"},
        {"annotate-text", "modifica nota"},
        {"form", "compilazione"},
        {"flatten", "appiattimento modulo"},
        {"redact-mark", "area da oscurare"},
        {"redact-text", "testo da oscurare"},
        {"redact", "oscuramento"},
    };
    // Kinds are compared whole, so "redact" does not catch "redact-mark", nor "move" catch
    // "annotate-move".
    for (const auto& [known, name] : annotations)
        if (kind == QLatin1String(known))
            return QString::fromUtf8(name);
    return QStringLiteral("modifica");
}

void EditHistory::remove_files(size_t from, size_t to) {
    QStringList files;
    for (size_t i = from; i < to && i < states_.size(); ++i)
        if (!states_[i].file.isEmpty())
            files << states_[i].file;
    if (files.isEmpty())
        return;
    if (remove_dropped) {
        // The callback gets paths, not indices, since the callers erase the entries right after
        // this returns.
        remove_dropped(files);
        return;
    }
    for (const QString& file : files)
        forget(file);
}
