/*
 * Turns the word given to --level into a shrink level and runs the shrinking with a progress line.
 * The early check and the real run share level_named, so they accept the same words.
 */
#include "cli/shrink_command.h"

#include "cli/arguments.h"
#include "cli/progress_line.h"
#include "ops/shrink.h"

#include <QStringList>

namespace {

ops::ShrinkLevel level_named(const QString& word) {
    QStringList names;
    // LEVEL_NAMES and LEVELS run in parallel, index by index. When nothing matches, names has
    // gathered the full list for the error.
    for (std::size_t i = 0; i < ops::ShrinkOptions::LEVEL_NAMES.size(); ++i) {
        names << ops::ShrinkOptions::LEVEL_NAMES[i];
        if (word == names.last())
            return ops::ShrinkOptions::LEVELS[i];
    }
    throw UsageError(QString("--level vuole %1, non \"%2\"").arg(names.join("|"), word).toStdString());
}

} // namespace

void check_level_word(const QString& word) {
    level_named(word);
}

void compress_at_level(engine::Document& doc, const QString& source, const QString& target,
                       const QString& word) {
    const ops::ShrinkLevel level = level_named(word);
    ProgressLine line("Passo");
    const engine::WorkProgress progress = line.work();
    ops::shrink_document(doc, source, target, level, progress);
}
