/*
 * Decides whether what a command would write is already there and complete. complete_pdf judges
 * one file, and the two skip functions end the command by throwing AlreadyComplete, which run_tool
 * turns into status 0. They have to be called before the command writes, and return quietly when
 * the work is still to be done.
 */
#include "cli/skip_existing.h"

#include "cli/arguments.h"
#include "cli/messages.h"
#include "engine/document.h"
#include "engine/file_facts.h"
#include "engine/secret.h"
#include "engine/written_check.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

const QString OPTION = "--skip-existing";

} // namespace

bool complete_pdf(const QString& path) {
    if (!QFileInfo(path).isFile())
        return false;
    const EngineWarningsDropped not_the_inputs;
    try {
        engine::Document doc = engine::Document::open(path);
        // A protected file is judged on its repair state alone and does not reach verify_written,
        // which is given no password here.
        if (doc.needs_password())
            return !engine::was_repaired(doc);
        engine::verify_written(path, engine::Secret());
        return !engine::was_repaired(doc);
    } catch (const std::exception&) {
        return false;
    }
}

void skip_if_complete(const Arguments& args, const QString& target, const QStringList& inputs) {
    if (!args.has(OPTION))
        return;
    // The canonical path makes "a.pdf" and "./a.pdf" equal and follows links. It is empty for a
    // file that does not exist, so without the isEmpty test a missing target would match a missing
    // input.
    const QString own = QFileInfo(target).canonicalFilePath();
    for (const QString& input : inputs)
        if (!own.isEmpty() && QFileInfo(input).canonicalFilePath() == own)
            throw UsageError(QString("--skip-existing: -o indica il file d'ingresso %1, che c'è sempre")
                                 .arg(input)
                                 .toStdString());
    if (complete_pdf(target))
        throw AlreadyComplete{QString("%1 c'è già ed è completo: lasciato com'è").arg(target)};
}

void skip_if_all_complete(const Arguments& args, const QString& folder, const QStringList& names,
                          const std::function<bool(const QString&)>& complete) {
    // With no names the loop below would find nothing missing and report zero files as complete.
    if (!args.has(OPTION) || names.isEmpty())
        return;
    for (const QString& name : names)
        if (!complete(QDir(folder).filePath(name)))
            return;
    throw AlreadyComplete{
        QString("i %1 file da scrivere in %2 ci sono già e sono completi: lasciati come sono")
            .arg(names.size())
            .arg(folder)};
}
